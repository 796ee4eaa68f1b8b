#include "util/GzipInflate.h"

#include "util/Exceptions.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace ZUtil {

namespace {

// 15 window bits plus 16: the gzip wrapper, whose trailer zlib checks.
constexpr int GzipWindowBits = 16 + MAX_WBITS;
constexpr unsigned char GzipMagic[2] = {0x1f, 0x8b};
// The inflated bytes grow by at least this much at a time.
constexpr std::size_t MinOutputGrowth = 64 * 1024;

// Owns the zlib stream for one inflation.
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

class GzipReader {
public:
    GzipReader(GzipByteSource const& source, std::size_t maxInflated, std::size_t maxCompressed)
        : m_Source(source), m_MaxInflated(maxInflated), m_MaxCompressed(maxCompressed),
          m_Input(AssetStream::GzipBufferSize)
    {
    }

    std::string Inflate()
    {
        RequireGzipStart();
        bool inMember = true;
        for (;;) {
            if (m_Zlib.Stream().avail_in == 0 && !Refill()) {
                break;
            }
            if (!inMember) {
                // Bytes after a member's trailer must start the next member.
                inflateReset(&m_Zlib.Stream());
                inMember = true;
            }
            inMember = InflateAvailable();
        }
        if (inMember) {
            throw UnexpectedEndOfFileException();
        }
        m_Output.resize(m_Produced);
        return std::move(m_Output);
    }

private:
    // A file that does not start as gzip holds no stream to read; it reads
    // as one that ended at once.
    void RequireGzipStart()
    {
        while (m_Zlib.Stream().avail_in < sizeof GzipMagic) {
            if (!Refill()) {
                throw UnexpectedEndOfFileException();
            }
        }
        if (!std::equal(std::begin(GzipMagic), std::end(GzipMagic), m_Zlib.Stream().next_in)) {
            throw UnexpectedEndOfFileException();
        }
    }

    // Appends the next block of the file after any input not yet inflated.
    bool Refill()
    {
        z_stream& stream = m_Zlib.Stream();
        std::size_t const kept = stream.avail_in;
        std::copy_n(stream.next_in, kept, m_Input.data());
        std::streamsize const read = m_Source(reinterpret_cast<char*>(m_Input.data()) + kept,
                                              static_cast<std::streamsize>(m_Input.size() - kept));
        if (read <= 0) {
            stream.next_in = m_Input.data();
            return false;
        }
        m_Compressed += static_cast<std::size_t>(read);
        if (m_Compressed > m_MaxCompressed) {
            throw InvalidDataException("gzip file is larger than " + std::to_string(m_MaxCompressed) + " bytes");
        }
        stream.next_in = m_Input.data();
        stream.avail_in = static_cast<uInt>(kept + static_cast<std::size_t>(read));
        return true;
    }

    // Inflates the input at hand; false once the member's trailer checked.
    bool InflateAvailable()
    {
        z_stream& stream = m_Zlib.Stream();
        while (stream.avail_in > 0) {
            MakeRoom();
            stream.next_out = reinterpret_cast<Bytef*>(m_Output.data() + m_Produced);
            stream.avail_out = static_cast<uInt>(std::min<std::size_t>(m_Output.size() - m_Produced, UINT32_MAX));
            uInt const room = stream.avail_out;
            int const result = inflate(&stream, Z_NO_FLUSH);
            m_Produced += room - stream.avail_out;
            if (m_Produced > m_MaxInflated) {
                throw InvalidDataException("gzip data inflates to more than " + std::to_string(m_MaxInflated) +
                                           " bytes");
            }
            switch (result) {
            case Z_STREAM_END:
                return false;
            case Z_OK:
            case Z_BUF_ERROR: // no progress until more input or room
                break;
            case Z_MEM_ERROR:
                throw std::bad_alloc();
            default:
                throw InvalidDataException(std::string("damaged gzip data: ") +
                                           (stream.msg != nullptr ? stream.msg : "inflate failed"));
            }
        }
        return true;
    }

    // Keeps room for inflated bytes, one byte past the cap at most, which
    // tells a stream that is too large from one that just fits.
    void MakeRoom()
    {
        if (m_Produced < m_Output.size()) {
            return;
        }
        std::size_t const limit = m_MaxInflated + 1;
        std::size_t const grown = std::min(limit, std::max(m_Output.size() * 2, MinOutputGrowth));
        m_Output.resize(std::max(grown, m_Produced + 1));
    }

    GzipByteSource const& m_Source;
    std::size_t const m_MaxInflated;
    std::size_t const m_MaxCompressed;
    std::vector<unsigned char> m_Input;
    Inflater m_Zlib;
    std::string m_Output;
    std::size_t m_Produced = 0;
    std::size_t m_Compressed = 0;
};

} // namespace

std::string InflateGzip(GzipByteSource const& source, std::size_t maxInflatedBytes, std::size_t maxCompressedBytes)
{
    return GzipReader(source, maxInflatedBytes, maxCompressedBytes).Inflate();
}

} // namespace ZUtil
