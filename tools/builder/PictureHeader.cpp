#include "builder/PictureHeader.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace Builder::PictureHeader {

namespace {

[[noreturn]] void Unexpected(std::string const& what)
{
    throw std::runtime_error("damaging a movie: the picture header's " + what + " is not as the builder writes it");
}

// Reads and writes the header's fields, most significant bit first.
class Bits {
public:
    Bits(std::string& bytes, std::size_t at) : m_Bytes(bytes), m_Bit(at * 8) {}

    std::uint32_t Read(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++m_Bit) {
            value = value << 1 | ((Byte() >> (7 - m_Bit % 8)) & 1u);
        }
        return value;
    }

    void Write(int count, std::uint32_t value)
    {
        for (int i = count - 1; i >= 0; --i, ++m_Bit) {
            unsigned char const mask = static_cast<unsigned char>(0x80u >> (m_Bit % 8));
            Byte() = static_cast<char>(((value >> i) & 1u) != 0 ? (Byte() | mask) : (Byte() & ~mask));
        }
    }

    void Marker()
    {
        if (Read(1) != 1) {
            Unexpected("marker bit");
        }
    }

private:
    char& Byte()
    {
        if (m_Bit / 8 >= m_Bytes.size()) {
            Unexpected("length");
        }
        return m_Bytes[m_Bit / 8];
    }

    std::string& m_Bytes;
    std::size_t m_Bit;
};

// Where the video object layer's fields start: after its start code, 00 00 01 2x.
std::size_t LayerStart(std::string const& header)
{
    for (std::size_t at = header.find(std::string("\0\0\1", 3)); at != std::string::npos && at + 3 < header.size();
         at = header.find(std::string("\0\0\1", 3), at + 1)) {
        if ((static_cast<unsigned char>(header[at + 3]) & 0xf0) == 0x20) {
            return at + 4;
        }
    }
    Unexpected("video object layer");
}

// Passes over the fields before the picture's size, as the layer header lays them out.
void SkipToSize(Bits& bits)
{
    bits.Read(1 + 8); // random access, object type
    if (bits.Read(1) != 0) {
        bits.Read(4 + 3); // layer version and priority
    }
    if (bits.Read(4) == 15) {
        bits.Read(8 + 8); // the pixels' own aspect ratio
    }
    if (bits.Read(1) != 0) {
        bits.Read(2 + 1); // chroma format, low delay
        if (bits.Read(1) != 0) {
            bits.Read(79); // the buffer's rates and sizes, with their marker bits
        }
    }
    if (bits.Read(2) != 0) {
        Unexpected("shape");
    }
    bits.Marker();
    std::uint32_t const resolution = bits.Read(16);
    bits.Marker();
    if (bits.Read(1) != 0) {
        int width = 1;
        while (width < 16 && (1u << width) < resolution) {
            ++width;
        }
        bits.Read(width); // the fixed time between pictures
    }
    bits.Marker();
}

} // namespace

std::string WithSize(std::string header, int width, int height)
{
    constexpr int Largest = (1 << 13) - 1;
    if (width < 1 || width > Largest || height < 1 || height > Largest) {
        throw std::runtime_error("damaging a movie: a picture header states sizes of 1 to 8191");
    }
    Bits bits(header, LayerStart(header));
    SkipToSize(bits);
    bits.Write(13, static_cast<std::uint32_t>(width));
    bits.Marker();
    bits.Write(13, static_cast<std::uint32_t>(height));
    bits.Marker();
    return header;
}

} // namespace Builder::PictureHeader
