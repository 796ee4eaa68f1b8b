#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ZUtil {

// Decodes sizeof(T) little-endian bytes as an unsigned integer type.
template <typename T>
T DecodeLittleEndian(unsigned char const* bytes)
{
    T value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) {
        value = static_cast<T>((value << 8) | bytes[i]);
    }
    return value;
}

// Decodes four little-endian bytes as an IEEE 754 single.
inline float DecodeLittleEndianFloat(unsigned char const* bytes)
{
    std::uint32_t const bits = DecodeLittleEndian<std::uint32_t>(bytes);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace ZUtil
