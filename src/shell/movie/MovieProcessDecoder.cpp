#include "shell/movie/MovieProcessDecoder.h"

#include "shell/movie/MovieStartConfinement.h"
#include "shell/signals/QuitSignal.h"
#include "util/EscapedText.h"
#include "util/Exceptions.h"
#include "util/RegularFile.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>

namespace App {

namespace {

using namespace MovieMessages;

// The highest sound rate taken from the program: no sound the decoder plays
// comes near it.
constexpr std::uint32_t MaxSampleRate = 192000;

int OpenMovie(std::string const& path)
{
    int fd = -1;
    try {
        fd = ZUtil::OpenRegularFile(path);
    } catch (std::exception const& error) {
        throw MovieError(ZUtil::MessageOf(error));
    }
    if (fd < 0) {
        throw MovieError(ZUtil::ShortenedPath(path) + " cannot be opened: " + std::strerror(errno));
    }
    return fd;
}

// The largest picture side asked for: the framebuffer's, at most the cap.
int Bound(int side) { return side > 0 ? std::min(side, MaxPictureSide) : MaxPictureSide; }

MovieDecoderOptions Bounded(MovieDecoderOptions options)
{
    options.maxWidth = Bound(options.maxWidth);
    options.maxHeight = Bound(options.maxHeight);
    return options;
}

// What the program says, outside text, cut short.
std::string Outside(std::string const& text) { return ZUtil::Shortened(text, MaxTextBytes); }

// The call the program's last word says its confinement refused: its name
// (u8 1), or empty for a call of another architecture or ABI (u8 0);
// nothing when the word does not parse.
std::optional<std::string> RefusedCall(PayloadReader& reader)
{
    std::uint8_t named = 0;
    std::string call;
    if (!reader.U8(named) || !reader.Text(call) || named > 1 || (named == 1) != IsCallName(call)) {
        return std::nullopt;
    }
    return call;
}

// The refused call the program names. Its death by SIGSYS, which it cannot
// send itself, with its handler's word naming a call (its handler names the
// sender of a SIGSYS another process sent instead) is taken for a refused
// call's end; which call is only ever the program's own: a program taken
// over can say any name last and still die so (its refused-call signal
// blocked, a call its handler has no name for, its handler's words
// rewritten in its memory).
std::string RefusedCallLine(std::string const& call, bool died)
{
    if (died) {
        return std::string("its decoder died at a system call its confinement refuses; its decoder says it was ") +
               (call.empty() ? "one of another architecture" : call);
    }
    return call.empty() ? "its decoder says it made a system call of another architecture, which its confinement "
                          "refuses"
                        : "its decoder says it made a system call its confinement refuses: " + call;
}

// Who the program says sent it a SIGSYS its confinement did not raise.
std::optional<std::string> SignalSenderWords(PayloadReader& reader)
{
    std::uint32_t sender = 0;
    if (!reader.U32(sender) || !reader.AtEnd()) {
        return std::nullopt;
    }
    return "its decoder says " +
           (sender > 0 ? "process " + std::to_string(sender) : std::string("a process it cannot name")) +
           " sent it SIGSYS";
}

bool IsLastWord(Kind kind) { return kind == Kind::CallRefused || kind == Kind::SignalFromOutside; }

} // namespace

std::unique_ptr<IMovieDecoder> OpenMovieDecoder(std::string const& path, MovieDecoderOptions const& options)
{
    return std::make_unique<MovieProcessDecoder>(MovieProgram(), path, options);
}

MovieProcessDecoder::MovieProcessDecoder(std::string const& program, std::string const& path,
                                         MovieDecoderOptions const& options)
    : m_Path(path)
    , m_Named(ZUtil::ShortenedPath(path))
    , m_Options(Bounded(options))
    , m_Child(program, path, OpenMovie(path), m_Options.maxWidth, m_Options.maxHeight)
{
    // One bound for the open, from the start: the decoder's confinement is
    // part of it.
    StartBound(OpenBound);
    if (m_Options.waits) {
        Pump(Clock::time_point::max());
        ThrowIfNotPlayed();
    }
}

bool MovieProcessDecoder::AdvanceTo(double seconds)
{
    m_Changed = false;
    Clock::time_point const until = m_Options.waits ? Clock::time_point::max() : Clock::now() + WindowWait;
    if (Opening()) {
        Pump(until);
        ThrowIfNotPlayed();
        if (m_Stage != Stage::Playing) {
            return false; // still opening: black meanwhile
        }
        // The movie's clock starts once it is open.
        m_Start = m_Options.waits ? 0.0 : seconds;
    }
    if (m_Asked) {
        Pump(until); // the answer to the last call's request
    }
    if (m_Stage == Stage::Playing && !m_Asked) {
        Ask(seconds - m_Start);
        Pump(until);
    }
    return m_Changed;
}

void MovieProcessDecoder::Ask(double seconds)
{
    m_Asked = true;
    m_AskedSeconds = seconds;
    StartBound(AnswerBound);
    m_NoticesInAnswer = 0;
    // A program that no longer reads is found out by its answer not coming.
    m_Child.Send(Frame(Kind::Advance, PayloadWriter().F64(seconds).Bytes()));
}

void MovieProcessDecoder::Pump(Clock::time_point until)
{
    // A quit ends the wait, answered or not: the run is ending, and the
    // movie with it.
    while (Awaiting() && !IsQuitSignalled()) {
        // Waiting, the decoder is looked at before its answer is read: the
        // span up to an answer that is there is not the decoder's idleness.
        std::optional<MovieActivity> const look =
            m_Options.waits ? std::optional<MovieActivity>(m_Child.ReadActivity()) : std::nullopt;
        // Woken at least every few milliseconds to look at the bounds and
        // the quit.
        m_Child.ReadInto(m_Replies, std::min(until, Clock::now() + std::chrono::milliseconds(10)));
        m_Running.Add(Clock::now());
        TakeReplies();
        if (!Awaiting()) {
            break;
        }
        CheckBounds(look);
        if (Clock::now() >= until) {
            break;
        }
    }
    WatchMemory();
}

void MovieProcessDecoder::TakeReplies()
{
    while (m_Stage != Stage::Stopped) {
        std::optional<Message> const message = m_Replies.Next();
        if (!message) {
            break;
        }
        if (!Take(*message)) {
            Stop("its decoder sent a message that does not parse or is out of place");
        }
    }
    if (m_Replies.IsBroken()) {
        Stop("its decoder sent a message that does not parse or is out of place");
    }
}

void MovieProcessDecoder::WatchMemory()
{
#ifdef RUX_SANITIZED
    // The decoder cannot limit itself under the sanitizers, whose shadow
    // memory no limit allows: its resident size is watched instead.
    if (m_Stage != Stage::Stopped && m_Child.ResidentBytes() > DecoderMemoryBytes) {
        Stop("its decoder took more than " + std::to_string(DecoderMemoryBytes >> 20) + " MB of memory");
    }
#endif
}

void MovieProcessDecoder::CheckBounds(std::optional<MovieActivity> const& look)
{
    if (m_Child.HasEnded()) {
        // Its last words, written just before it ended, may still wait in
        // the pipe: they say more than how it ended, and whether it had
        // spoken before.
        m_Child.ReadInto(m_Replies, Clock::now());
        TakeReplies();
        StopAtEnd(m_Child.HowItEnded());
        return;
    }
    WatchMemory();
    if (look) {
        m_Idle.Add(*look);
    }
    if (std::string why; Awaiting() && IsOverdue(look, why)) {
        Stop(why);
    }
}

void MovieProcessDecoder::StartBound(std::chrono::seconds bound)
{
    m_Bound = bound;
    if (m_Options.waits) {
        MovieActivity const look = m_Child.ReadActivity();
        m_WorkAtStart = look.work;
        m_Idle.Begin(look);
    }
    m_Running.Begin(Clock::now());
}

bool MovieProcessDecoder::IsOverdue(std::optional<MovieActivity> const& look, std::string& why) const
{
    if (look && m_Idle.Total() >= IdleBound) {
        why = "its decoder waited " + std::to_string(IdleBound.count()) + " s without working";
        return true;
    }
    std::string const bound = std::to_string(m_Bound.count()) + " s";
    why = Opening() ? "its decoder took more than " + bound + " to open it"
                    : "its decoder gave no picture within " + bound;
    return look ? look->work - m_WorkAtStart >= m_Bound : m_Running.Total() >= m_Bound;
}

bool MovieProcessDecoder::Take(Message const& message)
{
    if ((m_RefusedCall || m_SignalSender) && !IsLastWord(message.kind)) {
        return false; // nothing comes after its last word
    }
    PayloadReader reader(message.payload);
    bool const opening = m_Stage == Stage::Opening;
    bool const answering = m_Stage == Stage::Playing && m_Asked;
    switch (message.kind) {
    case Kind::Confined:
        return m_Stage == Stage::Confining && reader.AtEnd() && TakeConfined();
    case Kind::Opened:
        return opening && TakeOpened(reader);
    case Kind::Refused: {
        std::string text;
        if (!Opening() || !reader.Text(text)) {
            return false;
        }
        // In place of its word that it is confined, why it cannot be: its
        // own word, never the game's finding, as the game checked nothing.
        m_Refusal = m_Stage == Stage::Confining ? m_Named + ": its decoder says it cannot be confined: " + Outside(text)
                                                : m_Named + ": " + DecoderSays(text);
        m_Stage = Stage::Stopped;
        m_Child.Kill();
        return true;
    }
    case Kind::Picture:
        return answering && TakePicture(reader);
    case Kind::Sound:
        return answering && TakeSoundSamples(reader);
    case Kind::Notice:
        return (opening || answering) && TakeNotice(reader);
    case Kind::Answered: {
        std::uint8_t ended = 0;
        if (!answering || !reader.U8(ended) || !reader.AtEnd() || ended > 1) {
            return false;
        }
        m_Ended = ended == 1;
        m_Asked = false;
        return true;
    }
    case Kind::CallRefused:
        // Its word until it dies of it: it ends by itself.
        if (std::optional<std::string> call = RefusedCall(reader)) {
            m_RefusedCall = std::move(call);
            m_SignalSender.reset();
            return true;
        }
        return false;
    case Kind::SignalFromOutside:
        if (std::optional<std::string> sender = SignalSenderWords(reader)) {
            m_SignalSender = std::move(sender);
            m_RefusedCall.reset();
            return true;
        }
        return false;
    case Kind::Failed: {
        std::string text;
        if (!reader.Text(text)) {
            return false;
        }
        // Its own words, whatever they hold: never in the game's form.
        Stop(DecoderSays(text));
        return true;
    }
    default:
        return false;
    }
}

bool MovieProcessDecoder::TakeConfined()
{
    // Checked from outside before the movie's name reaches it: a program in
    // its place that does not confine itself (a stale build) plays nothing.
    if (std::string const why = WhyNotConfined(m_Child.ProcFolder()); !why.empty()) {
        Stop(why);
        return true;
    }
    m_Stage = Stage::Opening;
    // A program that cannot read it is found out by its answer not coming.
    m_Child.Send(Frame(Kind::Open, PayloadWriter()
                                       .U32(static_cast<std::uint32_t>(m_Options.maxWidth))
                                       .U32(static_cast<std::uint32_t>(m_Options.maxHeight))
                                       .Text(m_Path)
                                       .Bytes()));
    return true;
}

bool MovieProcessDecoder::TakeOpened(PayloadReader& reader)
{
    std::uint8_t sound = 0;
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    if (!reader.U8(sound) || !reader.U32(rate) || !reader.U32(channels) || !reader.AtEnd() || sound > 1) {
        return false;
    }
    if (sound == 1 ? (rate < 1 || rate > MaxSampleRate || channels < 1 || channels > 2)
                   : (rate != 0 || channels != 0)) {
        return false;
    }
    m_SampleRate = static_cast<int>(rate);
    m_Channels = static_cast<int>(channels);
    m_Stage = Stage::Playing;
    return true;
}

bool MovieProcessDecoder::TakePicture(PayloadReader& reader)
{
    std::uint32_t slot = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!reader.U32(slot) || !reader.U32(width) || !reader.U32(height) || !reader.AtEnd() ||
        slot >= static_cast<std::uint32_t>(PictureSlots) || width < 1 || height < 1 ||
        width > static_cast<std::uint32_t>(m_Options.maxWidth) ||
        height > static_cast<std::uint32_t>(m_Options.maxHeight)) {
        return false;
    }
    m_Picture.width = static_cast<int>(width);
    m_Picture.height = static_cast<int>(height);
    m_Picture.rgba = {m_Child.Slot(static_cast<int>(slot)), SlotBytes(m_Picture.width, m_Picture.height)};
    m_Changed = true;
    return true;
}

