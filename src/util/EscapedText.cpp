#include "util/EscapedText.h"

#include "util/Utf8.h"

#include <climits>

namespace ZUtil {

namespace {

// Unicode's format characters (general category Cf): invisible, and many
// reorder or hide what follows them on the line. U+2065, unassigned between
// them, is taken along as the ignorable it is reserved as.
bool IsFormatCharacter(char32_t c)
{
    struct Range {
        char32_t first;
        char32_t last;
    };
    static constexpr Range formats[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    for (Range const& range : formats) {
        if (c >= range.first && c <= range.last) {
            return true;
        }
    }
    return false;
}

// The code points Unicode keeps out of text for good.
bool IsNonCharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// Characters past ASCII that a terminal shows as they are: not a C1
// control, a line or paragraph separator, a format character (which
// reorders or hides what follows it) nor a non-character.
bool IsShownAsItIs(Utf8Character const& character)
{
    char32_t const c = character.codePoint;
    return character.valid && character.length > 1 && c >= 0xA0 && c != 0x2028 && c != 0x2029 &&
           !IsFormatCharacter(c) && !IsNonCharacter(c);
}

// The longest a byte is written: \xHH.
constexpr std::size_t LongestEscape = 4;

// How the byte is written, in `out`; its length.
std::size_t WriteOutByte(char c, char* out)
{
    static char const hex[] = "0123456789abcdef";
    auto const byte = static_cast<unsigned char>(c);
    if (c == '\\') {
        out[0] = '\\';
        out[1] = '\\';
        return 2;
    }
    if (byte >= 0x20 && byte < 0x7f) {
        out[0] = c;
        return 1;
    }
    out[0] = '\\';
    out[1] = 'x';
    out[2] = hex[byte >> 4];
    out[3] = hex[byte & 0xf];
    return LongestEscape;
}

} // namespace

std::size_t WriteOutInto(std::string_view text, char* out, std::size_t room)
{
    std::size_t written = 0;
    for (std::size_t at = 0; at < text.size();) {
        Utf8Character const character = ReadUtf8(text, at);
        if (IsShownAsItIs(character)) {
            if (room - written < character.length) {
                break;
            }
            for (std::size_t i = 0; i < character.length; ++i) {
                out[written++] = text[at++];
            }
            continue;
        }
        char escape[LongestEscape];
        std::size_t const length = WriteOutByte(text[at++], escape);
        if (room - written < length) {
            break;
        }
        for (std::size_t i = 0; i < length; ++i) {
            out[written++] = escape[i];
        }
    }
    return written;
}

std::string WrittenOut(std::string_view text)
{
    std::string out(text.size() * LongestEscape, '\0');
    out.resize(WriteOutInto(text, out.data(), out.size()));
    return out;
}

std::string Shortened(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    return std::string(text.substr(0, maxBytes)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string ShortenedPath(std::string_view path) { return Shortened(path, PATH_MAX); }

} // namespace ZUtil
