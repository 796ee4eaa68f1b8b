// A sound output lost mid-game (its sound server ended, its card unplugged)
// is said once, as the line at start says that no device opened, and the
// game plays on silently.
#include "audio/AudioSession.h"
#include "audio/OpenALSoundManager.h"
#include "audio/OutputLossWatch.h"
#include "services/MainThreadQueue.h"

#include "assetwriter/SoundWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = App::MainThreadQueue::Clock;

constexpr char const* Lost = "Audio device lost: sound is off.\n";

TEST(OutputLossWatch, LooksOnceAPeriodAndSaysOnceThatTheOutputIsLostThenLooksNoMore)
{
    App::MainThreadQueue mainThread;
    bool connected = true;
    int looks = 0;
    testing::internal::CaptureStdout();
    auto const before = Clock::now();
    App::OutputLossWatch const watch(mainThread, [&] {
        ++looks;
        return connected;
    });
    auto const after = Clock::now();
    mainThread.RunPending(before + App::OutputLossWatch::Period - 1ms);
    EXPECT_EQ(looks, 0);
    mainThread.RunPending(after + App::OutputLossWatch::Period);
    EXPECT_EQ(looks, 1);
    // Each look sets the next a period after it: one a round, whatever the time.
    auto const later = Clock::now() + 1h;
    mainThread.RunPending(later);
    EXPECT_EQ(looks, 2);
    connected = false;
    for (int round = 0; round < 4; ++round) {
        mainThread.RunPending(later);
    }
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), Lost);
}

// The whole of what a child process printed on its standard output, which
// it sends to `printed`.
std::string Printed(std::string const& printed)
{
    std::ifstream file(printed);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// In a child process of its own (OpenAL Soft picks its backend once per
// process): the session and the sound manager the game runs, playing
// through OpenAL Soft's wave writer into a fifo that the test reads, as a
// sound server takes a game's sound; then the reader goes, as a server that
// ends does, and the writer's next write fails. Returns 0 when the loss was
// said once and the sounds played on meanwhile.
int LoseTheOutputMidGame(TestSupport::TempDir const& dir)
{
    std::string const printed = dir.File("printed");
    int const output = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0 || ::dup2(output, STDOUT_FILENO) != STDOUT_FILENO) {
        return 2;
    }
    // As the game does: a write to a pipe whose reader is gone fails.
    ::signal(SIGPIPE, SIG_IGN);
    ::setenv("ALSOFT_CONF", dir.File("alsoft.conf").c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    int const server = ::open(dir.File("output").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (server < 0) {
        return 3;
    }
    App::MainThreadQueue mainThread;
    App::AudioSession const session(mainThread, false);
    ZAudio::OpenALSoundManager sounds;
    sounds.LoadSample("beep", dir.File("beep.wav"));
    char taken[65536];
    bool serving = true;
    // A frame of the game's: a sound, the main thread's calls, and what the
    // writer wrote taken while the server runs.
    auto const frame = [&] {
        sounds.Play("beep", b2Vec2(0.0f, 0.0f), 1.0f, 1.0f);
        mainThread.RunPending();
        while (serving && ::read(server, taken, sizeof taken) > 0) {
        }
        std::this_thread::sleep_for(20ms);
    };
    for (auto const end = Clock::now() + 3 * App::OutputLossWatch::Period; Clock::now() < end;) {
        frame();
    }
    if (!Printed(printed).empty()) {
        std::fprintf(stderr, "said while the output plays: %s\n", Printed(printed).c_str());
        return 4;
    }
    serving = false;
    ::close(server);
    // The bound only tells a watch that never says it from a slow one.
    for (auto const end = Clock::now() + 60s; Clock::now() < end && Printed(printed).empty();) {
        frame();
    }
    for (auto const end = Clock::now() + 3 * App::OutputLossWatch::Period; Clock::now() < end;) {
        frame();
    }
    if (Printed(printed) != Lost) {
        std::fprintf(stderr, "printed: '%s'\n", Printed(printed).c_str());
        return 5;
    }
    return 0;
}

TEST(OutputLossWatch, ARealOutputLostMidGameIsSaidOnceAndTheSoundsPlayOnSilently)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestSupport::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("output").c_str(), 0600), 0);
    std::ofstream(dir.File("alsoft.conf")) << "[wave]\nfile = " << dir.File("output") << "\n";
    AssetWriter::WriteSoundFile(dir.File("beep.wav"), AssetWriter::SoundFormat::Wav, 1, 8000, 800);
    EXPECT_EXIT(std::_Exit(LoseTheOutputMidGame(dir)), testing::ExitedWithCode(0), "");
}

} // namespace
