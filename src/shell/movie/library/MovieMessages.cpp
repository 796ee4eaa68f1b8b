/*
 * Turns values into little-endian payload bytes and framed messages, and back again. A writer
 * appends fields to one string and Frame puts the length and kind before it; on the receiving side
 * MessageStream gathers bytes as they arrive and hands out whole messages, whose payload a
 * PayloadReader consumes from the front. Fields carry no tags, so both sides must go through them
 * in the same order.
 */
#include "shell/movie/library/MovieMessages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace App::MovieMessages {

namespace {

constexpr std::size_t LengthBytes = 4;

void AppendLittleEndian(std::string& out, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// Goes from the last byte to the first, whatever the machine's own byte order: 2c 01 gives 0x01,
// then 0x012c, which is 300. More than 8 bytes would push the highest ones out.
std::uint64_t ReadLittleEndian(std::string_view bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    }
    return value;
}

} // namespace

std::int64_t SoundFramesAllowed(double seconds, int sampleRate)
{
    // At 0.5 seconds and 48000 Hz this is floor(1.5 * 48000) + 1 = 72001; the one added is the
    // frame that starts exactly at the limit.
    double const frames = std::floor((seconds + SoundAhead) * sampleRate) + 1.0;
    // A clock before the start (or not a number) allows the first frame; one
    // past any movie's length, no more than a day of frames.
    if (!(frames >= 1.0)) {
        return 1;
    }
    // The cap is applied while the value is still a double, because converting one too large for
    // 64 bits is undefined.
    return static_cast<std::int64_t>(std::min(frames, 86400.0 * sampleRate));
}

bool IsCallName(std::string_view name)
{
    return !name.empty() && name.size() <= MaxCallNameBytes && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

PayloadWriter& PayloadWriter::U8(std::uint8_t value)
{
    AppendLittleEndian(m_Bytes, value, 1);
    return *this;
}

PayloadWriter& PayloadWriter::U32(std::uint32_t value)
{
    AppendLittleEndian(m_Bytes, value, 4);
    return *this;
}

PayloadWriter& PayloadWriter::F64(double value)
{
    AppendLittleEndian(m_Bytes, std::bit_cast<std::uint64_t>(value), 8);
    return *this;
}

PayloadWriter& PayloadWriter::Text(std::string_view text)
{
    m_Bytes.append(text.substr(0, MaxTextBytes));
    return *this;
}

PayloadWriter& PayloadWriter::Samples(std::span<std::int16_t const> samples)
{
    for (std::int16_t const sample : samples) {
        AppendLittleEndian(m_Bytes, static_cast<std::uint16_t>(sample), 2);
    }
    return *this;
}

bool PayloadReader::Take(std::size_t count, std::string_view& bytes)
{
    // A read that fails consumes nothing. The view points into the caller's payload, which must
    // outlive the reader.
    if (m_Rest.size() < count) {
        return false;
    }
    bytes = m_Rest.substr(0, count);
    m_Rest.remove_prefix(count);
    return true;
}

bool PayloadReader::Bits(std::size_t count, std::uint64_t& bits)
{
    std::string_view bytes;
    if (!Take(count, bytes)) {
        return false;
    }
    bits = ReadLittleEndian(bytes);
    return true;
}

bool PayloadReader::U8(std::uint8_t& value)
{
    std::uint64_t bits = 0;
    // The comma makes the result true whatever the value, so a field of 0 is no failure; `value`
    // is untouched when the bytes run out.
    return Bits(1, bits) && (value = static_cast<std::uint8_t>(bits), true);
}

bool PayloadReader::U32(std::uint32_t& value)
{
    std::uint64_t bits = 0;
    return Bits(4, bits) && (value = static_cast<std::uint32_t>(bits), true);
}

bool PayloadReader::F64(double& value)
{
    std::uint64_t bits = 0;
    return Bits(8, bits) && (value = std::bit_cast<double>(bits), true);
}

bool PayloadReader::Text(std::string& text)
{
    // The writer cuts a long text, the reader refuses one.
    if (m_Rest.size() > MaxTextBytes) {
        return false;
    }
    text.assign(m_Rest);
    m_Rest = {};
    return true;
}

bool PayloadReader::Samples(std::vector<std::int16_t>& samples)
{
    if (m_Rest.size() % 2 != 0 || m_Rest.size() / 2 > MaxSoundSamples) {
        return false;
    }
    samples.resize(m_Rest.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(ReadLittleEndian(m_Rest.substr(2 * i, 2)));
    }
    m_Rest = {};
    return true;
}

std::string Frame(Kind kind, std::string_view payload)
{
    std::string framed;
    framed.reserve(LengthBytes + 1 + payload.size());
    // The length counts the kind but not itself: an 8-byte payload gives 9, and 13 bytes in all.
    AppendLittleEndian(framed, payload.size() + 1, LengthBytes);
    framed.push_back(static_cast<char>(kind));
    framed.append(payload);
    return framed;
}

void MessageStream::Add(char const* bytes, std::size_t count)
{
    // Next only moves m_Read; the messages it has handed out are dropped here, which is harmless
    // because each took a copy of its payload.
    m_Bytes.erase(0, m_Read);
    m_Read = 0;
    m_Bytes.append(bytes, count);
}

std::optional<Message> MessageStream::Next()
{
    std::string_view const rest = std::string_view(m_Bytes).substr(m_Read);
    if (m_Broken || rest.size() < LengthBytes) {
        return std::nullopt;
    }
    std::uint64_t const length = ReadLittleEndian(rest.substr(0, LengthBytes));
    // Checked before the body has arrived, so a bad length never makes the stream wait for it.
    // m_Broken is never reset.
    if (length == 0 || length > MaxMessageBytes) {
        m_Broken = true;
        return std::nullopt;
    }
    // Cannot wrap, as the length bytes are known to be there. m_Read stays put, so the next call
    // reads the same length again.
    if (rest.size() - LengthBytes < length) {
        return std::nullopt;
    }
    Message message;
    message.kind = static_cast<Kind>(rest[LengthBytes]);
    message.payload.assign(rest.substr(LengthBytes + 1, length - 1));
    m_Read += LengthBytes + length;
    return message;
}

} // namespace App::MovieMessages
