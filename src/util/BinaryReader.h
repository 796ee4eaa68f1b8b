#pragma once

#include "util/AssetStream.h"
#include "util/Exceptions.h"
#include "util/GzipCheck.h"

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ZUtil {

// Reads the little-endian values, length-prefixed strings and string maps that
// every asset stream is made of. Lengths and counts are checked against the
// caps in AssetStream.h before anything is allocated, and every short read
// throws UnexpectedEndOfFileException; once failed, every later read throws.
// A length read from a stream that is past its cap: "reading bytes: N",
// which ReasonOf says in words.
OutOfBoundsException LengthOutOfBounds(std::uint32_t length, std::uint32_t cap);

class BinaryReader {
public:
    // Opens a gzip-compressed file, checks every member (see CheckGzip) and
    // decompresses as it is read, so that a stream whose check fails is
    // refused before anything is read from it. Fails with ReadRegularFile's
    // exceptions when the file cannot be opened or read, is not a regular
    // file or is too large, and with CheckGzip's when it is not a whole,
    // sound gzip stream. `kind` names the file the caller expects ("a level
    // file"): a file of another kind is refused with
    // WrongKindOfFileException "it is not a level file".
    static std::unique_ptr<BinaryReader> OpenGzipFile(std::string const& path, char const* kind = nullptr);
    // The same for a gzip stream read from `source`.
    static std::unique_ptr<BinaryReader> FromGzip(GzipByteSource const& source);

    // Takes ownership of the stream; a null stream throws ArgumentNullException.
    explicit BinaryReader(std::unique_ptr<std::istream> stream);

    BinaryReader(BinaryReader const&) = delete;
    BinaryReader& operator=(BinaryReader const&) = delete;

    void ReadBytes(void* destination, int count);
    std::vector<unsigned char> ReadByteVector(int count);

    std::uint32_t ReadUInt32();
    std::int32_t ReadInt32();
    std::uint64_t ReadUInt64();
    float ReadFloat();

    // Returns the length read; the target holds exactly those bytes.
    std::uint32_t ReadString(std::string& target);
    // Adds the pairs to target; a repeated key keeps its last value.
    void ReadStringMap(std::map<std::string, std::string>& target);

    using TypeIdentifier = std::array<unsigned char, AssetStream::TypeIdentifierSize>;
    // Reads the 16 bytes that open an asset stream or block and throws
    // InvalidDataException with wrongTypeMessage unless they are `expected`.
    void ReadTypeIdentifier(TypeIdentifier const& expected, char const* wrongTypeMessage);

private:
    static std::unique_ptr<BinaryReader> FromCompressed(std::string bytes);
    void ReadRaw(void* destination, std::streamsize count);

    std::unique_ptr<std::istream> m_Stream;
};

} // namespace ZUtil
