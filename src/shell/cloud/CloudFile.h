#pragma once

#include "util/Exceptions.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The files of the cloud folder: one file per key, named after the key, each
// holding the key, the kind and the bytes of its value:
//
//   rux-cloud 1\n
//   key <length>\n<key bytes>\n
//   <kind> <length>\n<value bytes>\n
//   crc32 <8 hex digits>\n
//
// Lengths are decimal byte counts; the checksum (zlib's CRC-32) covers every
// byte before "crc32", so a torn or damaged file is recognised. Games write
// only the kind "string"; a file of another kind (a number, data) is read,
// but its value does not travel and it is reported like a damaged file.
namespace App {

struct CloudValue {
    std::string key;
    std::string kind;
    std::string value;

    bool IsString() const { return kind == "string"; }
    bool operator==(CloudValue const&) const = default;
};

// A cloud file that cannot be read; the message says why.
class CloudFileError : public ZUtil::Error {
public:
    using ZUtil::Error::Error;
};

// Bounds that keep a damaged file from costing much: longer files are refused.
constexpr std::size_t MaxCloudKeyBytes = 1024;
constexpr std::size_t MaxCloudValueBytes = 1 << 20;
constexpr std::size_t MaxCloudFileBytes = MaxCloudKeyBytes + MaxCloudValueBytes + 128;
// Linux file names are at most 255 bytes.
constexpr std::size_t MaxCloudFileNameBytes = 255;

// The file's bytes. The kind is a lowercase word of 1 to 16 letters.
std::string FormatCloudFile(CloudValue const& value);
// Throws CloudFileError for anything but a whole, intact file.
CloudValue ParseCloudFile(std::string_view bytes);

// The file name of a key: bytes other than ASCII letters, digits, '-' and
// '_' become %XX, and ".value" follows, so a key from data can name no other
// folder and no hidden or temporary file. Empty for a key that cannot be a
// file name (empty, or too long once encoded).
std::string CloudFileName(std::string const& key);
// The key a file name stands for; nothing for a name CloudFileName would not
// have made (temporary files, files of other programs).
std::optional<std::string> CloudKeyFromFileName(std::string const& name);
// Whether a name is meant as a key's file: it ends in ".value", in any case.
// Such a name that CloudKeyFromFileName refuses is a misnamed entry; other
// names (our own temporary files, those of sync tools) are no entries.
bool HasCloudFileSuffix(std::string const& name);

} // namespace App
