// PipeWire, the sound server Debian runs by default, ended mid-game: the
// loss is said once, whichever of OpenAL Soft's outputs the game plays
// through, its PipeWire one (which may never say that the server went) or
// its PulseAudio one (PipeWire's PulseAudio server serving it).
#include "PlayingGame.h"

#include "audio/OpenALObjects.h"
#include "shell/ProcessHelpers.h"
#include "assetwriter/SoundWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <AL/al.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The programs of a desktop's sound, in the order they start.
constexpr char const* ServerPrograms[] = {"dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse"};

std::optional<std::string> WhyNoPipeWireHere()
{
    for (char const* program : ServerPrograms) {
        if (ShellTest::FindProgram(program).empty()) {
            return std::string(program) + " is not installed (Debian packages pipewire, pipewire-pulse, wireplumber, "
                                          "dbus-daemon, installed by tools/install-deps.sh)";
        }
    }
    if (ShellTest::FindProgram("setpriv").empty()) {
        return "setpriv is missing (Debian package util-linux)";
    }
    return std::nullopt;
}

// A PipeWire of the test's own, as a desktop session runs it, in folders of
// the test's: a session bus, the server with one sink that plays into
// nothing in step with its clock (the machine may have no sound card), the
// session manager that links the game's stream to it, and the server's
// PulseAudio server. This process's environment leads to it, as a
// desktop's leads the programs of its session; each program ends with this
// process.
class PrivatePipeWire {
public:
    explicit PrivatePipeWire(TestSupport::TempDir const& dir)
        : m_Dir(dir)
    {
        LeadHere();
        std::string const run = dir.File("run");
        std::ofstream(dir.File("config/pipewire/pipewire.conf.d/sink.conf"))
            << "context.objects = [ { factory = adapter args = { factory.name = support.null-audio-sink\n"
               "  node.name = rux-sink media.class = Audio/Sink audio.position = \"FL,FR\" } } ]\n";
        // Each with the socket it serves on, waited for before the next starts.
        std::pair<std::vector<std::string>, std::string> const programs[] = {
            {{"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + run + "/bus"}, run + "/bus"},
            {{"pipewire"}, run + "/pipewire-0"},
            {{"wireplumber"}, ""},
            {{"pipewire-pulse"}, run + "/pulse/native"},
        };
        for (auto const& [argv, socket] : programs) {
            if (!Start(argv, socket)) {
                return;
            }
        }
    }
    PrivatePipeWire(PrivatePipeWire const&) = delete;
    PrivatePipeWire& operator=(PrivatePipeWire const&) = delete;

    bool Running() const { return m_Failure.empty(); }
    // What did not start, if anything, and what the programs said.
    std::string Failure() const
    {
        std::string said = m_Failure;
        for (char const* program : ServerPrograms) {
            said += std::string("\n") + program + ":\n" + ShellTest::FileBytes(m_Dir.File(Log(program)));
        }
        return said;
    }

    // The server itself ends, as a user's stop or its crash ends it; its
    // session manager and PulseAudio server lose it.
    bool EndServer()
    {
        ShellTest::Child& server = *m_Programs.at(1);
        server.Signal(SIGTERM);
        return server.Wait(20s) != -1;
    }

private:
    void LeadHere() const
    {
        for (char const* folder : {"run", "config/pipewire/pipewire.conf.d", "state", "home"}) {
            fs::create_directories(m_Dir.File(folder));
        }
        fs::permissions(m_Dir.File("run"), fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", m_Dir.File("run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", m_Dir.File("config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", m_Dir.File("state").c_str(), 1);
        ::setenv("HOME", m_Dir.File("home").c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + m_Dir.File("run/bus")).c_str(), 1);
        // Nothing leads to the user's own servers.
        for (char const* name : {"PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE", "PIPEWIRE_CONFIG_DIR", "PULSE_SERVER",
                                 "PULSE_RUNTIME_PATH", "PULSE_COOKIE", "DISPLAY", "WAYLAND_DISPLAY"}) {
            ::unsetenv(name);
        }
    }

    static std::string Log(std::string const& program) { return program + ".log"; }

    // Starts the program, and waits for its socket where it has one.
    bool Start(std::vector<std::string> const& argv, std::string const& socket)
    {
        std::vector<std::string> command{ShellTest::FindProgram("setpriv"), "--pdeathsig", "KILL", "--",
                                         ShellTest::FindProgram(argv.front())};
        command.insert(command.end(), argv.begin() + 1, argv.end());
        ShellTest::OutputTo const toLog(m_Dir.File(Log(argv.front())), ShellTest::WithErrors{});
        auto& program = m_Programs.emplace_back(std::make_unique<ShellTest::Child>(command, std::vector<std::string>{}, toLog.Get()));
        bool const started = program->Started() &&
            (socket.empty() || ShellTest::WaitFor([&] { return fs::exists(socket) || !program->Running(); }, 20s)) &&
            program->Running();
        if (!started) {
            m_Failure = argv.front() + " did not start";
        }
        return started;
    }

    TestSupport::TempDir const& m_Dir;
    std::vector<std::unique_ptr<ShellTest::Child>> m_Programs;
    std::string m_Failure;
};

constexpr int NoPipeWireOutput = 77;

// OpenAL Soft's version, from its context's version string ("1.1 ALSOFT
// 1.19.1"): major and minor, 0 where it is not there.
int OpenALSoftVersion()
{
    ALchar const* version = alGetString(AL_VERSION);
    std::string const text = version != nullptr ? version : "";
    std::string::size_type const at = text.find("ALSOFT ");
    int major = 0;
    int minor = 0;
    return at != std::string::npos && std::sscanf(text.c_str() + at, "ALSOFT %d.%d", &major, &minor) == 2
               ? major * 100 + minor
               : 0;
}

// In a child process of its own: a private PipeWire, the game playing
// through OpenAL Soft's output of that name, the server ended mid-game.
// Returns 0 when the loss was said once and the sounds played on meanwhile;
// NoPipeWireOutput where OpenAL Soft has no such output.
int EndPipeWireMidGame(TestSupport::TempDir const& dir, std::string const& output)
{
    if (!AudioTest::PrintInto(dir.File("printed"))) {
        return 2;
    }
    PrivatePipeWire pipeWire(dir);
    if (!pipeWire.Running()) {
        std::fprintf(stderr, "%s\n", pipeWire.Failure().c_str());
        return 3;
    }
    // Its null output where the one named does not open, so that the game
    // runs to tell which OpenAL Soft this is.
    ::setenv("ALSOFT_DRIVERS", (output + ",null").c_str(), 1);
    ::setenv("ALSOFT_CONF", dir.File("alsoft.conf").c_str(), 1);
    AudioTest::PlayingGame game(dir.File("printed"), dir.File("beep.wav"));
    // Debian 12's OpenAL Soft, 1.19, has no PipeWire output; Debian 13's,
    // 1.24, has.
    if (output == "pipewire" && OpenALSoftVersion() < 124) {
        return NoPipeWireOutput;
    }
    std::fprintf(stderr, "OpenAL %s, through its %s output or else its null one\n", alGetString(AL_VERSION),
                 output.c_str());
    // The server has taken sound before it ends.
    std::optional<std::int64_t> const first = ZAudio::SharedOutputClock();
    if (!game.PlayUntil([&] { return ZAudio::SharedOutputClock() != first; }, 30s)) {
        std::fprintf(stderr, "the %s output never took sound\n", output.c_str());
        return 7;
    }
    int const said = AudioTest::SaidOnceWhenLost(game, {}, [&] {
        if (!pipeWire.EndServer()) {
            std::fprintf(stderr, "PipeWire did not end\n");
        }
    });
    if (said != 0) {
        std::fprintf(stderr, "%s\n", pipeWire.Failure().c_str());
    }
    return said;
}

void ExpectPipeWireEndedMidGameSaidOnce(std::string const& output)
{
    if (std::optional<std::string> const why = WhyNoPipeWireHere()) {
        GTEST_SKIP() << *why;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestSupport::TempDir dir;
    std::ofstream(dir.File("alsoft.conf")) << "[pulse]\nspawn-server = false\n";
    AssetWriter::WriteSoundFile(dir.File("beep.wav"), AssetWriter::SoundFormat::Wav, 1, 8000, 800);
    bool noSuchOutput = false;
    EXPECT_EXIT(std::_Exit(EndPipeWireMidGame(dir, output)),
                [&](int status) {
                    noSuchOutput = WIFEXITED(status) && WEXITSTATUS(status) == NoPipeWireOutput;
                    return noSuchOutput || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
                },
                "");
    if (noSuchOutput) {
        GTEST_SKIP() << "OpenAL Soft here plays through no PipeWire output of its own (1.19, Debian 12's, has none)";
    }
}

TEST(PipeWireOutputLoss, PipeWireEndedMidGameIsSaidOnceThroughOpenALSoftsPipeWireOutput)
{
    ExpectPipeWireEndedMidGameSaidOnce("pipewire");
}

TEST(PipeWireOutputLoss, PipeWireEndedMidGameIsSaidOnceThroughOpenALSoftsPulseAudioOutput)
{
    ExpectPipeWireEndedMidGameSaidOnce("pulse");
}

} // namespace
