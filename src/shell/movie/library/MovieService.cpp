/*
 * Runs the decoder's side of the conversation: it maps the picture memory, confines the process,
 * says so, takes one Open request and then answers Advance requests until no more come. Requests
 * turns reads from the channel into whole messages, and Service holds the slots, the decoder and
 * the count of sound sent. Each answer is gathered in one string and written in one go. The
 * returned number tells an ordinary end from a stop and from a request that made no sense.
 */
#include "shell/movie/library/MovieService.h"

#include "shell/movie/library/MovieDecoder.h"
#include "shell/movie/library/MovieMessages.h"
#include "shell/movie/library/MoviePictureSlots.h"
#include "util/Exceptions.h"
#include "util/WholeWrite.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace App {

namespace {

using namespace MovieMessages;

constexpr int ServedAll = 0;
constexpr int Stopped = 1;
constexpr int BadRequest = 2;

// The game's requests, read as they come; none once it closes its end.
class Requests {
public:
    std::optional<Message> Next()
    {
        for (;;) {
            // Messages already gathered go first: one read can bring several, and reading again
            // could block while a whole request is waiting.
            if (std::optional<Message> message = m_Stream.Next()) {
                return message;
            }
            if (m_Stream.IsBroken()) {
                return std::nullopt;
            }
            char bytes[4096];
            ssize_t const count = ::read(RequestFd, bytes, sizeof bytes);
            // A signal interrupted the read before any byte came; the channel is still good.
            if (count < 0 && errno == EINTR) {
                continue;
            }
            // 0 means the game closed its end, a negative count that the read failed. A message
            // only partly received is dropped.
            if (count <= 0) {
                return std::nullopt;
            }
            m_Stream.Add(bytes, static_cast<std::size_t>(count));
        }
    }

private:
    MessageStream m_Stream;
};

class Service {
public:
    explicit Service(MovieConfine confine) : m_Confine(std::move(confine)) {}

    int Run()
    {
        // Confined before it reads a request, so that no byte the game sends
        // (the movie's name first) reaches a decoder that is not: the whole
        // picture memory is mapped first, as nothing shared is mapped after.
        // A refusal here names no movie: the game, which knows it, does.
        try {
            m_Slots = std::make_unique<MoviePictureSlots>(PictureMemoryFd);
        } catch (std::exception const& error) {
            Say(Kind::Refused, ZUtil::MessageOf(error));
            return Stopped;
        }
        // An empty string means that the confinement is in place; otherwise it holds the reason.
        if (std::string const why = m_Confine(); !why.empty()) {
            Say(Kind::Refused, why);
            return Stopped;
        }
        if (!ZUtil::WriteWholeTo(ReplyFd, Frame(Kind::Confined))) {
            return Stopped;
        }
        std::optional<Message> const open = m_Requests.Next();
        std::uint32_t maxWidth = 0;
        std::uint32_t maxHeight = 0;
        std::string name;
        // Nothing but Open may come first. A bad request gets no answer, only the returned number.
        if (!open || open->kind != Kind::Open) {
            return BadRequest;
        }
        PayloadReader request(open->payload);
        // The fields are read in the order Kind::Open lists them. Text takes all that is left, so
        // no AtEnd check is needed. The bounds must hold before LayOut multiplies the sides and
        // before pictures are fitted, which needs limits of at least 1.
        if (!request.U32(maxWidth) || !request.U32(maxHeight) || !request.Text(name) || maxWidth < 1 ||
            maxHeight < 1 || maxWidth > MaxPictureSide || maxHeight > MaxPictureSide) {
            return BadRequest;
        }
        try {
            m_Slots->LayOut(static_cast<int>(maxWidth), static_cast<int>(maxHeight));
            m_Decoder = std::make_unique<MovieDecoder>(name, MovieFileFd, static_cast<int>(maxWidth),
                                                       static_cast<int>(maxHeight));
        } catch (MovieError const& error) {
            // A refused movie is an ordinary end once the game has been told why; only when the
            // reason cannot be written does it count as a stop.
            return Say(Kind::Refused, ZUtil::MessageOf(error)) ? ServedAll : Stopped;
        } catch (std::bad_alloc const&) {
            Say(Kind::Refused, name + " cannot be played: its decoder ran out of memory");
            return Stopped;
        } catch (std::exception const& error) {
            // The movie's name is put in front here because errors of other types, such as
            // LayOut's, do not carry it.
            Say(Kind::Refused, name + " cannot be played: " + ZUtil::MessageOf(error));
            return Stopped;
        }
        if (!SayOpened()) {
            return Stopped;
        }
        for (;;) {
            std::optional<Message> const advance = m_Requests.Next();
            if (!advance) {
                return ServedAll;
            }
            double seconds = 0.0;
            PayloadReader reader(advance->payload);
            // The payload must be exactly one double. Infinity and NaN are turned away before they
            // reach the decoder's clock or the sound count.
            if (advance->kind != Kind::Advance || !reader.F64(seconds) || !reader.AtEnd() || !std::isfinite(seconds)) {
                return BadRequest;
            }
            try {
                // If decoding throws, the partly gathered answer is lost with its string, so
                // Failed never follows half an answer.
                if (!Answer(seconds)) {
                    return Stopped;
                }
            } catch (std::bad_alloc const&) {
                Say(Kind::Failed, "out of memory");
                return Stopped;
            } catch (std::exception const& error) {
                Say(Kind::Failed, ZUtil::MessageOf(error));
                return Stopped;
            }
        }
    }

private:
    bool Say(Kind kind, std::string const& text)
    {
        return ZUtil::WriteWholeTo(ReplyFd, Frame(kind, PayloadWriter().Text(text).Bytes()));
    }

