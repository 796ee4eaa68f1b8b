/*
 * Turns a gzip asset into a stream of typed values that the caller takes in the order they were
 * written. The factories gather the whole compressed asset in memory, check it, and hand the
 * constructor a Boost stream that inflates it as values are asked for. All reads end in ReadRaw,
 * where a short or broken stream becomes one exception. Lengths and counts are held against the
 * AssetStream caps before memory is set aside for them. There is no way back in the stream, so a
 * skipped or repeated call shifts every later value.
 */
#include "util/BinaryReader.h"

#include "util/AssetStream.h"
#include "util/Exceptions.h"
#include "util/GzipCheck.h"
#include "util/LittleEndian.h"
#include "util/RegularFile.h"

#include <boost/format.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include <algorithm>
#include <utility>

namespace io = boost::iostreams;

namespace ZUtil {

namespace {

// The base-two logarithm of the deflate window: 2^15 is 32 KiB, the largest the format allows, so
// data written with a smaller window inflates too.
constexpr int GzipWindowBits = 15;

// The compressed file, held in memory for the decompressor to read; the
// stream library copies its sources, so they share the bytes.
class CompressedBytes {
public:
    using char_type = char;
    using category = io::source_tag;

    explicit CompressedBytes(std::string bytes) : m_Bytes(std::make_shared<std::string const>(std::move(bytes))) {}

    std::streamsize read(char* destination, std::streamsize count)
    {
        std::size_t const left = m_Bytes->size() - m_Offset;
        // Boost takes -1 as the end of a source. With requests of 4096 over 10000 bytes, the calls
        // return 4096, 4096, 1808 and then -1.
        if (left == 0) {
            return -1;
        }
        std::size_t const taken = std::min(left, static_cast<std::size_t>(count));
        std::copy_n(m_Bytes->data() + m_Offset, taken, destination);
        m_Offset += taken;
        return static_cast<std::streamsize>(taken);
    }

