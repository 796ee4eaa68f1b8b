/*
 * Turns a key, kind and value into the bytes of a cloud file and back, and a key into its file
 * name and back. Formatting builds the text first and then checksums what it has built. Parsing
 * takes the same parts in the same order through a Reader, whose position after the value marks
 * where the checksummed bytes end. A bad file is reported by throwing CloudFileError, a bad key or
 * name by an empty result. No call touches the disk or leaves state for the next.
 */
#include "shell/cloud/CloudFile.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace App {

namespace {

constexpr std::string_view Header = "rux-cloud 1\n";
constexpr std::string_view NameSuffix = ".value";
constexpr std::size_t MaxKindBytes = 16;

// Spelled out as ASCII ranges, so the process's locale has no say in which bytes are escaped, and
// a key has the same file name on every machine.
bool IsPlainNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool IsKind(std::string_view word)
{
    if (word.empty() || word.size() > MaxKindBytes) {
        return false;
    }
    for (char const c : word) {
        if (c < 'a' || c > 'z') {
            return false;
        }
    }
    return true;
}

std::uint32_t Crc32(std::string_view bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // Less than MaxCloudFileBytes, so one call's uInt length always fits.
    crc = crc32(crc, reinterpret_cast<Bytef const*>(bytes.data()), static_cast<uInt>(bytes.size()));
    return static_cast<std::uint32_t>(crc);
}

std::string Hex8(std::uint32_t value)
{
    char text[9];
    // Eight digits and the closing NUL fill text exactly. The zero padding matters because the
    // parser compares the digits as text: 0x1a2b must read "00001a2b".
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

// Reads the file front to back; every shortfall is a CloudFileError.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_Bytes(bytes) {}

    void Expect(std::string_view text, char const* what)
    {
        // m_Pos never passes the end, so substr does not throw; with too few bytes left it returns
        // a shorter piece, which compares unequal.
        if (m_Bytes.substr(m_Pos, text.size()) != text) {
            throw CloudFileError(what);
        }
        m_Pos += text.size();
    }

    // "<word> <length>\n" then exactly length bytes and "\n".
    std::pair<std::string, std::string> Field(std::size_t maxLength, char const* what)
    {
        std::size_t const space = m_Bytes.find(' ', m_Pos);
        std::size_t const end = m_Bytes.find('\n', m_Pos);
        // A space beyond the newline belongs to a later line, so this line has no length.
        if (space == std::string_view::npos || end == std::string_view::npos || space > end) {
            throw CloudFileError(std::string("the ") + what + " is cut short");
        }
        std::string word(m_Bytes.substr(m_Pos, space - m_Pos));
        std::size_t const length = Length(m_Bytes.substr(space + 1, end - space - 1), maxLength, what);
        m_Pos = end + 1;
        // m_Pos is at most the size here, so the subtraction cannot wrap. The body is taken by
        // count and may itself hold newlines: for length 4 at least 5 bytes must remain, the fifth
        // being '\n'.
        if (m_Bytes.size() - m_Pos < length + 1 || m_Bytes[m_Pos + length] != '\n') {
            throw CloudFileError(std::string("the ") + what + " is cut short");
        }
        std::string body(m_Bytes.substr(m_Pos, length));
        m_Pos += length + 1;
        return {std::move(word), std::move(body)};
    }

    std::size_t Position() const { return m_Pos; }
    std::string_view Rest() const { return m_Bytes.substr(m_Pos); }

private:
    static std::size_t Length(std::string_view digits, std::size_t maxLength, char const* what)
    {
        bool const canonical = !digits.empty() && digits.size() <= 8 && (digits[0] != '0' || digits.size() == 1);
        std::size_t length = 0;
        for (char const c : digits) {
            if (!canonical || c < '0' || c > '9') {
                throw CloudFileError(std::string("the ") + what + " has no valid length");
            }
            length = length * 10 + static_cast<std::size_t>(c - '0');
        }
        if (length > maxLength) {
            throw CloudFileError(std::string("the ") + what + " is too long");
        }
        return length;
    }

    std::string_view m_Bytes;
    std::size_t m_Pos = 0;
};

} // namespace

