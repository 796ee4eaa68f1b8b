/*
 * Reads and writes the text forms of numbers and colours. The number parsers share one prefix
 * parse that touches the caller's value only on success; a colour has a grammar of its own, and
 * its components are then brought into byte range. Writing appends to the caller's string, and the
 * float form is built in a local string first, because its mantissa may need repair.
 */
#include "util/StringConversion.h"

#include <boost/spirit/include/karma.hpp>
#include <boost/spirit/include/qi.hpp>

#include <charconv>
#include <cmath>
#include <iterator>

namespace qi = boost::spirit::qi;
namespace karma = boost::spirit::karma;

namespace ZUtil {

namespace {

// The parser may write a partial value before it fails (an overflowing
// number), so it fills a local that is copied out only on success.
template <typename T, typename Parser>
bool ParsePrefix(std::string const& text, Parser const& parser, T& out)
{
    T value{};
    auto first = text.begin();
    if (!qi::parse(first, text.end(), parser, value)) {
        return false;
    }
    out = value;
    return true;
}

unsigned char ClampChannel(int value)
{
    if (value < 0) {
        return 0;
    }
    return static_cast<unsigned char>(value > 255 ? 255 : value);
}

unsigned char AlphaToByte(float alpha)
{
    // The negated comparison also catches NaN, whose conversion to an integer would be undefined.
    if (!(alpha > 0.0f)) {
        return 0;
    }
    if (alpha >= 1.0f) {
        return 255;
    }
    // The factor is 256 rather than 255 so that each byte gets an equal share of the range: 0.5
    // gives 128 and 0.999 gives 255.744, cut to 255. The test for 1 above keeps the product below
    // 256.
    return static_cast<unsigned char>(std::floor(alpha * 256.0f));
}

} // namespace

template <>
bool FromString<int>(std::string const& text, int& out)
{
    return ParsePrefix(text, qi::int_, out);
}

template <>
bool FromString<unsigned int>(std::string const& text, unsigned int& out)
{
    return ParsePrefix(text, qi::uint_, out);
}

template <>
bool FromString<unsigned long>(std::string const& text, unsigned long& out)
{
    return ParsePrefix(text, qi::ulong_, out);
}

template <>
bool FromString<unsigned long long>(std::string const& text, unsigned long long& out)
{
    return ParsePrefix(text, qi::ulong_long, out);
}

template <>
bool FromString<float>(std::string const& text, float& out)
{
    return ParsePrefix(text, qi::float_, out);
}

template <>
bool FromString<Colour<unsigned char>>(std::string const& text, Colour<unsigned char>& out)
{
    int red = 0;
    int green = 0;
    int blue = 0;
    float alpha = 0.0f;
    auto first = text.begin();
    // White space is skipped between the parts but not inside "rgba(". A late mismatch may leave
    // some of the locals filled, which is why out is assigned only after the test below.
    bool const parsed = qi::phrase_parse(first, text.end(),
        qi::lit("rgba(") >> qi::int_ >> ',' >> qi::int_ >> ',' >> qi::int_ >> ',' >> qi::float_ >> ')',
        qi::ascii::space, red, green, blue, alpha);
    if (!parsed) {
        return false;
    }
    out = Colour<unsigned char>(ClampChannel(red), ClampChannel(green), ClampChannel(blue), AlphaToByte(alpha));
    return true;
}

template <>
void ToString<int>(int value, std::string& out)
{
    // The longest 32-bit value, "-2147483648", takes 11 characters, so the conversion always fits
    // and its error code needs no check.
    char buffer[16];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

template <>
void ToString<float>(float value, std::string& out)
{
    std::string text;
    std::back_insert_iterator<std::string> sink(text);
    karma::generate(sink, karma::float_, value);
    // Older Karma lets a rounding carry leave a mantissa of ten ("10.0e05"
    // for 999960); it is one more power of ten, as newer Karma writes it.
    std::size_t const mark = text.find('e');
    std::size_t const lead = text.starts_with('-') ? 1 : 0;
    if (mark != std::string::npos && text.compare(lead, mark - lead, "10.0") == 0) {
        int exponent = 0;
        // "10.0e05" gives 5, raised to 6 and written as "1.0e06"; "10.0e-05" gives -5, raised to
        // -4 and written as "1.0e-04".
        std::from_chars(text.data() + mark + 1, text.data() + text.size(), exponent);
        ++exponent;
        int const digits = exponent < 0 ? -exponent : exponent;
        text.replace(lead, std::string::npos, "1.0e");
        if (exponent < 0) {
            text += '-';
        }
        if (digits < 10) {
            text += '0';
        }
        ToString(digits, text);
    }
    out += text;
}

} // namespace ZUtil
