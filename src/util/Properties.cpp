/*
 * Answers typed lookups over a map of strings filled from a binary reader. The numeric and colour
 * getters go through Parse, which converts the stored text anew on every call, while GetString
 * returns it unconverted. An absent key yields the caller's default.
 */
#include "util/Properties.h"

#include "util/BinaryReader.h"
#include "util/StringConversion.h"

namespace App {

void Properties::Read(ZUtil::BinaryReader& reader) { reader.ReadStringMap(m_Values); }

// T is deduced from the default, so each getter's parameter type picks the FromString conversion.
template <typename T>
T Properties::Parse(std::string const& key, T const& defaultValue) const
{
    // Returned as it is for a missing key; otherwise it holds whatever FromString left in it.
    T value = defaultValue;
    auto const found = m_Values.find(key);
    if (found != m_Values.end()) {
        ZUtil::FromString(found->second, value);
    }
    return value;
}

std::string Properties::GetString(std::string const& key, std::string const& defaultValue) const
{
    auto const found = m_Values.find(key);
    return found != m_Values.end() ? found->second : defaultValue;
}

float Properties::GetFloat(std::string const& key, float defaultValue) const { return Parse(key, defaultValue); }

int Properties::GetInt(std::string const& key, int defaultValue) const { return Parse(key, defaultValue); }

unsigned int Properties::GetUInt(std::string const& key, unsigned int defaultValue) const
{
    return Parse(key, defaultValue);
}

std::uint64_t Properties::GetUInt64(std::string const& key, std::uint64_t defaultValue) const
{
    return Parse(key, defaultValue);
}

ZUtil::Colour<unsigned char> Properties::GetColour(std::string const& key,
                                                   ZUtil::Colour<unsigned char> const& defaultValue) const
{
    return Parse(key, defaultValue);
}

} // namespace App
