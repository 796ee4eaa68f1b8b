/*
 * Codes script events into one run of bytes and reads them back. Append writes an event's frame
 * and line as differences from the last one's, then its body, so an event can be decoded only by a
 * reader that knows the frame and line before it. Each block entry keeps that state for its first
 * event, and At and AtPrompt search the entries, then read on from there. Sorter keeps frames and
 * lines whole, so its records can be visited in any order, and feeds them to Append once sorted.
 * PutBody and GetBody are the two sides of one format and must change together.
 */
#include "shell/script/PackedEvents.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace App {

namespace {

using Bytes = std::vector<std::uint8_t>;

// What an event is, in its first byte after the frame and line. A device
// event's kind is its own number.
constexpr std::uint8_t PointerTags = 5; // 5, 6, 7: down, move, up
// GetBody tells the groups apart by comparing from the highest tag down, so a device kind's number
// must stay below PointerTags.
constexpr std::uint8_t PromptTags = 8;  // 8 no, 9 yes

// Seven bits a byte, the lowest first, the top bit set on every byte but the last: 300 becomes
// 0xAC 0x02, and anything below 128 takes one byte.
void PutNumber(Bytes& bytes, std::uint64_t value)
{
    while (value >= 0x80) {
        bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
}

// The offset must be at the first byte of a number PutNumber wrote; it is left just after the last
// one.
std::uint64_t GetNumber(Bytes const& bytes, std::size_t& offset)
{
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        std::uint8_t const byte = bytes[offset++];
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
}

// Must agree with PutNumber: 127 takes one byte, 128 two. PutReal picks the shorter form by it.
std::size_t NumberLength(std::uint64_t value)
{
    std::size_t length = 1;
    for (; value >= 0x80; value >>= 7) {
        ++length;
    }
    return length;
}

// A difference either way (wrapping), small in bytes when small either way.
std::uint64_t Signed(std::uint64_t difference)
{
    // The sign goes to the lowest bit, so that a small negative does not fill ten bytes: 3 becomes
    // 6, and -3 becomes 5.
    return (difference << 1) ^ (static_cast<std::int64_t>(difference) < 0 ? ~std::uint64_t{0} : 0);
}

// For an odd number the right side is all ones, which flips every bit: 5 gives 2, flipped to -3.
// For an even one it is 0.
std::uint64_t Unsigned(std::uint64_t coded) { return (coded >> 1) ^ (~(coded & 1) + 1); }

template <typename T>
void PutRaw(Bytes& bytes, T value)
{
    std::uint8_t raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}

template <typename T>
T GetRaw(Bytes const& bytes, std::size_t& offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    offset += sizeof value;
    return value;
}

// A real number as its shortest decimal digits and the power of ten that
// scales them, the power in the low bits: the number a script writes
// ("480", "37.5") takes a byte or three rather than eight.
constexpr int ExponentBits = 5;
// The range fills the five bits exactly: 32 powers, stored as 0 to 31. Powers has to reach 1e16
// for the lowest of them.
constexpr int MinExponent = -16;
constexpr int MaxExponent = 15;
constexpr double Powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7, 1e8,
                             1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

template <typename T>
T FromDecimal(std::uint64_t coded)
{
    int const exponent = static_cast<int>(coded & ((1u << ExponentBits) - 1)) + MinExponent;
    auto const digits = static_cast<double>(static_cast<std::int64_t>(Unsigned(coded >> ExponentBits)));
    double const scale = Powers[exponent < 0 ? -exponent : exponent];
    // A negative power divides, since a double holds 10 exactly but not 0.1: 375 with power -1 is
    // 375 / 10, 37.5.
    return static_cast<T>(exponent < 0 ? digits / scale : digits * scale);
}

// The value's decimal form, when it reads back as the very same value.
template <typename T>
bool DecimalOf(T value, std::uint64_t& coded)
{
    // Without a format or precision, to_chars gives the shortest text that reads back as the same
    // value, either plain or with an exponent.
    char text[64];
    auto const [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc()) {
        return false;
    }
    char const* at = text + (text[0] == '-' ? 1 : 0);
    std::int64_t digits = 0;
    int exponent = 0;
    int count = 0;
    bool point = false;
    for (; at < end && *at != 'e'; ++at) {
        if (*at == '.') {
            point = true;
            continue;
        }
        // Seventeen digits are as many as a double's shortest form needs, and they keep the
        // digits, doubled for the sign and shifted by ExponentBits, within 64 bits. Leading zeros
        // count too.
        if (*at < '0' || *at > '9' || ++count > 17) {
            return false; // not a number, or an infinity
        }
        digits = digits * 10 + (*at - '0');
        exponent -= point ? 1 : 0;
    }
    if (at < end) {
        int power = 0;
        // from_chars takes a minus sign but no plus, so the plus of "1e+20" is stepped over.
        char const* const from = at + 1 + (at + 1 < end && at[1] == '+' ? 1 : 0);
        auto const [stop, wrong] = std::from_chars(from, end, power);
        if (wrong != std::errc() || stop != end) {
            return false;
        }
        exponent += power;
    }
    // Trailing zeros move into the power: 480 becomes 48 with power 1, which takes two bytes in
    // PutReal rather than three. Zero is left out, as it would divide by ten without end but for
    // the limit on the power.
    while (digits != 0 && digits % 10 == 0 && exponent < MaxExponent) {
        digits /= 10;
        ++exponent;
    }
    if (exponent < MinExponent || exponent > MaxExponent) {
        return false;
    }
    std::uint64_t const signedDigits = Signed(static_cast<std::uint64_t>(text[0] == '-' ? -digits : digits));
    coded = (signedDigits << ExponentBits) | static_cast<std::uint64_t>(exponent - MinExponent);
    T const back = FromDecimal<T>(coded);
    return std::memcmp(&back, &value, sizeof value) == 0; // -0 and digits past a double's are not
}

// A real number in its decimal form (after its coded form plus one) where
// that is shorter, else as its bytes after a 0.
template <typename T>
void PutReal(Bytes& bytes, T value)
{
    std::uint64_t coded = 0;
    // The raw form takes one byte more than the value's size, so a decimal form of just that size
    // is still shorter. 37.5 is coded as 24015 and written as 24016, in three bytes.
    if (DecimalOf(value, coded) && NumberLength(coded + 1) <= sizeof value) {
        PutNumber(bytes, coded + 1);
        return;
    }
    bytes.push_back(0);
    PutRaw(bytes, value);
}

// T must be the type PutReal was given, as the raw form's length depends on it: float for an axis,
// double for a pointer.
template <typename T>
T GetReal(Bytes const& bytes, std::size_t& offset)
{
    std::uint64_t const coded = GetNumber(bytes, offset);
    return coded == 0 ? GetRaw<T>(bytes, offset) : FromDecimal<T>(coded - 1);
}

// A key event's joystick is not stored. PutBody and GetBody both ask here, or the code would be
// read from the wrong place.
bool IsKey(DeviceEvent const& device)
{
    return device.kind == DeviceEvent::Kind::KeyDown || device.kind == DeviceEvent::Kind::KeyUp;
}

// The event but its frame and line: its kind, then its values.
void PutBody(Bytes& bytes, ScriptEvent const& event)
{
    DeviceEvent const& device = event.device;
    switch (event.kind) {
    case ScriptEvent::Kind::Device:
        bytes.push_back(static_cast<std::uint8_t>(device.kind));
        if (!IsKey(device)) {
            PutNumber(bytes, device.joystick);
        }
        PutNumber(bytes, device.code);
        if (device.kind == DeviceEvent::Kind::AxisMoved) {
            PutReal(bytes, device.value);
        }
        break;
    case ScriptEvent::Kind::Pointer:
        // A type outside 0 to 2 is stored as the nearest one, so the tag cannot run into the
        // prompt tags.
        bytes.push_back(static_cast<std::uint8_t>(PointerTags + std::clamp(event.pointer, 0, 2)));
        PutReal(bytes, event.x);
        PutReal(bytes, event.y);
        break;
    case ScriptEvent::Kind::Prompt: bytes.push_back(PromptTags + (event.yes ? 1 : 0)); break;
    }
}

// Reads the values in the order PutBody wrote them; the frame and line come from the caller, which
// has read them already. Fields that the event's kind does not use keep their defaults.
ScriptEvent GetBody(Bytes const& bytes, std::size_t& offset, std::uint64_t frame, std::int64_t line)
{
    ScriptEvent event;
    event.frame = frame;
    event.line = static_cast<int>(line);
    std::uint8_t const tag = bytes[offset++];
    if (tag >= PromptTags) {
        event.kind = ScriptEvent::Kind::Prompt;
        event.yes = tag == PromptTags + 1;
    } else if (tag >= PointerTags) {
        event.kind = ScriptEvent::Kind::Pointer;
        event.pointer = tag - PointerTags;
        event.x = GetReal<double>(bytes, offset);
        event.y = GetReal<double>(bytes, offset);
    } else {
        DeviceEvent& device = event.device;
        device.kind = static_cast<DeviceEvent::Kind>(tag);
        if (!IsKey(device)) {
            device.joystick = static_cast<std::uint32_t>(GetNumber(bytes, offset));
        }
        device.code = static_cast<std::uint32_t>(GetNumber(bytes, offset));
        if (device.kind == DeviceEvent::Kind::AxisMoved) {
            device.value = GetReal<float>(bytes, offset);
        }
    }
    return event;
}

} // namespace

void PackedEvents::Append(ScriptEvent const& event)
{
    // At searches the blocks by their first frame, which works only while frames never go down.
    assert(m_Count == 0 || event.frame >= m_LastFrame);
    if (m_Count % BlockEvents == 0) {
        // Taken before the event is written: the offset where it will start, and the frame, line
        // and prompt count a reader needs to decode it. Its own frame is kept as well, so that At
        // can search without decoding.
        m_Blocks.push_back({m_Bytes.size(), m_LastFrame, m_LastLine, m_Prompts, event.frame});
    }
    PutNumber(m_Bytes, Signed(event.frame - m_LastFrame));
    // Lines can go back where events were sorted by frame, so this difference may be negative.
    PutNumber(m_Bytes, Signed(static_cast<std::uint64_t>(event.line - m_LastLine)));
    PutBody(m_Bytes, event);
    m_Prompts += event.kind == ScriptEvent::Kind::Prompt ? 1 : 0;
    m_LastFrame = event.frame;
    m_LastLine = event.line;
    ++m_Count;
}

// Adds the stored differences to the running frame and line, so events cannot be skipped without
// being read. The reader holds the address of its PackedEvents, which must stay in place.
ScriptEvent PackedEvents::Reader::Next()
{
    assert(!AtEnd());
    Bytes const& bytes = m_Events->m_Bytes;
    m_Frame += Unsigned(GetNumber(bytes, m_Offset));
    m_Line += static_cast<std::int64_t>(Unsigned(GetNumber(bytes, m_Offset)));
    ScriptEvent const event = GetBody(bytes, m_Offset, m_Frame, m_Line);
    ++m_Index;
    m_Prompts += event.kind == ScriptEvent::Kind::Prompt ? 1 : 0;
    return event;
}

std::uint64_t PackedEvents::Reader::NextFrame() const
{
    assert(!AtEnd());
    // The number is read through a copy of the offset, so the reader stays where it is.
    std::size_t offset = m_Offset;
    return m_Frame + Unsigned(GetNumber(m_Events->m_Bytes, offset));
}

// With no blocks the reader stays at index 0, which is also the end. The index follows from the
// block's number because every block but the last is full.
PackedEvents::Reader PackedEvents::ReaderAt(std::size_t block) const
{
    Reader reader;
    reader.m_Events = this;
    if (block < m_Blocks.size()) {
        Block const& at = m_Blocks[block];
        reader.m_Offset = at.offset;
        reader.m_Frame = at.frameBefore;
        reader.m_Line = at.lineBefore;
        reader.m_Index = block * BlockEvents;
        reader.m_Prompts = at.prompts;
    }
    return reader;
}

PackedEvents::Reader PackedEvents::Begin() const { return ReaderAt(0); }

PackedEvents::Reader PackedEvents::At(std::uint64_t frame) const
{
    // The last block that starts before the frame holds its first event, or
    // the next block starts with it.
    auto const after = std::lower_bound(m_Blocks.begin(), m_Blocks.end(), frame,
                                        [](Block const& block, std::uint64_t f) { return block.firstFrame < f; });
    // One block back from the first that starts at or after the frame, since the frame's events
    // may begin at the end of the block before. With first frames 0, 10, 10, 20, a search for 10
    // reads from block 0.
    Reader reader = ReaderAt(after == m_Blocks.begin() ? 0 : static_cast<std::size_t>(after - m_Blocks.begin()) - 1);
    while (!reader.AtEnd() && reader.NextFrame() < frame) {
        reader.Next();
    }
    return reader;
}

PackedEvents::Reader PackedEvents::AtPrompt(std::size_t n) const
{
    // The last block with at most n prompts before it holds the n-th.
    auto const after = std::upper_bound(m_Blocks.begin(), m_Blocks.end(), n,
                                        [](std::size_t count, Block const& block) { return count < block.prompts; });
    // With 0, 1, 1, 3 prompts before the blocks, prompt 1 is looked for in block 2, the last with
    // no more than 1 before it.
    Reader reader = ReaderAt(after == m_Blocks.begin() ? 0 : static_cast<std::size_t>(after - m_Blocks.begin()) - 1);
    while (!reader.AtEnd()) {
        // Next moves past the event it returns, so the place is copied first, to be handed back
        // when that event is the prompt sought.
        Reader const here = reader;
        if (reader.Next().kind == ScriptEvent::Kind::Prompt && here.m_Prompts == n) {
            return here;
        }
    }
    return reader;
}

// The reader must be one of this object's. Its frame and line are those of the last event kept, so
// the next Append writes its differences from the right place.
void PackedEvents::Cut(Reader const& at)
{
    m_Bytes.resize(at.m_Offset);
    // Rounded up: 65 events keep two blocks, but 64 keep one, as the next Append then adds the
    // second itself.
    m_Blocks.resize((at.m_Index + BlockEvents - 1) / BlockEvents);
    m_Count = at.m_Index;
    m_Prompts = at.m_Prompts;
    m_LastFrame = at.m_Frame;
    m_LastLine = at.m_Line;
}

void PackedEvents::Sorter::Add(ScriptEvent const& event)
{
    m_InFrameOrder = m_InFrameOrder && (m_Count == 0 || event.frame >= m_LastFrame);
    // The frame comes first in the record, so that Sorted can compare two records by reading one
    // number of each.
    PutNumber(m_Bytes, event.frame);
    PutNumber(m_Bytes, Signed(static_cast<std::uint64_t>(static_cast<std::int64_t>(event.line))));
    PutBody(m_Bytes, event);
    m_LastFrame = event.frame;
    ++m_Count;
}

PackedEvents PackedEvents::Sorter::Sorted()
{
    // Where each event starts; in frame order, then in the order given.
    if (m_Bytes.size() > UINT32_MAX) {
        // Places are kept as 32-bit offsets to save memory. This is thrown before anything
        // changes, so the sorter still has its events.
        throw std::length_error("too many script events to sort");
    }
    std::vector<std::uint32_t> places;
    places.reserve(m_Count);
    for (std::size_t offset = 0; offset < m_Bytes.size();) {
        places.push_back(static_cast<std::uint32_t>(offset));
        GetNumber(m_Bytes, offset);
        GetNumber(m_Bytes, offset);
        // Decoded only to find where the next record starts, so the frame and line given do not
        // matter.
        GetBody(m_Bytes, offset, 0, 0);
    }
    if (!m_InFrameOrder) {
        auto const frameAt = [this](std::size_t offset) { return GetNumber(m_Bytes, offset); };
        std::sort(places.begin(), places.end(), [&frameAt](std::uint32_t a, std::uint32_t b) {
            std::uint64_t const frameA = frameAt(a);
            std::uint64_t const frameB = frameAt(b);
            // std::sort may reorder equals, so events of one frame are compared by their place,
            // which is the order they were added in.
            return frameA != frameB ? frameA < frameB : a < b;
        });
    }
    // Packed at their size from the first: grown by doubling, a script at
    // the read cap would hold half as much again for a moment.
    auto const each = [this, &places](auto const& take) {
        for (std::uint32_t const place : places) {
            std::size_t offset = place;
            std::uint64_t const frame = GetNumber(m_Bytes, offset);
            auto const line = static_cast<std::int64_t>(Unsigned(GetNumber(m_Bytes, offset)));
            std::size_t const body = offset;
            take(GetBody(m_Bytes, offset, frame, line), offset - body);
        }
    };
    std::size_t bytes = 0;
    // Frame and line start at 0, as in a new PackedEvents, so the differences measured below are
    // those Append will write.
    std::uint64_t frame = 0;
    std::int64_t line = 0;
    each([&](ScriptEvent const& event, std::size_t bodyBytes) {
        bytes += NumberLength(Signed(event.frame - frame)) +
                 NumberLength(Signed(static_cast<std::uint64_t>(event.line - line))) + bodyBytes;
        frame = event.frame;
        line = event.line;
    });
    PackedEvents sorted;
    sorted.m_Bytes.reserve(bytes);
    sorted.m_Blocks.reserve((m_Count + BlockEvents - 1) / BlockEvents);
    // The second pass decodes each record again from the sorter's bytes, which therefore must not
    // be cleared before it ends.
    each([&sorted](ScriptEvent const& event, std::size_t) { sorted.Append(event); });
    *this = Sorter();
    return sorted;
}

} // namespace App
