#pragma once

#include "util/Colour.h"

#include <string>

// Text forms of numbers and colours. Settings are persisted in these forms, so
// the exact text written and accepted is part of the stored data.
namespace ZUtil {

// Only the types specialised below have a text form.
template <typename T>
inline constexpr bool HasTextForm = false;

// Parses a number at the start of text; whatever follows it is ignored, and
// nothing (not even white space) may come before it. On failure returns false
// and leaves out as it was. A colour is parsed from "rgba(r, g, b, a)".
template <typename T>
bool FromString(std::string const&, T&)
{
    static_assert(HasTextForm<T>, "no text form for this type");
    return false;
}

// Appends the text form of value to out.
template <typename T>
void ToString(T, std::string&)
{
    static_assert(HasTextForm<T>, "no text form for this type");
}

template <> bool FromString<int>(std::string const& text, int& out);
template <> bool FromString<unsigned int>(std::string const& text, unsigned int& out);
// std::uint64_t is unsigned long here; both spellings of 64 bits are accepted.
template <> bool FromString<unsigned long>(std::string const& text, unsigned long& out);
template <> bool FromString<unsigned long long>(std::string const& text, unsigned long long& out);
template <> bool FromString<float>(std::string const& text, float& out);
template <> bool FromString<Colour<unsigned char>>(std::string const& text, Colour<unsigned char>& out);

template <> void ToString<int>(int value, std::string& out);
// At most three fractional digits; scientific from 1e5 up and below 1e-3.
template <> void ToString<float>(float value, std::string& out);

} // namespace ZUtil
