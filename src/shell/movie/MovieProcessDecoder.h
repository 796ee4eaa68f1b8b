#pragma once

#include "shell/movie/MovieChild.h"
#include "shell/movie/library/MovieDecoding.h"
#include "shell/movie/library/MovieMessages.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace App {

// A movie decoded by the program rux-movie, seen from the game: once the
// program says it is confined, and its /proc status agrees, it is sent the
// movie; then each call asks it to advance to the time given and takes its
// answer (the picture in the shared memory, the sound, the notices).
// Everything the program sends is read as outside input: a message that
// does not parse, or one out of place, ends the movie. So do the system's
// bounds, whatever the movie says: an open (its confinement included) that
// takes over OpenBound, an answer not there AnswerBound after it was asked
// for, the program's death, and (in a sanitizer build, where the program
// cannot limit itself) its memory past its limit. Each ending is said in
// one line naming the movie: before the movie is open by a MovieError,
// after it by a notice "PATH stopped: why"; that its confinement refused a
// call is said only when the program died of SIGSYS, which it cannot send
// itself, having named a call. The program's own words (the call it names,
// who it says sent it SIGSYS, why it cannot be confined, why it failed, its
// notices) are passed on as its own ("PATH: its decoder says ..."): of its
// notices at most NoticesPrinted, then one line saying that the rest are
// left out.
// In a window the two times are the player's, on the steady clock, less
// the time the game itself did not run (GameRunningTime: stopped, say, by
// Ctrl-Z or a debugger), which is not the decoder's. A call that waits (a
// headless run's) counts them in the decoder's own processor time instead,
// so a busy machine cannot end a movie early and the run's frames stay the
// same on every run; and a decoder that spends IdleBound of the movie's
// waits neither working nor waiting for a processor (asleep, stopped,
// blocked) ends it, so that no decoder stretches a run by idling a little
// before each answer. A quit signal ends every wait within milliseconds:
// the call returns with what has come (a movie still opening shows black),
// and the run ends.
class MovieProcessDecoder final : public IMovieDecoder {
public:
    static constexpr std::chrono::seconds OpenBound{5};
    static constexpr std::chrono::seconds AnswerBound{1};
    // A real decoder idles only while it reads its file: from the page
    // cache not at all, from a cold disk some milliseconds a read, a second
    // or two over a movie of a hundred megabytes. Ten seconds leave a wide
    // margin, and keep what a sleeping decoder adds to a run that small.
    static constexpr std::chrono::seconds IdleBound{10};
    // The program's notices passed on per movie: a damaged movie gives up on
    // its sound, its pictures and its length once each.
    static constexpr int NoticesPrinted = 8;
    // The longest a call waits when the options say not to wait.
    static constexpr std::chrono::milliseconds WindowWait{3};

    // Starts `program` on the movie at path (opened here; a file that is not
    // a regular file is refused by name unopened); waiting, until it is open.
    // Throws MovieError when the movie cannot be played.
    MovieProcessDecoder(std::string const& program, std::string const& path, MovieDecoderOptions const& options);

    bool AdvanceTo(double seconds) override;
    MoviePicture const& GetPicture() const override { return m_Picture; }
    // What the last answer said of the time last asked for (in a window, a
    // call or so behind the clock), or that the movie stopped.
    bool HasEnded(double seconds) const override;
    bool HasSound() const override { return m_Channels > 0; }
    int GetSampleRate() const override { return m_SampleRate; }
    int GetChannels() const override { return m_Channels; }
    std::vector<std::int16_t> TakeSound(std::size_t maxSamples) override;
    std::vector<std::string> TakeNotices() override;

    // The program's process id while it runs.
    int ProgramId() const { return m_Child.Pid(); }

private:
    using Clock = std::chrono::steady_clock;
    // Confining: started, not yet confined; Opening: sent the movie.
    enum class Stage { Confining, Opening, Playing, Stopped };

    // Asks for the movie at `seconds` on its own clock.
    void Ask(double seconds);
    // Takes what the program has sent until nothing is awaited any more (the
    // open's answer, or the last request's), the movie stops, or `until`.
    void Pump(Clock::time_point until);
    // Takes the messages read so far, until the movie stops.
    void TakeReplies();
    // Whether the message is one that may come now, and what it says is sound.
    bool Take(MovieMessages::Message const& message);
    bool TakeConfined();
    bool TakeOpened(MovieMessages::PayloadReader& reader);
    bool TakePicture(MovieMessages::PayloadReader& reader);
    bool TakeSoundSamples(MovieMessages::PayloadReader& reader);
    bool TakeNotice(MovieMessages::PayloadReader& reader);
    // Ends the movie if one of the bounds says so; `look` is the decoder's
    // activity when waiting.
    void CheckBounds(std::optional<MovieActivity> const& look);
    // Whether the time bound of what is awaited (the open's or an answer's),
    // or the movie's idle bound, has passed; `why` says which.
    bool IsOverdue(std::optional<MovieActivity> const& look, std::string& why) const;
    // Starts the time bound of what is awaited from now.
    void StartBound(std::chrono::seconds bound);
    // Ends the movie if the decoder holds more than its memory limit (in
    // a sanitizer build; otherwise it limits itself).
    void WatchMemory();
    // Ends the movie for `why`, killing the program: said once, by the
    // MovieError a call then throws or by a notice.
    void Stop(std::string const& why);
    // Ends the movie of a program that ended as `ended` says.
    void StopAtEnd(std::string const& ended);
    // Throws the MovieError of a movie stopped before it opened.
    void ThrowIfNotPlayed() const;
    // The decoder's own words (a notice, a refusal) after the movie's path,
    // plainly its own, never in the form of the game's lines.
    std::string DecoderSays(std::string const& text) const;
    bool Opening() const { return m_Stage == Stage::Confining || m_Stage == Stage::Opening; }
    bool Awaiting() const { return Opening() || (m_Stage == Stage::Playing && m_Asked); }

    std::string m_Path;
    std::string m_Named; // the path as the game's lines show it
    MovieDecoderOptions m_Options;
    MovieChild m_Child;
    MovieMessages::MessageStream m_Replies;
    Stage m_Stage = Stage::Confining;
    // The bound of what is awaited: the clock's time the game has run since
    // it began, and, waiting, the decoder's work time when it began; the
    // decoder's idle time over the movie's waits.
    std::chrono::seconds m_Bound{0};
    GameRunningTime m_Running;
    std::chrono::nanoseconds m_WorkAtStart{0};
    MovieIdleTime m_Idle;
    std::string m_Refusal; // why it was not played
    // The call its last word says its confinement refused (empty: one of
    // another architecture), until it dies.
    std::optional<std::string> m_RefusedCall;
    // Its last word of who sent it a SIGSYS its confinement did not raise,
    // as a clause, until it dies.
    std::optional<std::string> m_SignalSender;
    bool m_Asked = false;  // a request not yet answered
    double m_AskedSeconds = 0.0;
    double m_Start = 0.0; // the game's time at which the movie's clock starts
    bool m_Ended = false;
    bool m_Changed = false;
    int m_NoticesInAnswer = 0;
    int m_NoticesTaken = 0; // over the movie
    MoviePicture m_Picture;
    int m_SampleRate = 0;
    int m_Channels = 0;
    std::int64_t m_SoundReceived = 0; // samples, all channels
    std::deque<std::int16_t> m_Sound;
    std::vector<std::string> m_Notices;
};

} // namespace App