bool MovieProcessDecoder::TakeSoundSamples(PayloadReader& reader)
{
    std::vector<std::int16_t> samples;
    if (m_Channels <= 0 || !reader.Samples(samples) || samples.size() % static_cast<std::size_t>(m_Channels) != 0) {
        return false;
    }
    // No more than the clock allows: the game holds about a second of sound.
    m_SoundReceived += static_cast<std::int64_t>(samples.size());
    if (m_SoundReceived > SoundFramesAllowed(m_AskedSeconds, m_SampleRate) * m_Channels) {
        return false;
    }
    m_Sound.insert(m_Sound.end(), samples.begin(), samples.end());
    return true;
}

bool MovieProcessDecoder::TakeNotice(PayloadReader& reader)
{
    std::string text;
    if (!reader.Text(text) || ++m_NoticesInAnswer > MaxNoticesPerAnswer) {
        return false;
    }
    if (m_NoticesTaken < NoticesPrinted) {
        m_Notices.push_back(m_Named + ": " + DecoderSays(text));
    } else if (m_NoticesTaken == NoticesPrinted) {
        m_Notices.push_back(m_Named + ": more notices of its decoder are left out (the first " +
                            std::to_string(NoticesPrinted) + " are printed)");
    }
    m_NoticesTaken = std::min(m_NoticesTaken + 1, NoticesPrinted + 1);
    return true;
}

