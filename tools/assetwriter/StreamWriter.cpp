/*
 * Collects values in one byte buffer and turns it into a file, gzip-compressed or raw. Signed
 * integers and floats go through the unsigned 32-bit writer, and strings and identifiers through
 * WriteBytes. Nothing reaches the disk until a Save method runs, and saving leaves the buffer
 * unchanged, so more can be appended afterwards.
 */
#include "assetwriter/StreamWriter.h"

#include "util/AssetStream.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace AssetWriter {

namespace {
void AppendLittleEndian(std::vector<unsigned char>& out, std::uint64_t value, int bytes)
{
    // Shifting makes the byte order independent of the host: 0x01020304 in four bytes becomes 04
    // 03 02 01.
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFFu));
    }
}
} // namespace

StreamWriter& StreamWriter::WriteUInt32(std::uint32_t value)
{
    AppendLittleEndian(m_Bytes, value, 4);
    return *this;
}

StreamWriter& StreamWriter::WriteInt32(std::int32_t value) { return WriteUInt32(static_cast<std::uint32_t>(value)); }

StreamWriter& StreamWriter::WriteUInt64(std::uint64_t value)
{
    AppendLittleEndian(m_Bytes, value, 8);
    return *this;
}

StreamWriter& StreamWriter::WriteFloat(float value)
{
    std::uint32_t bits;
    // Copies the bit pattern rather than converting the value: 1.0f goes out as 0x3F800000, bytes
    // 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    return WriteUInt32(bits);
}

StreamWriter& StreamWriter::WriteString(std::string const& value)
{
    // The prefix counts bytes, not characters, and no terminator follows; an empty string is just
    // four zero bytes.
    WriteUInt32(static_cast<std::uint32_t>(value.size()));
    return WriteBytes(value.data(), value.size());
}

StreamWriter& StreamWriter::WriteStringMap(std::map<std::string, std::string> const& values)
{
    WriteUInt32(static_cast<std::uint32_t>(values.size()));
    // std::map iterates in key order, so equal maps give equal bytes.
    for (auto const& [key, value] : values) {
        WriteString(key);
        WriteString(value);
    }
    return *this;
}

StreamWriter& StreamWriter::WriteBytes(void const* data, std::size_t count)
{
    auto const* bytes = static_cast<unsigned char const*>(data);
    m_Bytes.insert(m_Bytes.end(), bytes, bytes + count);
    return *this;
}

StreamWriter& StreamWriter::WriteBytes(std::vector<unsigned char> const& bytes)
{
    return WriteBytes(bytes.data(), bytes.size());
}

StreamWriter& StreamWriter::WriteTypeIdentifier(unsigned char const* identifier)
{
    // The pointer carries no length, so it must point to at least TypeIdentifierSize bytes.
    return WriteBytes(identifier, ZUtil::AssetStream::TypeIdentifierSize);
}

std::vector<unsigned char> StreamWriter::ToGzip() const { return GzipCompress(m_Bytes); }

void StreamWriter::SaveGzip(std::string const& path) const { WriteFile(path, ToGzip()); }

void StreamWriter::SaveRaw(std::string const& path) const { WriteFile(path, m_Bytes); }

std::vector<unsigned char> GzipCompress(std::vector<unsigned char> const& bytes)
{
    z_stream stream{};
    // 15 window bits plus 16 selects the gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::vector<unsigned char> out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // The whole input is given at once and the buffer is sized from deflateBound, so a single
    // Z_FINISH call must end the stream; any other result is an error.
    int const result = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("gzip compression failed");
    }
    out.resize(stream.total_out);
    return out;
}

void WriteFile(std::string const& path, std::vector<unsigned char> const& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace AssetWriter
