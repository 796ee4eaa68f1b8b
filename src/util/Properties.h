#pragma once

#include "util/Colour.h"

#include <cstdint>
#include <map>
#include <string>

namespace ZUtil {
class BinaryReader;
}

namespace App {

// The string properties that level data attaches to the project, levels,
// objects and behaviours. Getters parse with ZUtil::FromString and fall back
// to the caller's default when the key is missing or its text does not parse.
class Properties {
public:
    using Map = std::map<std::string, std::string>;

    // Adds the stream's string map; a key that comes twice keeps its last value.
    void Read(ZUtil::BinaryReader& reader);

    void Set(std::string const& key, std::string const& value) { m_Values[key] = value; }

    // An empty value is returned as it is; only a missing key gives the default.
    std::string GetString(std::string const& key, std::string const& defaultValue) const;
    float GetFloat(std::string const& key, float defaultValue) const;
    int GetInt(std::string const& key, int defaultValue) const;
    unsigned int GetUInt(std::string const& key, unsigned int defaultValue) const;
    std::uint64_t GetUInt64(std::string const& key, std::uint64_t defaultValue) const;
    ZUtil::Colour<unsigned char> GetColour(std::string const& key,
                                           ZUtil::Colour<unsigned char> const& defaultValue) const;

    Map const& GetValues() const { return m_Values; }

private:
    template <typename T>
    T Parse(std::string const& key, T const& defaultValue) const;

    Map m_Values;
};

} // namespace App
