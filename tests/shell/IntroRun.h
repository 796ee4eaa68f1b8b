#pragma once

#include "ProcessHelpers.h"
#include "shell/movie/library/MovieMessages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The rux program run headless on the sample game with another intro movie,
// and the movie decoder program it starts.
namespace ShellTest {

inline fs::path const SampleBundle = fs::path(RUX_BINARY_DIR) / "bundle";

// The sample game's own intro movie, whole.
inline std::string SampleIntro() { return FileBytes(SampleBundle / "Media/Video/intro.mp4"); }

// Why a movie ended when its decoder crashed (SIGSEGV): the confined
// decoder catches no fault, in a sanitizer build too.
inline constexpr char const* CrashedDecoder = "its decoder died (Segmentation fault)";

// What the game's environment adds to the tests'. A sanitizer build's game
// keeps what it frees, up to 256 MB: past its intro it grows by some 100 MB
// a second, so its peak would say how late it was read. Its store of freed
// memory is held to 16 MB, as its decoder's is, so that the peak is the
// memory it uses.
inline std::vector<std::string> GameEnvironment()
{
#ifdef RUX_SANITIZED
    char const* const inherited = std::getenv("ASAN_OPTIONS");
    return {"ASAN_OPTIONS=" + (inherited != nullptr ? std::string(inherited) + ":" : std::string()) +
            "quarantine_size_mb=16"};
#else
    return {};
#endif
}

// What a run adds to the game's environment, and to its decoder's. The game
// gives its decoder an environment of its own: what a decoder is to get
// (a stand-in preloaded into it, say) is set by a rux-movie of the run's,
// beside a copy of the game (which looks for its decoder beside itself
// alone), a script that runs `beforeDecoder`, then execs the real rux-movie
// with `decoder` added to its environment. The game may also run under
// other commands (`launcher`: unshare, prlimit), as a copy (`copy`), and as
// another user (`user`).
struct GameSetup {
    // Where the game runs from: the build, or a copy in a folder of its own
    // with a copy of the built rux-movie beside it, or none (its sound
    // probe beside it either way).
    enum class Copy { Built, WithItsDecoder, Alone };

    GameSetup(std::vector<std::string> gameEnvironment = {}) : game(std::move(gameEnvironment)) {}
    GameSetup(std::vector<std::string> gameEnvironment, std::vector<std::string> decoderEnvironment,
              std::string before = {})
        : game(std::move(gameEnvironment))
        , decoder(std::move(decoderEnvironment))
        , beforeDecoder(std::move(before))
    {
    }

    std::vector<std::string> game;
    std::vector<std::string> decoder;
    std::string beforeDecoder;
    // The command line the game's is appended to.
    std::vector<std::string> launcher;
    Copy copy = Copy::Built;
    // A user other than root that the game runs as (setpriv, before the
    // launcher), a copy of it with its decoder: it keeps root's reading and
    // writing of any file, and is given the folders the game checks it may
    // write. 0: the test's own.
    uid_t user = 0;
    // A window run on this X display (":N") instead of a headless one.
    std::string display;
    // Started with SIGCHLD ignored, as some launchers leave it.
    bool childSignalIgnored = false;
    // Started with these signals ignored, and these blocked, as a launcher
    // may leave them.
    std::vector<int> ignoredSignals;
    std::vector<int> blockedSignals;
    // The name of the game folder in the run's own folder.
    std::string bundleName = "bundle";
};

// A file of the build at `to` as well: a hard link, or a copy where the
// two folders are on different file systems. Either opens it to the users
// that can reach `to`, whatever the folders above `from`.
inline void LinkOrCopy(fs::path const& from, fs::path const& to)
{
    std::error_code linked;
    fs::create_hard_link(from, to, linked);
    if (linked) {
        fs::copy_file(from, to);
    }
}

// The sample game run headless (or in a window, GameSetup::display) with
// `intro` in place of its intro movie, the
// rest of its media as built: how it ended and what it printed. `during`,
// when given, runs while the game does, with the game and the file its
// output goes to; `setup` adds to the game's environment and its decoder's.
class IntroRun {
public:
    using During = std::function<void(Child& game, fs::path const& printed)>;

