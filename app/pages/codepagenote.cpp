/*
 * Builds the user-visible wording about the code page as ASCII strings, widened to Text at the
 * end.
 */
#include "codepagenote.h"

#include <string>

namespace quorvane {
namespace {

// Copies each char to one unit, which is right only for ASCII.
Text Ascii(const std::string& s) { return Text(s.begin(), s.end()); }

}  // namespace

Text CodePageTag(CodePage cp) {
  return Ascii(" (code page " + std::to_string(cp) + ")");
}

Text UnmappableNote(std::size_t unmappable, CodePage cp) {
  if (unmappable == 0) return {};
  const bool one = unmappable == 1;
  return Ascii(std::to_string(unmappable) +
               (one ? " character is" : " characters are") +
               " not in code page " + std::to_string(cp) + " and became " +
               (cp == kUtf8CodePage ? "U+FFFD" : "?"));
}

}  // namespace quorvane