std::string FormatCloudFile(CloudValue const& value)
{
    std::string out(Header);
    out += "key " + std::to_string(value.key.size()) + "\n" + value.key + "\n";
    out += value.kind + " " + std::to_string(value.value.size()) + "\n" + value.value + "\n";
    // The checksum is worked out before anything is appended, so it covers the header and both
    // fields but not its own line. For key "a" and string "hi" those fields are "key 1\na\nstring
    // 2\nhi\n".
    out += "crc32 " + Hex8(Crc32(out)) + "\n";
    return out;
}

CloudValue ParseCloudFile(std::string_view bytes)
{
    if (bytes.size() > MaxCloudFileBytes) {
        throw CloudFileError("the file is too large");
    }
    Reader reader(bytes);
    reader.Expect(Header, "it is not a cloud value file");
    CloudValue result;
    auto [keyWord, key] = reader.Field(MaxCloudKeyBytes, "key");
    if (keyWord != "key") {
        throw CloudFileError("the key is missing");
    }
    auto [kind, value] = reader.Field(MaxCloudValueBytes, "value");
    if (!IsKind(kind)) {
        throw CloudFileError("the value has no valid kind");
    }
    // Taken before "crc32 " is consumed, as the checksum covers the bytes up to this point.
    std::size_t const checked = reader.Position();
    reader.Expect("crc32 ", "the checksum is missing");
    // Comparing all that remains also refuses uppercase digits and extra bytes after the last
    // newline.
    if (reader.Rest() != Hex8(Crc32(bytes.substr(0, checked))) + "\n") {
        throw CloudFileError("the checksum does not match (a torn or damaged file)");
    }
    result.key = std::move(key);
    result.kind = std::move(kind);
    result.value = std::move(value);
    return result;
}

std::string CloudFileName(std::string const& key)
{
    static char const digits[] = "0123456789ABCDEF";
    std::string name;
    for (char const c : key) {
        // A plain char may be negative from 0x80 up and would index before digits. Byte 0xE9 gives
        // digits[14] and digits[9], so "%E9".
        auto const byte = static_cast<unsigned char>(c);
        if (IsPlainNameByte(byte)) {
            name += c;
        } else {
            name += '%';
            name += digits[byte >> 4];
            name += digits[byte & 15];
        }
    }
    // The suffix takes 6 of the 255 bytes, leaving 249 for the encoded key: 83 escaped bytes (249)
    // still fit, 84 (252) do not.
    if (name.empty() || name.size() + NameSuffix.size() > MaxCloudFileNameBytes) {
        return {};
    }
    return name + std::string(NameSuffix);
}

bool HasCloudFileSuffix(std::string const& name)
{
    if (name.size() < NameSuffix.size()) {
        return false;
    }
    std::string_view const end = std::string_view(name).substr(name.size() - NameSuffix.size());
    return std::equal(end.begin(), end.end(), NameSuffix.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::optional<std::string> CloudKeyFromFileName(std::string const& name)
{
    // A bare ".value" is refused too, since no key has an empty name.
    if (name.size() <= NameSuffix.size() || name.compare(name.size() - NameSuffix.size(), NameSuffix.size(),
                                                         NameSuffix) != 0) {
        return std::nullopt;
    }
    auto const hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string key;
    std::size_t const end = name.size() - NameSuffix.size();
    for (std::size_t i = 0; i < end; ++i) {
        // Both digits must lie before the suffix; in "%2.value" end is 2, so the '%' at 0 is not
        // decoded.
        if (name[i] == '%' && i + 2 < end && hex(name[i + 1]) >= 0 && hex(name[i + 2]) >= 0) {
            key += static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2]));
            i += 2;
        } else {
            // A '%' without two uppercase hex digits is kept as it stands. Encoding would turn it
            // into "%25", so the comparison below refuses the name, just as it refuses
            // "%61.value", whose key "a" encodes to "a.value".
            key += name[i];
        }
    }
    // Only the one spelling our writer makes: no plain byte escaped, no stray
    // characters, so two names never stand for one key.
    if (CloudFileName(key) != name) {
        return std::nullopt;
    }
    return key;
}

} // namespace App