    IntroRun(fs::path const& sample, std::string const& intro, int frames, During const& during = {},
             GameSetup const& setup = {})
    {
        fs::path const bundle = m_Temp.File(setup.bundleName);
        fs::create_directories(bundle / "Media/Video");
        for (auto const& entry : fs::directory_iterator(sample / "Media")) {
            if (entry.path().filename() != "Video") {
                fs::create_directory_symlink(entry.path(), bundle / "Media" / entry.path().filename());
            }
        }
        m_Intro = bundle / "Media/Video/intro.mp4";
        std::ofstream(m_Intro, std::ios::binary) << intro;
        std::string const printed = m_Temp.File("printed.txt");
        OutputTo const toFile(printed, WithErrors{});
        std::vector<std::string> command = RunAs(setup);
        command.insert(command.end(), setup.launcher.begin(), setup.launcher.end());
        for (std::string const& word :
             {Program(setup).string(), setup.display.empty() ? std::string("--headless") : std::string("--size=480x320"),
              std::string("--frames"), std::to_string(frames), std::string("--bundle"), bundle.string(),
              std::string("--screenshot"), Shots().string() + "@60", std::string("--documents"),
              Documents().string()}) {
            command.push_back(word);
        }
        std::vector<std::string> environment = setup.game;
        if (!setup.display.empty()) {
            environment.push_back("DISPLAY=" + setup.display);
        }
        std::vector<int> ignoring = setup.ignoredSignals;
        if (setup.childSignalIgnored) {
            ignoring.push_back(SIGCHLD);
        }
        std::optional<Child> game;
        {
            std::vector<std::unique_ptr<IgnoredSignal>> ignored;
            for (int const signal : ignoring) {
                ignored.push_back(std::make_unique<IgnoredSignal>(signal));
            }
            SpawnedSignals const blocked({}, setup.blockedSignals);
            game.emplace(command, With(environment, !setup.display.empty()), toFile.Get(), blocked.Get());
        } // this program's own children are its to wait for
        if (game->Started() && during) {
            during(*game, printed);
        }
        m_Status = game->Started() ? game->Wait(std::chrono::seconds(300)) : -1;
        m_Printed = FileBytes(printed);
    }

    int Status() const { return m_Status; }
    std::string const& Printed() const { return m_Printed; }
    fs::path const& Intro() const { return m_Intro; }
    fs::path Documents() const { return m_Temp.File("docs"); }
    fs::path Shots() const { return m_Temp.File("shots"); }
    // Where a copy of the game runs from.
    fs::path GameFolder() const { return m_Temp.File("game"); }

private:
    // The built game, or for a decoder set up apart a hard link or copy of
    // it beside a rux-movie script of the run's, or as `copy` says.
    fs::path Program(GameSetup const& setup) const
    {
        fs::path const built = fs::path(RUX_BINARY_DIR) / "src/rux";
        bool const scripted = !setup.decoder.empty() || !setup.beforeDecoder.empty();
        if (!scripted && setup.copy == GameSetup::Copy::Built && setup.user == 0) {
            return built;
        }
        fs::path const folder = GameFolder();
        fs::create_directory(folder);
        LinkOrCopy(built, folder / "rux");
        LinkOrCopy(fs::path(RUX_BINARY_DIR) / "src/rux-sound-probe", folder / "rux-sound-probe");
        if (!scripted) {
            if (setup.copy != GameSetup::Copy::Alone) {
                LinkOrCopy(fs::path(RUX_BINARY_DIR) / "src/rux-movie", folder / "rux-movie");
            }
            return folder / "rux";
        }
        std::ofstream script(folder / "rux-movie");
        script << "#!/bin/sh\n" << setup.beforeDecoder << "\n";
        for (std::string const& entry : setup.decoder) {
            script << "export '" << entry << "'\n";
        }
        script << "exec '" << (fs::path(RUX_BINARY_DIR) / "src/rux-movie").string() << "' \"$@\"\n";
        script.close();
        fs::permissions(folder / "rux-movie", fs::perms::owner_all);
        return folder / "rux";
    }

