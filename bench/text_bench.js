// Node's escape() and unescape() timed in-process, as peers of EscapeText
// and UnEscapeText: prints "name seconds input-bytes" lines, median of five.
//   node text_bench.js DATA ESCAPED
"use strict";
const fs = require("fs");
const [data, escaped] = process.argv.slice(2, 4).map(
    (path) => fs.readFileSync(path, "latin1"));

function medianSeconds(f) {
  const times = [];
  for (let run = 0; run < 5; run++) {
    const start = process.hrtime.bigint();
    const result = f();
    times.push(Number(process.hrtime.bigint() - start) / 1e9);
    if (result.length === 0) console.error("(empty result)");
  }
  times.sort((a, b) => a - b);
  return times[2];
}

if (unescape(escaped) !== data) {
  console.error("text_bench.js: unescape does not give back the data");
  process.exit(1);
}
for (const [name, f, input] of [
  ["escape", () => escape(data), data],
  ["unescape(escaped)", () => unescape(escaped), escaped],
  ["unescape(plain)", () => unescape(data), data],
]) {
  console.log(`${name} ${medianSeconds(f).toFixed(4)} ${input.length}`);
}
