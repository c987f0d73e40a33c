// Node's peers of quorvane-cli's commands for cli_bench.sh, as whole
// processes: standard input to standard output, a chunk at a time (one
// string of 1 GiB, or of 3x 256 MiB once encoded, is past V8's longest), cut
// where the function gives what it gives on the whole.
//   node cli_bench.js encodeURIComponent|decodeURIComponent|escape|unescape
//   node cli_bench.js block ascii|latin|cjk|mixed   (1 MiB of text on stdout)
"use strict";
const fs = require("fs");
const { StringDecoder } = require("string_decoder");
const mode = process.argv[2];

// ASCII prose; Latin prose thick with accents (all in code page 1252);
// Chinese and Japanese amid ASCII words and CR LF; or a mix of everything.
const kBlocks = {
  ascii: ["The quick brown fox ", "jumps over the lazy dog, ", "100 times; ",
          "see https://example.org/a?b=c&d=e ", "(ok) ~_-.*' ", "\r\n"],
  latin: ["Grüße aus Köln, ", "café crème ", "Œuvre complète ", "à 12 € ",
          "naïve façade ", "Ærøskøbing ", "señor Muñoz ", "déjà vu ",
          "the end. ", "\r\n"],
  cjk: ["中文字符 ", "日本語のテキスト ", "汉字和假名 ", "東京都 ", "page 12 ",
        "ok ", "「こんにちは」 ", "数据 ", "\r\n", "カタカナ "],
  mixed: ["the ", "quick ", "中文字符 ", "Grüße, ", "café ", "naïve ", "€ ",
          "→ ", "✓ ", "日本語 ", "\r\n", "100% ", "© "],
};

if (mode === "block") {
  const pieces = kBlocks[process.argv[3]];
  if (!pieces) throw new Error("no such text: " + process.argv[3]);
  const out = [];
  let size = 0;
  // The pieces in a fixed pseudo-random order, so no run repeats.
  for (let seed = 1; size < 1 << 20;) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const piece = pieces[(seed >>> 16) % pieces.length];
    out.push(piece);
    size += Buffer.byteLength(piece);
  }
  process.stdout.write(out.join(""));
  return;
}

const text = mode === "encodeURIComponent" || mode === "escape";
const f = globalThis[mode];
const decoder = new StringDecoder(text ? "utf8" : "latin1");
const buffer = Buffer.alloc(4 << 20);
let held = "";
// Where an encoded chunk may be cut: before a "%" whose form is not cut and,
// for decodeURIComponent, does not continue a UTF-8 sequence.
function cut(s) {
  let short = s.length;  // a "%" whose form is cut short
  for (let i = s.length - 1; i >= 0 && i >= s.length - 12; i--) {
    if (s[i] !== "%") continue;
    if (mode === "unescape") return i;
    if (i + 2 >= s.length) {
      short = i;  // may continue a sequence: look further back first
    } else if (!/[89abAB]/.test(s[i + 1])) {
      return i;
    }
  }
  return short;
}
for (;;) {
  const n = fs.readSync(0, buffer, 0, buffer.length, null);
  let s = held + decoder.write(buffer.subarray(0, n));
  if (n === 0) s += decoder.end();
  let k = text || n === 0 ? s.length : cut(s);
  held = s.slice(k);
  const result = f(s.slice(0, k));
  fs.writeSync(1, result, null, text ? "latin1" : "utf8");
  if (n === 0) break;
}
