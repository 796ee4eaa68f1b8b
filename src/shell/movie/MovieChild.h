#pragma once

#include "shell/files/AtomicFile.h"
#include "shell/movie/MovieErrorWords.h"
#include "shell/movie/MovieIdleTime.h"
#include "shell/movie/library/MovieMessages.h"
#include "util/ChildProcess.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace App {

// Memory the pictures cross in: made by the game, sealed at its size (a
// program that shrank it could make the game's reads fault) and mapped here
// read-only; the decoder program maps it to write.
class MoviePictureMemory {
public:
    // Throws MovieError naming the movie at path when it cannot be made.
    MoviePictureMemory(std::string const& path, std::size_t bytes);
    ~MoviePictureMemory();
    MoviePictureMemory(MoviePictureMemory const&) = delete;
    MoviePictureMemory& operator=(MoviePictureMemory const&) = delete;

    int Fd() const { return m_Fd.Get(); }
    std::uint8_t const* Bytes() const { return m_Bytes; }

private:
    FileDescriptor m_Fd;
    std::uint8_t const* m_Bytes = nullptr;
    std::size_t m_Size;
};

// The movie decoder program, rux-movie, started on one movie: the process,
// the two channels to it and the picture memory it shares with the game,
// two slots of pictures of the largest size asked for. Game thread.
class MovieChild {
public:
    // Starts program, unprivileged from its start (SpawnUnprivileged) and
    // with an environment of its own, on the open movie file (taken; called
    // `path` in messages), for pictures of at most maxWidth x maxHeight.
    // Throws MovieError naming the movie when it cannot be started so, or
    // when /proc does not show it (ProcFolderOf): its confinement could not
    // be checked.
    MovieChild(std::string const& program, std::string const& path, int movieFd, int maxWidth, int maxHeight);
    // Kills the program (reaped apart, see Kill).
    ~MovieChild();
    MovieChild(MovieChild const&) = delete;
    MovieChild& operator=(MovieChild const&) = delete;

    // Sends a framed request; false when the program no longer reads them.
    bool Send(std::string const& framed);

    enum class Read { Bytes, Nothing, Closed };
    // Adds what the program has written to `into`, waiting for it until
    // `until` at most, and not at all once a quit signal came; Closed once
    // the program's end of the pipe is. What it has written on its standard
    // error is taken too, kept for HowItEnded.
    Read ReadInto(MovieMessages::MessageStream& into, std::chrono::steady_clock::time_point until);

    // How the program ended ("its decoder died (Segmentation fault)"), reaped
    // then, with what it wrote on its standard error before it confined
    // itself (MovieErrorWords), as its own words; empty while it runs. A
    // fault before its first word is said to be perhaps a damaged
    // library's, naming the folders of LD_LIBRARY_PATH it was given.
    std::string HowItEnded();
    // Whether it has ended and is not reaped yet: HowItEnded then says how.
    bool HasEnded() const { return Pid() > 0 && m_Child.HasEnded(); }
    // The signal that ended it, once HowItEnded has said so; 0 otherwise.
    int EndingSignal() const { return m_EndingSignal; }
    // Kills the program, if it still runs, without waiting for it to end:
    // it is reaped on a thread of its own. The pictures stay.
    void Kill();
    // Its resident memory in bytes; 0 when it cannot be read.
    std::size_t ResidentBytes() const;
    // What the scheduler says of it now: its threads' work and waits, and
    // whether one runs or waits to run; and whether the answers' pipe is
    // full, so that the program waits for the game to read it.
    MovieActivity ReadActivity();

    // The first byte of a picture slot, read-only.
    std::uint8_t const* Slot(int index) const
    {
        return m_Memory.Bytes() + static_cast<std::size_t>(index) * m_SlotBytes;
    }

    // Its number while it is not reaped; -1 then.
    pid_t Pid() const { return m_Child.Pid(); }
    // Where /proc shows it (ProcFolderOf), found as it started.
    std::string const& ProcFolder() const { return m_ProcFolder; }

    // A channel's two ends: the game's, and the program's until it has it.
    struct Ends {
        FileDescriptor game;
        FileDescriptor program;
    };

private:
    void Start(std::string const& program, std::string const& path);
    // Takes what it has written on its standard error, without waiting;
    // closes the game's end once it is all read.
    void ReadErrors();
    // The processor time of all its threads so far; zero when it cannot be read.
    std::chrono::nanoseconds WorkTime() const;
    // Adds its threads' waits for a processor, as the kernel now counts
    // them, to `activity`; false when the kernel keeps none.
    bool ReadThreads(MovieActivity& activity);

    FileDescriptor m_Movie; // the program's once it starts
    std::size_t m_SlotBytes;
    MoviePictureMemory m_Memory;
    Ends m_Requests;
    Ends m_Replies;
    Ends m_Errors; // its standard error
    MovieErrorWords m_ErrorWords;
    bool m_Closed = false;
    bool m_HeardFrom = false; // it has written an answer
    ZUtil::ChildProcess m_Child;
    int m_EndingSignal = 0;
    std::string m_ProcFolder; // where /proc shows it (ProcFolderOf)
    int m_ReplyCapacity = 0; // bytes the answers' pipe holds
    // Each thread's wait as last seen, so that a thread's end takes nothing
    // off the sum of all the waits seen.
    std::vector<std::pair<pid_t, std::uint64_t>> m_ThreadWaits;
    std::chrono::nanoseconds m_Waited{0};
};

// Where rux-movie is: in the program's helpers' folder (HelperProgram),
// beside the build's program, in the installed tree's own for the installed
// one. (The build links it beside its tests and benchmarks too.)
std::string MovieProgram();

} // namespace App
