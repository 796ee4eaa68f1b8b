/*
 * Decodes UTF-8 one character at a time, encodes code points and formats their names. Reading
 * takes the length from the lead byte, folds in the continuation bytes and then refuses overlong
 * forms and values that are no scalar value. Each failure hands back the lead byte with length 1,
 * so a caller that advances by the length always moves on through malformed text.
 */
#include "util/Utf8.h"

#include <cstdint>
#include <cstdio>

namespace ZUtil {

namespace {

bool IsScalarValue(char32_t codePoint)
{
    return codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

// The sequence length a lead byte announces and the bits it carries; 0 for a
// byte that leads no sequence.
std::size_t SequenceLength(unsigned char lead, char32_t& bits)
{
    if (lead < 0x80) {
        bits = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        bits = lead & 0x1F;
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        bits = lead & 0x0F;
        return 3;
    }
    // Leads 0xF5 to 0xF7 pass this mask too; what they spell lies past 0x10FFFF and is refused
    // after decoding.
    if ((lead & 0xF8) == 0xF0) {
        bits = lead & 0x07;
        return 4;
    }
    return 0;
}

// The smallest code point each length may spell: a longer spelling of a
// smaller one is overlong.
constexpr char32_t ShortestFrom[] = {0, 0, 0x80, 0x800, 0x10000};

} // namespace

Utf8Character ReadUtf8(std::string_view text, std::size_t position)
{
    Utf8Character character;
    auto const lead = static_cast<unsigned char>(text[position]);
    char32_t codePoint = 0;
    std::size_t const length = SequenceLength(lead, codePoint);
    // The loop below indexes without a check of its own and relies on this bound.
    if (length == 0 || position + length > text.size()) {
        character.codePoint = lead;
        return character;
    }
    for (std::size_t i = 1; i < length; ++i) {
        auto const next = static_cast<unsigned char>(text[position + i]);
        if ((next & 0xC0) != 0x80) {
            character.codePoint = lead;
            return character;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, which is below the 0x80 a two-byte form must reach.
    if (codePoint < ShortestFrom[length] || !IsScalarValue(codePoint)) {
        character.codePoint = lead;
        return character;
    }
    character.codePoint = codePoint;
    character.length = length;
    character.valid = true;
    return character;
}

std::string Utf8(char32_t codePoint)
{
    std::string bytes;
    auto const put = [&bytes](char32_t value) { bytes.push_back(static_cast<char>(value)); };
    if (!IsScalarValue(codePoint)) {
        return bytes;
    }
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        // 0xF6 becomes C3 B6: the top bits 3 go into the lead, the low six bits 0x36 into the
        // continuation.
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
    return bytes;
}

std::string CodePointName(char32_t codePoint)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}

} // namespace ZUtil
