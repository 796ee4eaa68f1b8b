// The sample game's intro played as the game plays a movie (decoded, shown
// through the GL at 960x640 headless, its sound handed to OpenAL), three
// ways: decoded in the game's own process, as before the decoder had a
// process of its own (the decoder linked into this program); decoded by the
// program rux-movie, each frame waiting for its answer, as a headless run
// does; and by rux-movie as a window does, no frame waiting, frames paced at
// 60 a second. Each way runs in a process of its own, so its peak memory is
// its own. For each it prints the game's processor time over the intro (all
// its threads; the rasteriser's are most of it) and of it the thread that
// calls the movie, the game's peak resident memory and how much the intro
// added to it, the time from the movie's open to its first picture, the
// longest frame (the movie's call, on the clock and on the calling thread's
// processor), the time to let the movie go at its end (for rux-movie, killed
// and reaped), and what the decoder program used (its processor time and peak
// memory, 0 when there is none; its processor time by the first picture,
// which holds the open and the first answer; and the most of it one frame
// took, which for a headless run is what the bound on an answer counts). The game's sound output and the GL's first
// textured drawing are made before the figures start, as a game has them.
// --decoder PROGRAM plays the rux-movie ways with another build's decoder
// program (one built from an earlier commit, say, to see what a change to
// it costs); --runs N plays each way N times.
//     bench_movie [--decoder PROGRAM] [--runs N] [MOVIE]
// (default: this build's rux-movie, once, on the built sample game's intro)
#include "audio/OpenALObjects.h"
#include "shell/headless/HeadlessGLContext.h"
#include "shell/movie/library/MovieDecoder.h"
#include "shell/movie/MoviePlayer.h"
#include "shell/movie/MovieProcessDecoder.h"
#include "shell/movie/MovieScreen.h"
#include "util/RegularFile.h"

#include <GLES/gl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

enum class Way { InTheGame, ProgramWaiting, ProgramInAWindow };

struct Figures {
    double gameCpu = 0.0;      // s, all the game's threads
    double callingCpu = 0.0;   // s, the thread that calls the movie
    long peakKb = 0;           // the game's own
    long addedKb = 0;          // over its peak before the movie opened
    double firstPicture = 0.0; // s from the open
    double longestFrame = 0.0; // s on the clock
    double longestFrameCpu = 0.0;
    double end = 0.0; // s to let the movie go (the decoder program killed and reaped)
    double decoderCpu = 0.0;
    double decoderCpuAtFirst = 0.0; // s, by the first picture
    double decoderLongestFrame = 0.0; // s of its processor time in one frame
    long decoderPeakKb = 0;
    int frames = 0;
    bool ok = false;
};

double Seconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long PeakKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::unique_ptr<App::IMovieDecoder> Open(Way way, std::string const& program, std::string const& path, int width,
                                         int height)
{
    if (way == Way::InTheGame) {
        int const fd = ZUtil::OpenRegularFile(path);
        if (fd < 0) {
            throw App::MovieError(path + " cannot be opened");
        }
        return std::make_unique<App::MovieDecoder>(path, fd, width, height);
    }
    return std::make_unique<App::MovieProcessDecoder>(
        program, path, App::MovieDecoderOptions{way == Way::ProgramWaiting, width, height});
}

// What the game has made before any movie plays, made here before the
// figures start: its sound output, and Mesa's textured drawing, which the
// software renderer builds when first asked.
std::shared_ptr<ZAudio::OpenALContext> MakeWhatTheGameHas(int width, int height)
{
    std::vector<std::uint8_t> const white(4, 255);
    App::MovieScreen screen;
    screen.Upload({1, 1, white});
    screen.Draw(width, height);
    ::glFinish();
    try {
        return ZAudio::SharedOutputContext();
    } catch (std::exception const&) {
        return nullptr; // no sound: the movies are silent
    }
}

// The decoder program's process id, or 0 when there is none.
int DecoderProgram(App::IMovieDecoder const& decoder)
{
    auto const* const apart = dynamic_cast<App::MovieProcessDecoder const*>(&decoder);
    return apart != nullptr && apart->ProgramId() > 0 ? apart->ProgramId() : 0;
}

// The processor time (s) the decoder program has used so far, in the
// scheduler's count, in nanoseconds (its processor time in ticks is too
// coarse for a decoder's tenth of a second); 0 when it has ended.
double DecoderCpu(int program)
{
    std::ifstream schedule("/proc/" + std::to_string(program) + "/schedstat");
    std::uint64_t onCpu = 0;
    if (program <= 0 || !(schedule >> onCpu)) {
        return 0.0;
    }
    return static_cast<double>(onCpu) * 1e-9;
}

// The decoder program's processor time (s) and peak memory (kB), read
// while it runs.
void ReadDecoder(App::IMovieDecoder const& decoder, Figures& figures)
{
    int const program = DecoderProgram(decoder);
    if (program <= 0) {
        return;
    }
    std::string const proc = "/proc/" + std::to_string(program);
    figures.decoderCpu = DecoderCpu(program);
    std::ifstream status(proc + "/status");
    for (std::string entry; std::getline(status, entry);) {
        if (entry.rfind("VmHWM:", 0) == 0) {
            figures.decoderPeakKb = std::stol(entry.substr(6));
        }
    }
}

