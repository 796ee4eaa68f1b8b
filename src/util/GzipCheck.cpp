#include "util/GzipCheck.h"

#include "util/Exceptions.h"

#include <zlib.h>

#include <array>
#include <new>

namespace ZUtil {

namespace {

// 15 window bits plus 16: the gzip wrapper, whose trailer zlib checks.
constexpr int GzipWindowBits = 16 + MAX_WBITS;
constexpr std::string_view GzipMagic("\x1f\x8b", 2);
// The inflated bytes pass through a buffer of this size and are dropped.
constexpr std::size_t ScratchSize = 64 * 1024;

// Owns the zlib stream for one check.
class Inflater {
public:
    Inflater()
    {
        if (inflateInit2(&m_Stream, GzipWindowBits) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~Inflater() { inflateEnd(&m_Stream); }
    Inflater(Inflater const&) = delete;
    Inflater& operator=(Inflater const&) = delete;

    z_stream& Stream() { return m_Stream; }

private:
    z_stream m_Stream{};
};

[[noreturn]] void ThrowDamaged(z_stream const& stream)
{
    throw InvalidDataException(std::string("damaged gzip data: ") +
                               (stream.msg != nullptr ? stream.msg : "inflate failed"));
}

} // namespace

std::string ReadCompressed(GzipByteSource const& source, std::size_t maxCompressedBytes)
{
    std::string bytes;
    std::array<char, AssetStream::GzipBufferSize> buffer;
    for (;;) {
        std::streamsize const read = source(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (read <= 0) {
            return bytes;
        }
        if (static_cast<std::size_t>(read) > maxCompressedBytes - bytes.size()) {
            throw InvalidDataException("gzip file is larger than " + std::to_string(maxCompressedBytes) + " bytes");
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(read));
    }
}

std::size_t CheckGzip(std::string_view compressed, std::size_t maxInflatedBytes)
{
    // A file that does not start as gzip is a file of another kind.
    if (compressed.empty()) {
        throw EmptyFileException();
    }
    if (!compressed.starts_with(GzipMagic)) {
        throw WrongKindOfFileException();
    }
    Inflater inflater;
    z_stream& stream = inflater.Stream();
    // zlib only reads the input, though its pointer is not const.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::array<Bytef, ScratchSize> scratch;
    std::size_t inflated = 0;
    for (;;) {
        stream.next_out = scratch.data();
        stream.avail_out = static_cast<uInt>(scratch.size());
        int const result = inflate(&stream, Z_NO_FLUSH);
        inflated += scratch.size() - stream.avail_out;
        if (inflated > maxInflatedBytes) {
            throw InvalidDataException("gzip data inflates to more than " + std::to_string(maxInflatedBytes) +
                                       " bytes");
        }
        switch (result) {
        case Z_STREAM_END:
            if (stream.avail_in == 0) {
                return inflated;
            }
            // Bytes after a member's trailer must be another whole member.
            inflateReset(&stream);
            break;
        case Z_OK:
            break;
        case Z_BUF_ERROR:
            // No progress with room to spare: the input ended inside a member.
            if (stream.avail_out != 0) {
                throw UnexpectedEndOfFileException();
            }
            break;
        case Z_MEM_ERROR:
            throw std::bad_alloc();
        default:
            ThrowDamaged(stream);
        }
    }
}

} // namespace ZUtil
