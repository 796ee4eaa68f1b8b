#pragma once

#include <boost/lexical_cast.hpp>

#include <string>
#include <type_traits>

namespace App {

// Reads a whole string as a number. Unlike a bare lexical_cast, a sign on an
// unsigned type is refused rather than wrapped around ("-1" is not 2^64 - 1).
template <typename T>
bool ParseNumberText(std::string const& text, T& value)
{
    if (text.empty() || (std::is_unsigned_v<T> && (text.front() == '-' || text.front() == '+'))) {
        return false;
    }
    return boost::conversion::try_lexical_convert(text, value);
}

} // namespace App
