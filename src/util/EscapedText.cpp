#include "util/EscapedText.h"

#include <climits>

namespace ZUtil {

std::string Escaped(std::string_view text, std::size_t maxBytes)
{
    static char const hex[] = "0123456789abcdef";
    std::string out;
    std::string_view const shown = text.substr(0, maxBytes);
    for (char const c : shown) {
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
    if (shown.size() < text.size()) {
        out += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

std::string EscapedPath(std::string_view path) { return Escaped(path, PATH_MAX); }

} // namespace ZUtil