    // The start of the command line for a game run as setup.user: its folder
    // and the game's copy opened to it, the folders the game writes its own.
    std::vector<std::string> RunAs(GameSetup const& setup) const
    {
        if (setup.user == 0) {
            return {};
        }
        fs::permissions(m_Temp.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        for (fs::path const& folder : {Documents(), Shots()}) {
            fs::create_directory(folder);
            if (::chown(folder.c_str(), setup.user, static_cast<gid_t>(-1)) != 0) {
                ADD_FAILURE() << "could not give " << folder << " to user " << setup.user;
            }
        }
        std::string const id = std::to_string(setup.user);
        std::string const kept = "+dac_override,+dac_read_search";
        return {"/usr/bin/setpriv", "--reuid", id, "--regid", id, "--clear-groups", "--inh-caps", kept,
                "--ambient-caps", kept, "--bounding-set", "-sys_resource,-sys_admin", "--"};
    }

    // A window run's game keeps its leak check off under the sanitizers, as
    // every window run's (WindowEnvironment): SDL's D-Bus and X11 helpers keep
    // allocations until the process ends.
    static std::vector<std::string> With(std::vector<std::string> environment, bool window = false)
    {
        std::vector<std::string> all = GameEnvironment();
#ifdef RUX_SANITIZED
        if (window) {
            all.front() += ":detect_leaks=0";
        }
#else
        (void)window;
#endif
        all.insert(all.end(), environment.begin(), environment.end());
        return all;
    }

    TestSupport::TempDir m_Temp;
    fs::path m_Intro;
    int m_Status = -1;
    std::string m_Printed;
};

// The most memory the process has held so far (its VmHWM), in kB; read
// while it runs, as the peak a parent learns when it reaps a child counts
// the child's reaped children too (the game's movie decoders).
inline long PeakResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// The process's state ('R', 'S', 'Z', ...), or 0 once it is gone.
inline char StateOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    // Read as a line: a process reaped between the open and the read fails
    // the read (ESRCH), which a stream buffer's iterator would throw.
    std::string text;
    std::getline(stat, text);
    std::size_t const state = text.rfind(')');
    return state == std::string::npos || state + 2 >= text.size() ? '\0' : text[state + 2];
}

// Whether the process is gone or dead, waiting to be reaped.
inline bool HasEnded(pid_t pid)
{
    char const state = StateOf(pid);
    return state == '\0' || state == 'Z' || state == 'X';
}

// The movie decoder program the game is running now, or -1.
inline pid_t MovieDecoderOf(pid_t game)
{
    std::error_code error;
    for (fs::directory_iterator it(fs::path("/proc") / std::to_string(game) / "task", error), end;
         !error && it != end; it.increment(error)) {
        std::ifstream children(it->path() / "children");
        for (pid_t child = 0; children >> child;) {
            std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
            std::string name;
            if (std::getline(comm, name) && name == "rux-movie" && !HasEnded(child)) {
                return child;
            }
        }
    }
    return -1;
}

// Whether the movie decoder program waits in a read of the game's requests.
inline bool DecoderReadsItsRequests(pid_t decoder)
{
    std::ifstream call("/proc/" + std::to_string(decoder) + "/syscall");
    long number = -1;
    std::string fd;
    return call >> number >> fd && number == SYS_read &&
           std::strtol(fd.c_str(), nullptr, 16) == App::MovieMessages::RequestFd;
}

// Whether the movie decoder program has opened its movie and waits for the
// game's next request: the movie is playing.
inline bool DecoderAwaitsARequest(pid_t decoder)
{
    if (!DecoderReadsItsRequests(decoder)) {
        return false;
    }
    std::ifstream movie("/proc/" + std::to_string(decoder) + "/fdinfo/" +
                        std::to_string(App::MovieMessages::MovieFileFd));
    std::string key;
    long long position = 0;
    return movie >> key >> position && key == "pos:" && position > 0;
}

// The decoder the game runs, once it is playing the intro; -1 if none came.
inline pid_t PlayingDecoder(pid_t game)
{
    pid_t decoder = -1;
    WaitFor(
        [&] {
            decoder = MovieDecoderOf(game);
            return decoder > 0 && DecoderAwaitsARequest(decoder);
        },
        std::chrono::seconds(60), std::chrono::milliseconds(0));
    return decoder;
}

inline pid_t PlayingDecoder(Child const& game) { return PlayingDecoder(game.Pid()); }

// Whether the game runs no decoder and the one it ran (if known) has ended.
inline bool NoDecoderLeft(Child const& game, pid_t decoder)
{
    return MovieDecoderOf(game.Pid()) < 0 && (decoder < 0 || HasEnded(decoder));
}

// Waits, while the game plays its intro, for the intro to be over: the game
// has said something of the movie or has run a decoder, and none is left.
// False when that does not come within `bound`.
inline bool WaitForTheIntrosEnd(Child const& game, fs::path const& printed, std::chrono::seconds bound)
{
    pid_t seen = -1;
    return WaitFor(
        [&] {
            if (pid_t const decoder = MovieDecoderOf(game.Pid()); decoder > 0) {
                seen = decoder;
                return false;
            }
            return (seen > 0 || FileBytes(printed).find("Movie ") != std::string::npos) &&
                   NoDecoderLeft(game, seen);
        },
        bound);
}

// Whether the run's frame 240 shows the title: its lighter sky, not the intro's.
inline bool ShowsTheTitle(IntroRun const& run)
{
    auto const sky = ColourAt(run.Shots(), 240, 4, 4);
    return sky[0] > 100;
}

// A process's (or thread's) status file: its fields by name.
inline std::map<std::string, std::string> StatusOf(std::string const& path)
{
    std::ifstream file(path);
    std::map<std::string, std::string> fields;
    for (std::string line; std::getline(file, line);) {
        if (std::size_t const colon = line.find(':'); colon != std::string::npos) {
            std::size_t const value = line.find_first_not_of(" \t", colon + 1);
            fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
        }
    }
    return fields;
}

// A field of a status; "none" when it has none.
inline std::string Field(std::map<std::string, std::string> const& status, std::string const& field)
{
    auto const found = status.find(field);
    return found == status.end() ? "none" : found->second;
}

// Whether the test may change capability bounding sets (CAP_SETPCAP, as
// root): the game it starts then drops its decoders'.
inline bool MayDropBoundingSets()
{
    constexpr int SetPcap = 8;
    return (std::stoull(Field(StatusOf("/proc/self/status"), "CapEff"), nullptr, 16) >> SetPcap & 1) != 0;
}

// Whether the process has a file whose path holds `name` mapped.
inline bool Maps(pid_t pid, std::string const& name)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace ShellTest