    // The whole file, whatever has been read so far; valid only while some copy still holds the
    // bytes.
    std::string_view View() const { return *m_Bytes; }

private:
    std::shared_ptr<std::string const> m_Bytes;
    // Each copy has its own position, though the bytes are shared.
    std::size_t m_Offset = 0;
};

OutOfBoundsException TooManyElements(std::uint32_t count)
{
    boost::format reason("a count in it is out of bounds (%1% entries, where at most %2% may be)");
    return OutOfBoundsException((boost::format("reading elements: %1%") % count).str(),
                                (reason % count % AssetStream::MaxMapCount).str());
}

} // namespace

OutOfBoundsException LengthOutOfBounds(std::uint32_t length, std::uint32_t cap)
{
    return OutOfBoundsException(
        (boost::format("reading bytes: %1%") % length).str(),
        (boost::format("a length in it is out of bounds (%1% bytes, where at most %2% may be)") % length % cap).str());
}

std::unique_ptr<BinaryReader> BinaryReader::OpenGzipFile(std::string const& path, char const* kind)
{
    // Outside the try, so an exception from reading the file reaches the caller unchanged; only
    // the check of its contents gets the caller's wording.
    std::string bytes = ReadRegularFile(path, AssetStream::MaxCompressedSize);
    try {
        return FromCompressed(std::move(bytes));
    } catch (WrongKindOfFileException const&) {
        if (kind == nullptr) {
            throw;
        }
        throw WrongKindOfFileException(std::string("it is not ") + kind);
    }
}

std::unique_ptr<BinaryReader> BinaryReader::FromGzip(GzipByteSource const& source)
{
    return FromCompressed(ReadCompressed([&source](char* buffer, std::streamsize size) {
        try {
            return source(buffer, size);
        } catch (std::ios_base::failure const&) {
            // A file that cannot be read reads as one that ended.
            throw UnexpectedEndOfFileException();
        }
    }));
}

std::unique_ptr<BinaryReader> BinaryReader::FromCompressed(std::string bytes)
{
    CompressedBytes compressed(std::move(bytes));
    // Every member is checked before the first value is read: readers stop
    // once they have what they need, so a check left for the end of the
    // stream would never be made.
    CheckGzip(compressed.View());
    auto stream = std::make_unique<io::filtering_istream>();
    // The filter goes in before the source: pushing the source completes the chain, and nothing
    // can be added after it.
    stream->push(io::gzip_decompressor(GzipWindowBits, AssetStream::GzipBufferSize));
    stream->push(std::move(compressed));
    return std::make_unique<BinaryReader>(std::move(stream));
}

BinaryReader::BinaryReader(std::unique_ptr<std::istream> stream) : m_Stream(std::move(stream))
{
    if (!m_Stream) {
        throw ArgumentNullException();
    }
}

void BinaryReader::ReadRaw(void* destination, std::streamsize count)
{
    // The stream stays failed after a short read, so later reads throw as well. The destination
    // may by then be partly written.
    m_Stream->read(static_cast<char*>(destination), count);
    // A decompressor or file error marks the stream bad; a short read, failed.
    if (m_Stream->fail() || m_Stream->bad()) {
        throw UnexpectedEndOfFileException();
    }
}

void BinaryReader::ReadBytes(void* destination, int count)
{
    // Zero is refused too, so callers with a legal empty case must deal with it first, as
    // ReadString does.
    if (count <= 0) {
        throw InvalidDataException("unexpected EOF");
    }
    ReadRaw(destination, count);
}

std::vector<unsigned char> BinaryReader::ReadByteVector(int count)
{
    if (count < 1) {
        throw ArgumentException();
    }
    // The cast is sound only because counts below 1 have already been refused; a negative one
    // would turn into a huge length.
    if (static_cast<std::uint32_t>(count) > AssetStream::MaxByteVectorLength) {
        throw LengthOutOfBounds(static_cast<std::uint32_t>(count), AssetStream::MaxByteVectorLength);
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
    ReadBytes(bytes.data(), count);
    return bytes;
}

std::uint32_t BinaryReader::ReadUInt32()
{
    unsigned char bytes[4];
    ReadRaw(bytes, sizeof bytes);
    // The lowest byte comes first, whatever the machine's own order: 01 02 00 00 gives 513.
    return DecodeLittleEndian<std::uint32_t>(bytes);
}

std::int32_t BinaryReader::ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }

std::uint64_t BinaryReader::ReadUInt64()
{
    unsigned char bytes[8];
    ReadRaw(bytes, sizeof bytes);
    return DecodeLittleEndian<std::uint64_t>(bytes);
}

float BinaryReader::ReadFloat()
{
    unsigned char bytes[4];
    ReadRaw(bytes, sizeof bytes);
    return DecodeLittleEndianFloat(bytes);
}

std::uint32_t BinaryReader::ReadString(std::string& target)
{
    std::uint32_t const length = ReadUInt32();
    // An empty string has no bytes after its length, and ReadBytes would throw on a count of 0.
    if (length == 0) {
        target.clear();
        return 0;
    }
    if (length > AssetStream::MaxStringLength) {
        throw LengthOutOfBounds(length, AssetStream::MaxStringLength);
    }
    // The old contents are lost here, so a read that fails below leaves the target neither old nor
    // complete.
    target.resize(length);
    ReadBytes(target.data(), static_cast<int>(length));
    return length;
}

void BinaryReader::ReadStringMap(std::map<std::string, std::string>& target)
{
    std::uint32_t const count = ReadUInt32();
    if (count > AssetStream::MaxMapCount) {
        throw TooManyElements(count);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        std::string value;
        ReadString(key);
        ReadString(value);
        // Entries are added to what the target already holds; a repeated key keeps its last value.
        // A failure midway leaves the earlier entries in place.
        target[key] = std::move(value);
    }
}

void BinaryReader::ReadTypeIdentifier(TypeIdentifier const& expected, char const* wrongTypeMessage)
{
    TypeIdentifier identifier{};
    // Uses up the identifier even when it doesn't match, so a second attempt with another type
    // needs a new reader.
    ReadRaw(identifier.data(), static_cast<std::streamsize>(identifier.size()));
    if (identifier != expected) {
        throw InvalidDataException(wrongTypeMessage);
    }
}

} // namespace ZUtil
