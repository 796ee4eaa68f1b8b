#pragma once

// The sound part of a game at play, for the tests that take its output away
// mid-game: the session and the sound manager the game runs, in a child
// process of the test's own (OpenAL Soft picks its backend once per
// process, from the environment the child sets first), with what it prints
// on standard output sent to a file.
#include "audio/AudioSession.h"
#include "audio/OpenALSoundManager.h"
#include "audio/OutputLossWatch.h"
#include "services/MainThreadQueue.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace AudioTest {

inline constexpr char const* Lost = "Audio device lost: sound is off.\n";

// Sends this process's standard output to the file, and, as the game does,
// lets a write to a pipe whose reader is gone fail. False when it cannot.
inline bool PrintInto(std::string const& printed)
{
    ::signal(SIGPIPE, SIG_IGN);
    int const output = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return output >= 0 && ::dup2(output, STDOUT_FILENO) == STDOUT_FILENO;
}

class PlayingGame {
public:
    using Clock = App::MainThreadQueue::Clock;
    // What the test does each frame for the output (a server taking what a
    // writer wrote); nothing by default.
    using Serve = std::function<void()>;

    // `printed`: the file PrintInto sends standard output to; `sample`: a
    // sound played every frame while the game is in the foreground.
    PlayingGame(std::string printed, std::string const& sample)
        : m_Printed(std::move(printed))
        , m_Session(m_MainThread, false)
    {
        m_Sounds.LoadSample("beep", sample);
    }

    std::string Printed() const
    {
        std::ifstream file(m_Printed);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Frames until `done` holds or `bound` has passed; true when it held.
    // The bound only tells what never comes from what is slow.
    bool PlayUntil(std::function<bool()> const& done, Clock::duration bound, Serve const& serve = {})
    {
        for (auto const end = Clock::now() + bound; Clock::now() < end;) {
            if (done()) {
                return true;
            }
            Frame(serve);
        }
        return done();
    }
    void PlayFor(Clock::duration time, Serve const& serve = {})
    {
        PlayUntil([] { return false; }, time, serve);
    }

    // As the game in the background: music withdrawn, no context current,
    // no sound played.
    void GoToBackground()
    {
        m_Session.DeactivateMusic();
        m_Background = true;
    }

private:
    // A frame of the game's: a sound, the main thread's calls, what the
    // test does for the output.
    void Frame(Serve const& serve)
    {
        if (!m_Background) {
            m_Sounds.Play("beep", b2Vec2(0.0f, 0.0f), 1.0f, 1.0f);
        }
        m_MainThread.RunPending();
        if (serve) {
            serve();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    std::string const m_Printed;
    App::MainThreadQueue m_MainThread;
    App::AudioSession m_Session;
    ZAudio::OpenALSoundManager m_Sounds;
    bool m_Background = false;
};

// Said once when lost: nothing said while the game plays on the served
// output, the line once after `lose`, and nothing more. 0 when so; else
// what went wrong is written on standard error and the answer is not 0.
inline int SaidOnceWhenLost(PlayingGame& game, PlayingGame::Serve const& serve, std::function<void()> const& lose)
{
    // Long enough for a watch that takes a still output for a lost one.
    auto const watched = 2 * App::OutputLossWatch::StalledLooksForLoss * App::OutputLossWatch::Period;
    game.PlayFor(watched, serve);
    if (!game.Printed().empty()) {
        std::fprintf(stderr, "said while the output plays: '%s'\n", game.Printed().c_str());
        return 4;
    }
    lose();
    game.PlayUntil([&] { return !game.Printed().empty(); }, std::chrono::seconds(30), serve);
    game.PlayFor(watched, serve);
    if (game.Printed() != Lost) {
        std::fprintf(stderr, "printed after the loss: '%s'\n", game.Printed().c_str());
        return 5;
    }
    return 0;
}

} // namespace AudioTest
