#include "util/EscapedText.h"

#include "util/Utf8.h"

#include <climits>

namespace ZUtil {

namespace {

void AddEscapedByte(std::string& out, char c)
{
    static char const hex[] = "0123456789abcdef";
    auto const byte = static_cast<unsigned char>(c);
    if (c == '\\') {
        out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
        out.push_back(c);
    } else {
        out += "\\x";
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0xf]);
    }
}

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

// Every byte of text that is not printable ASCII, nor part of a character
// shown as it is, written out as \xHH; a backslash doubled or kept.
std::string EscapedAsText(std::string_view text, bool doubleBackslashes)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        Utf8Character const character = ReadUtf8(text, at);
        if (IsShownAsItIs(character)) {
            out.append(text.substr(at, character.length));
            at += character.length;
        } else if (text[at] == '\\' && !doubleBackslashes) {
            out.push_back(text[at++]);
        } else {
            AddEscapedByte(out, text[at++]);
        }
    }
    return out;
}

void AddCut(std::string& out, std::size_t shown, std::size_t whole)
{
    if (shown < whole) {
        out += "... (" + std::to_string(whole) + " bytes)";
    }
}

} // namespace

std::string Escaped(std::string_view text, std::size_t maxBytes)
{
    std::string out;
    std::string_view const shown = text.substr(0, maxBytes);
    for (char const c : shown) {
        AddEscapedByte(out, c);
    }
    AddCut(out, shown.size(), text.size());
    return out;
}

std::string EscapedPath(std::string_view path)
{
    std::string_view const shown = path.substr(0, PATH_MAX);
    std::string out = EscapedAsText(shown, true);
    AddCut(out, shown.size(), path.size());
    return out;
}

std::string WholeLine(std::string_view text) { return EscapedAsText(text, false); }

} // namespace ZUtil
