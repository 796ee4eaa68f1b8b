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

// Characters past ASCII that a terminal shows as they are: not a C1
// control, a line or paragraph separator, nor a mark that reorders or hides
// what follows it on the line.
bool IsShownAsItIs(Utf8Character const& character)
{
    char32_t const c = character.codePoint;
    bool const reorders = (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
                          (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
    return character.valid && character.length > 1 && c >= 0xA0 && !reorders;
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
    std::string out;
    std::string_view const shown = path.substr(0, PATH_MAX);
    for (std::size_t at = 0; at < shown.size();) {
        Utf8Character const character = ReadUtf8(shown, at);
        if (IsShownAsItIs(character)) {
            out.append(shown.substr(at, character.length));
            at += character.length;
        } else {
            AddEscapedByte(out, shown[at++]);
        }
    }
    AddCut(out, shown.size(), path.size());
    return out;
}

} // namespace ZUtil