void MovieProcessDecoder::StopAtEnd(std::string const& ended)
{
    // A refused call ended it only where it died of SIGSYS, which the
    // decoder cannot send itself: the filter does, or another process, of
    // which its handler says so instead. The call's name stays its word.
    if (m_RefusedCall && m_Child.EndingSignal() == SIGSYS) {
        std::string const died = RefusedCallLine(*std::exchange(m_RefusedCall, std::nullopt), true);
        Stop(died);
        return;
    }
    Stop(ended);
}

void MovieProcessDecoder::Stop(std::string const& why)
{
    if (m_Stage == Stage::Stopped) {
        return;
    }
    // Its word of a refused call that did not end it is its own, beside
    // what did; so is its word of who sent it SIGSYS.
    std::string line = m_RefusedCall ? RefusedCallLine(*m_RefusedCall, false) + "; it did not die of it: " + why : why;
    if (m_SignalSender) {
        line += "; " + *m_SignalSender;
    }
    if (Opening()) {
        m_Refusal = m_Named + ": " + line;
    } else {
        m_Notices.push_back(m_Named + " stopped: " + line);
    }
    m_Stage = Stage::Stopped;
    m_Asked = false;
    m_Child.Kill();
}

void MovieProcessDecoder::ThrowIfNotPlayed() const
{
    if (m_Stage == Stage::Stopped && !m_Refusal.empty()) {
        throw MovieError(m_Refusal);
    }
}

std::string MovieProcessDecoder::DecoderSays(std::string const& text) const
{
    // Its words name the movie first, as the line already does.
    std::string const named = m_Path + " ";
    if (text.rfind(named, 0) == 0 && text.size() > named.size()) {
        return "its decoder says it " + Outside(text.substr(named.size()));
    }
    return "its decoder says: " + Outside(text);
}

bool MovieProcessDecoder::HasEnded(double) const { return m_Stage == Stage::Stopped || m_Ended; }

std::vector<std::int16_t> MovieProcessDecoder::TakeSound(std::size_t maxSamples)
{
    std::size_t const count = std::min(maxSamples, m_Sound.size());
    std::vector<std::int16_t> taken(m_Sound.begin(), m_Sound.begin() + static_cast<std::ptrdiff_t>(count));
    m_Sound.erase(m_Sound.begin(), m_Sound.begin() + static_cast<std::ptrdiff_t>(count));
    return taken;
}

std::vector<std::string> MovieProcessDecoder::TakeNotices() { return std::exchange(m_Notices, {}); }

} // namespace App