    void AddNotices(std::string& out)
    {
        int count = 0;
        for (std::string const& notice : m_Decoder->TakeNotices()) {
            // Notices past the cap are skipped, not held over here for the next answer.
            if (count++ < MaxNoticesPerAnswer) {
                out += Frame(Kind::Notice, PayloadWriter().Text(notice).Bytes());
            }
        }
    }

    bool SayOpened()
    {
        std::string out;
        // Notices go first because Opened completes the answer to Open.
        AddNotices(out);
        bool const sound = m_Decoder->HasSound();
        out += Frame(Kind::Opened, PayloadWriter()
                                       .U8(sound ? 1 : 0)
                                       .U32(static_cast<std::uint32_t>(sound ? m_Decoder->GetSampleRate() : 0))
                                       .U32(static_cast<std::uint32_t>(sound ? m_Decoder->GetChannels() : 0))
                                       .Bytes());
        // 0 channels marks a movie without sound; AddSound returns early on it, before it would
        // divide by the count.
        m_Channels = sound ? m_Decoder->GetChannels() : 0;
        m_SampleRate = sound ? m_Decoder->GetSampleRate() : 0;
        return ZUtil::WriteWholeTo(ReplyFd, out);
    }

    bool Answer(double seconds)
    {
        std::string out;
        if (m_Decoder->AdvanceTo(seconds)) {
            // The pixels are in the shared memory before the message naming their slot is written,
            // so the game never hears of a slot that is not filled yet. A picture that does not
            // fit is left out, and the rest of the answer still goes.
            MoviePictureSlots::Placed const placed = m_Slots->Put(m_Decoder->GetPicture());
            if (placed.slot >= 0) {
                out += Frame(Kind::Picture, PayloadWriter()
                                                .U32(static_cast<std::uint32_t>(placed.slot))
                                                .U32(static_cast<std::uint32_t>(placed.size.width))
                                                .U32(static_cast<std::uint32_t>(placed.size.height))
                                                .Bytes());
            }
        }
        AddSound(seconds, out);
        AddNotices(out);
        // Answered closes the answer, so it must stay last.
        out += Frame(Kind::Answered, PayloadWriter().U8(m_Decoder->HasEnded(seconds) ? 1 : 0).Bytes());
        return ZUtil::WriteWholeTo(ReplyFd, out);
    }

    // The sound decoded, as far as the game takes it ahead of the clock.
    void AddSound(double seconds, std::string& out)
    {
        if (m_Channels <= 0) {
            return;
        }
        auto const channels = static_cast<std::size_t>(m_Channels);
        // A total since the movie's start, in samples, not an amount per answer. With 48000 Hz
        // stereo, time 0 allows 48001 frames or 96002 samples; at 0.5 seconds the total is 144002,
        // so at most 48000 more are sent.
        auto const allowed = static_cast<std::size_t>(SoundFramesAllowed(seconds, m_SampleRate)) * channels;
        while (m_SoundSent < allowed) {
            // Rounds the largest message down to whole frames, so that no frame is split by the
            // cap: with 6 channels, 65536 becomes 65532.
            std::size_t const most = std::min(allowed - m_SoundSent, MaxSoundSamples - MaxSoundSamples % channels);
            std::vector<std::int16_t> const samples = m_Decoder->TakeSound(most);
            // Nothing more is decoded yet. Only samples really taken are counted, so the unused
            // allowance carries over to the next request.
            if (samples.empty()) {
                break;
            }
            out += Frame(Kind::Sound, PayloadWriter().Samples(samples).Bytes());
            m_SoundSent += samples.size();
        }
    }

    MovieConfine m_Confine;
    Requests m_Requests;
    std::unique_ptr<MoviePictureSlots> m_Slots;
    std::unique_ptr<MovieDecoder> m_Decoder;
    int m_SampleRate = 0;
    int m_Channels = 0;
    // Counts single samples over all channels, not frames, and is never reset.
    std::size_t m_SoundSent = 0;
};

} // namespace

// The Service lives only for this call, so the decoder and the mapped memory are gone by the time
// the caller has the result.
int ServeMovie(MovieConfine const& confine) { return Service(confine).Run(); }

} // namespace App
