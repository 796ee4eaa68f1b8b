#pragma once

#include "util/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace ZUtil {

// A 32-bit key of one to four characters, packed as a multi-character
// constant is: the last character in the lowest byte, so "pos" is 0x00706F73.
class FourCC {
public:
    constexpr FourCC() = default;
    constexpr explicit FourCC(std::uint32_t value) : m_Value(value) {}
    constexpr explicit FourCC(std::string_view chars) : m_Value(Pack(chars)) {}

    constexpr std::uint32_t GetValue() const { return m_Value; }

    friend constexpr bool operator==(FourCC, FourCC) = default;

private:
    static constexpr std::uint32_t Pack(std::string_view chars)
    {
        if (chars.empty() || chars.size() > 4) {
            throw ArgumentException("chars");
        }
        std::uint32_t value = 0;
        for (char c : chars) {
            value = (value << 8) | static_cast<unsigned char>(c);
        }
        return value;
    }

    std::uint32_t m_Value = 0;
};

} // namespace ZUtil

template <>
struct std::hash<ZUtil::FourCC> {
    std::size_t operator()(ZUtil::FourCC code) const noexcept { return code.GetValue(); }
};
