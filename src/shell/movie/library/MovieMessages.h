#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the game and the movie decoder program (rux-movie) say to each other.
// The game asks over one channel, the decoder answers over another; each
// message is framed as its length (4 bytes, little-endian, counting the kind
// and the payload), its kind (1 byte) and its payload. Pictures do not cross
// here: the decoder puts them in memory the game made and shares.
namespace App::MovieMessages {

// The descriptors rux-movie finds open when it starts, besides standard
// input, output and error: the movie file, opened by the game; the game's
// requests (read); the answers (written); the shared picture memory.
constexpr int MovieFileFd = 3;
constexpr int RequestFd = 4;
constexpr int ReplyFd = 5;
constexpr int PictureMemoryFd = 6;

// The shared memory holds this many pictures of at most the size asked at
// open, RGBA, the top row first, rows tightly packed: the decoder writes its
// next picture into the slot the game is not showing.
constexpr int PictureSlots = 2;
constexpr std::size_t SlotBytes(int maxWidth, int maxHeight)
{
    return static_cast<std::size_t>(maxWidth) * static_cast<std::size_t>(maxHeight) * 4;
}

// The most memory the decoder may map past what it has mapped when it
// confines itself (its program, libraries and the picture memory): it sets
// this limit on its address space before it reads the movie (a sanitizer
// build, whose shadow memory no such limit allows, is watched by the game
// instead and ended past it).
constexpr std::size_t DecoderMemoryBytes = std::size_t{256} << 20;

// No message is longer, kind included; a sound message holds at most
// MaxSoundSamples, a text at most MaxTextBytes.
constexpr std::uint32_t MaxMessageBytes = 1u << 20;
constexpr std::size_t MaxSoundSamples = 1u << 16;
constexpr std::size_t MaxTextBytes = 4096;
// Notices in one answer, at most.
constexpr int MaxNoticesPerAnswer = 16;

// Sound crosses no further ahead of the clock than this: the game holds
// about a second of it, whatever the movie's tables say.
constexpr double SoundAhead = 1.0;
// How many sound frames (a sample per channel) may have crossed in all once
// the game has asked for `seconds`.
std::int64_t SoundFramesAllowed(double seconds, int sampleRate);

enum class Kind : std::uint8_t {
    // The decoder's first word, before it reads a request: it has confined
    // itself. The game checks that from outside before it asks for the movie.
    Confined = 17, // nothing
    // The game's requests.
    Open = 1,    // u32 largest width, u32 largest height, text: the movie's name in messages
    Advance = 2, // f64 seconds: the decoder's AdvanceTo, then HasEnded, at that time
    // The decoder's answers to Open: one of these, with Notices before.
    Opened = 10,  // u8 1 with sound, u32 sample rate, u32 channels
    Refused = 11, // text: why the movie is not played (it names the movie);
                  // in place of Confined, why it cannot be confined (it names none)
    // The decoder's answer to Advance: any of Picture, Sound and Notice, then Answered.
    Picture = 12,  // u32 slot, u32 width, u32 height: a new picture in that slot
    Sound = 13,    // i16 interleaved samples
    Notice = 14,   // text: what the movie gave up on (it names the movie)
    Answered = 15, // u8 1 once the movie has ended by the time asked
    // The decoder's last word when it cannot go on.
    Failed = 16, // text: why
    // Its last word when its confinement refused a call, then it ends: u8 1
    // for a call of its own architecture and ABI (text: the call's name,
    // letters, digits and '_'), 0 for another's (no text). Nothing but
    // another last word may follow it; the game takes it for the call that
    // ended the decoder only once the decoder has died of SIGSYS.
    CallRefused = 18,
    // Its last word when a SIGSYS its confinement did not raise reaches it,
    // sent by another process, then it ends of it: u32 the sender's process
    // id as the decoder sees it (0 where the system names none). Nothing
    // but another last word may follow it.
    SignalFromOutside = 19,
};

// A call's name in CallRefused: at most MaxCallNameBytes of a-z, 0-9 and '_'.
constexpr std::size_t MaxCallNameBytes = 40;
bool IsCallName(std::string_view name);

struct Message {
    Kind kind = Kind::Failed;
    std::string payload;
};

// Builds a payload field by field, little-endian.
class PayloadWriter {
public:
    PayloadWriter& U8(std::uint8_t value);
    PayloadWriter& U32(std::uint32_t value);
    PayloadWriter& F64(double value);
    // The rest of the payload: cut to MaxTextBytes.
    PayloadWriter& Text(std::string_view text);
    PayloadWriter& Samples(std::span<std::int16_t const> samples);

    std::string const& Bytes() const { return m_Bytes; }

private:
    std::string m_Bytes;
};

// Reads a payload field by field: a read past its end fails, and so does
// AtEnd while bytes are left, so a payload of the wrong length never parses.
class PayloadReader {
public:
    explicit PayloadReader(std::string_view payload) : m_Rest(payload) {}

    bool U8(std::uint8_t& value);
    bool U32(std::uint32_t& value);
    bool F64(double& value);
    // The rest of the payload, at most MaxTextBytes.
    bool Text(std::string& text);
    // The rest of the payload, whole samples, at most MaxSoundSamples.
    bool Samples(std::vector<std::int16_t>& samples);
    bool AtEnd() const { return m_Rest.empty(); }

private:
    bool Take(std::size_t count, std::string_view& bytes);
    // The next `count` bytes as a little-endian number.
    bool Bits(std::size_t count, std::uint64_t& bits);

    std::string_view m_Rest;
};

// The message framed, ready to write.
std::string Frame(Kind kind, std::string_view payload = {});

// Splits a stream of bytes into messages. A length of 0 or past
// MaxMessageBytes breaks the stream: nothing after it is trusted.
class MessageStream {
public:
    void Add(char const* bytes, std::size_t count);
    // The next whole message, if one has arrived.
    std::optional<Message> Next();
    bool IsBroken() const { return m_Broken; }
    // Bytes of a message not yet whole.
    bool HasPart() const { return m_Read < m_Bytes.size(); }

private:
    std::string m_Bytes;
    std::size_t m_Read = 0;
    bool m_Broken = false;
};

} // namespace App::MovieMessages