Figures Play(Way way, std::string const& program, std::string const& path)
{
    constexpr int Width = 960;
    constexpr int Height = 640;
    App::HeadlessGLContext context(Width, Height);
    auto const sound = MakeWhatTheGameHas(Width, Height);
    Figures figures;
    long const before = PeakKb();
    double const gameCpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    double const callingCpu = Seconds(CLOCK_THREAD_CPUTIME_ID);
    Clock::time_point const opened = Clock::now();
    Clock::time_point ended;
    {
        std::unique_ptr<App::IMovieDecoder> decoder = Open(way, program, path, Width, Height);
        App::IMovieDecoder const& shown = *decoder;
        App::MoviePlayer player(std::move(decoder));
        bool playing = true;
        for (; playing && figures.frames < 60 * 60; ++figures.frames) {
            // A headless run's clock steps; a window's is the clock's, 60 frames a second.
            Clock::time_point const tick = opened + std::chrono::microseconds(figures.frames * 1000000 / 60);
            double const seconds = way == Way::ProgramInAWindow
                                       ? std::chrono::duration<double>(Clock::now() - opened).count()
                                       : figures.frames / 60.0;
            Clock::time_point const start = Clock::now();
            double const startCpu = Seconds(CLOCK_THREAD_CPUTIME_ID);
            int const program = DecoderProgram(shown);
            double const decoderStart = DecoderCpu(program);
            playing = player.Show(seconds, Width, Height);
            ::glFinish();
            double const decoderNow = DecoderCpu(program);
            figures.decoderLongestFrame = std::max(figures.decoderLongestFrame, decoderNow - decoderStart);
            figures.longestFrameCpu = std::max(figures.longestFrameCpu, Seconds(CLOCK_THREAD_CPUTIME_ID) - startCpu);
            figures.longestFrame =
                std::max(figures.longestFrame, std::chrono::duration<double>(Clock::now() - start).count());
            if (figures.firstPicture == 0.0 && shown.GetPicture().width > 0) {
                figures.firstPicture = std::chrono::duration<double>(Clock::now() - opened).count();
                figures.decoderCpuAtFirst = decoderNow;
            }
            if (way == Way::ProgramInAWindow) {
                std::this_thread::sleep_until(tick + std::chrono::microseconds(1000000 / 60));
            }
        }
        ReadDecoder(shown, figures);
        ended = Clock::now();
    }
    figures.end = std::chrono::duration<double>(Clock::now() - ended).count();
    figures.gameCpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - gameCpu;
    figures.callingCpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - callingCpu;
    figures.peakKb = PeakKb();
    figures.addedKb = figures.peakKb - before;
    figures.ok = true;
    return figures;
}

// Plays in a process of its own and hands the figures back through a pipe.
Figures PlayApart(Way way, std::string const& program, std::string const& path)
{
    int ends[2];
    if (::pipe(ends) != 0) {
        return {};
    }
    std::fflush(stdout); // printed once, not again by the child
    pid_t const child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        Figures figures;
        try {
            figures = Play(way, program, path);
        } catch (std::exception const& error) {
            std::fprintf(stderr, "%s\n", error.what());
        }
        [[maybe_unused]] ssize_t const written = ::write(ends[1], &figures, sizeof figures);
        ::_exit(0);
    }
    ::close(ends[1]);
    Figures figures;
    if (child < 0 || ::read(ends[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) {
        figures = {};
    }
    ::close(ends[0]);
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    std::string program = App::MovieProgram();
    int runs = 1;
    std::string path = std::string(RUX_BUNDLE_DIR) + "/Media/Video/intro.mp4";
    for (int i = 1; i < argc; ++i) {
        std::string const argument = argv[i];
        if (argument == "--decoder" && i + 1 < argc) {
            program = argv[++i];
        } else if (argument == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            path = argument;
        }
    }
    if (!std::ifstream(path)) {
        std::fprintf(stderr, "no movie at %s (build the sample game, or name one)\n", path.c_str());
        return 1;
    }
    std::printf("%s\ndecoder program: %s\n", path.c_str(), program.c_str());
    std::printf("%-31s %6s %8s %8s %8s %9s %9s %9s %8s %8s %8s %9s %9s %7s\n", "way", "frames", "game cpu",
                "calling", "peak MB", "added MB", "1st pic", "longest", "(cpu)", "end", "decoder", "(by 1st)",
                "(longest)", "dec MB");
    struct Named {
        Way way;
        char const* name;
    };
    for (Named const each : {Named{Way::InTheGame, "in the game's process"},
                             Named{Way::ProgramWaiting, "rux-movie, waiting (headless)"},
                             Named{Way::ProgramInAWindow, "rux-movie, not waiting (window)"}}) {
        for (int run = 0; run < runs; ++run) {
            Figures const f = PlayApart(each.way, program, path);
            if (!f.ok) {
                std::printf("%-30s failed\n", each.name);
                continue;
            }
            std::printf("%-31s %6d %6.0fms %6.0fms %8.1f %9.1f %7.1fms %7.2fms %6.2fms %6.2fms %6.0fms %7.0fms "
                        "%7.0fms %7.1f\n",
                        each.name, f.frames, f.gameCpu * 1e3, f.callingCpu * 1e3, f.peakKb / 1024.0,
                        f.addedKb / 1024.0, f.firstPicture * 1e3, f.longestFrame * 1e3, f.longestFrameCpu * 1e3,
                        f.end * 1e3, f.decoderCpu * 1e3, f.decoderCpuAtFirst * 1e3, f.decoderLongestFrame * 1e3,
                        f.decoderPeakKb / 1024.0);
        }
    }
    return 0;
}
