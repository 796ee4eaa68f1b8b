#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ZUtil {

// One character read from UTF-8 text: its code point and how many bytes it
// took. A byte that starts no well-formed sequence (a stray continuation, an
// overlong form, a surrogate, past U+10FFFF, cut short) is read alone, as
// not valid.
struct Utf8Character {
    char32_t codePoint = 0;
    std::size_t length = 1;
    bool valid = false;
};

// The character that starts at `position`, which lies inside the text.
Utf8Character ReadUtf8(std::string_view text, std::size_t position);

// The UTF-8 bytes of a Unicode scalar value (none for a surrogate or a value
// past U+10FFFF).
std::string Utf8(char32_t codePoint);

// A code point as Unicode writes it: "U+" and at least four upper-case
// hexadecimal digits ("U+00F6", "U+1F600").
std::string CodePointName(char32_t codePoint);

} // namespace ZUtil
