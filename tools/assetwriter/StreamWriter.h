#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace AssetWriter {

// Builds an asset stream in memory (little-endian values, length-prefixed
// strings, string maps, byte blocks) and writes it as one gzip member.
// Lengths are written as given, so tests can also build damaged streams.
class StreamWriter {
public:
    StreamWriter& WriteUInt32(std::uint32_t value);
    StreamWriter& WriteInt32(std::int32_t value);
    StreamWriter& WriteUInt64(std::uint64_t value);
    StreamWriter& WriteFloat(float value);
    StreamWriter& WriteString(std::string const& value);
    StreamWriter& WriteStringMap(std::map<std::string, std::string> const& values);
    StreamWriter& WriteBytes(void const* data, std::size_t count);
    StreamWriter& WriteBytes(std::vector<unsigned char> const& bytes);
    StreamWriter& WriteTypeIdentifier(unsigned char const* identifier);

    std::vector<unsigned char> const& GetBytes() const { return m_Bytes; }
    std::vector<unsigned char>& GetBytes() { return m_Bytes; }

    // The stream compressed as a single gzip member.
    std::vector<unsigned char> ToGzip() const;
    // Writes ToGzip() to the path; throws std::runtime_error on failure.
    void SaveGzip(std::string const& path) const;
    // Writes the raw, uncompressed bytes (for tests of non-gzip input).
    void SaveRaw(std::string const& path) const;

private:
    std::vector<unsigned char> m_Bytes;
};

// Compresses bytes into one gzip member.
std::vector<unsigned char> GzipCompress(std::vector<unsigned char> const& bytes);
void WriteFile(std::string const& path, std::vector<unsigned char> const& bytes);

} // namespace AssetWriter
