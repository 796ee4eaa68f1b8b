#include "shell/movie/MovieChild.h"

#include "shell/files/ProgramFolder.h"
#include "shell/movie/MovieProcFolder.h"
#include "shell/movie/MovieStartConfinement.h"
#include "shell/movie/library/MovieDecoding.h"
#include "shell/signals/QuitSignal.h"
#include "util/ChildLaunch.h"
#include "util/EscapedText.h"
#include "util/ResourceLimit.h"
#include "util/Thread.h"
#include "util/WholeWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

namespace App {

namespace {

using namespace MovieMessages;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(std::string const& path, std::string const& what, int error)
{
    // A limit the system met is named; else the system's word.
    std::string const limit = ZUtil::ReachedLimit(error);
    throw MovieError(ZUtil::ShortenedPath(path) + " cannot be played: " + what +
                     (limit.empty() ? " (" + std::string(std::strerror(error)) + ")" : ": " + limit));
}

// The most of LD_LIBRARY_PATH shown.
constexpr std::size_t FoldersShown = 512;

// The requests go over a socket, so that a write to a program gone fails
// with EPIPE and raises no SIGPIPE; the answers over a pipe, read without
// waiting.
MovieChild::Ends MakeRequestChannel(std::string const& path)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        Fail(path, "its decoder cannot be started", errno);
    }
    return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

// A pipe whose game's end is read without waiting.
MovieChild::Ends MakePipe(std::string const& path)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        Fail(path, "its decoder cannot be started", errno);
    }
    if (::fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0) {
        int const error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        Fail(path, "its decoder cannot be started", error);
    }
    return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

// The signals a fault raises. Died of one before its first word, its loader
// or a library's start may have run into bad bytes (a library cut short
// faults with SIGBUS on its missing pages); the same signal sent by another
// process ends it alike, and the game cannot tell the two apart, so the
// line says "may". SIGSYS, a filter's (a sandbox's), is no library's doing.
bool IsAFault(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGTRAP;
}

// What may be at fault, and where its libraries were looked for first: the
// folders of the LD_LIBRARY_PATH it was given (the game's, which the game
// never changes), as outside text.
std::string LibraryWords()
{
    std::string words = ": a library it loads may be damaged or cut short";
    if (char const* const folders = std::getenv("LD_LIBRARY_PATH"); folders != nullptr && *folders != '\0') {
        words += " (it looks for them first in LD_LIBRARY_PATH: " + ZUtil::Shortened(folders, FoldersShown) + ")";
    }
    return words;
}

// Only where something else took its status (a library's wait for any
// child) is how it ended not known.
std::string DescribeEnd(ZUtil::ChildEnd const& end)
{
    switch (end.kind) {
    case ZUtil::ChildEnd::Kind::Signalled: {
        char const* const name = ::strsignal(end.code);
        return "its decoder died (" + (name != nullptr ? std::string(name) : "signal " + std::to_string(end.code)) +
               ")";
    }
    case ZUtil::ChildEnd::Kind::Exited: return "its decoder ended with exit status " + std::to_string(end.code);
    default: return "its decoder ended (the system did not say how)";
    }
}

// The decoder's own environment: where its libraries are, when the game was
// told (bundles and runtimes ship theirs so), and nothing else of the
// player's: no preload meant for the game, no variable a decoder taken over
// could send back.
std::vector<std::string> DecoderEnvironment()
{
    char const* const libraries = std::getenv("LD_LIBRARY_PATH");
    if (libraries == nullptr) {
        return {};
    }
    return {std::string("LD_LIBRARY_PATH=") + libraries};
}

// A small file of /proc, whole; empty when it cannot be read (its process
// or thread gone). Plain calls: the game reads these every few milliseconds
// while it waits.
std::string ProcText(std::string const& path)
{
    std::string text;
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char bytes[512];
    ssize_t count = 0;
    while ((count = ::read(fd, bytes, sizeof bytes)) > 0 || (count < 0 && errno == EINTR)) {
        text.append(bytes, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    }
    ::close(fd);
    return text;
}

// The fields of a stat file after the name, which may hold spaces and
// brackets: the state first.
std::istringstream StatFields(std::string const& stat)
{
    std::size_t const nameEnd = stat.rfind(')');
    return std::istringstream(nameEnd == std::string::npos ? std::string() : stat.substr(nameEnd + 1));
}

} // namespace

std::string MovieProgram() { return HelperProgram("rux-movie"); }

MoviePictureMemory::MoviePictureMemory(std::string const& path, std::size_t bytes)
    : m_Fd(::memfd_create("rux-movie-pictures", MFD_CLOEXEC | MFD_ALLOW_SEALING))
    , m_Size(bytes)
{
    if (m_Fd.Get() < 0 || ::ftruncate(m_Fd.Get(), static_cast<off_t>(bytes)) != 0 ||
        ::fcntl(m_Fd.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        Fail(path, "no memory can be shared for its pictures", errno);
    }
    void* const mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, m_Fd.Get(), 0);
    if (mapped == MAP_FAILED) {
        Fail(path, "no memory can be shared for its pictures", errno);
    }
    m_Bytes = static_cast<std::uint8_t const*>(mapped);
}

MoviePictureMemory::~MoviePictureMemory()
{
    if (m_Bytes != nullptr) {
        ::munmap(const_cast<std::uint8_t*>(m_Bytes), m_Size);
    }
}

MovieChild::MovieChild(std::string const& program, std::string const& path, int movieFd, int maxWidth,
                       int maxHeight)
    : m_Movie(movieFd)
    , m_SlotBytes(SlotBytes(maxWidth, maxHeight))
    , m_Memory(path, m_SlotBytes * PictureSlots)
    , m_Requests(MakeRequestChannel(path))
    , m_Replies(MakePipe(path))
    , m_Errors(MakePipe(path))
{
    Start(program, path);
    m_ReplyCapacity = ::fcntl(m_Replies.game.Get(), F_GETPIPE_SZ);
    // Only the program holds its ends now: its death closes the pipe.
    m_Movie.Close();
    m_Requests.program.Close();
    m_Replies.program.Close();
    m_Errors.program.Close();
    // Found before it can be sent anything: a decoder whose confinement
    // cannot be checked from outside is sent nothing.
    std::string unseen;
    m_ProcFolder = ProcFolderOf(m_Child, unseen);
    if (m_ProcFolder.empty()) {
        Kill();
        throw MovieError(ZUtil::ShortenedPath(path) + " cannot be played: its decoder's confinement cannot be checked: " + unseen);
    }
}

void MovieChild::Start(std::string const& program, std::string const& path)
{
    if (program.empty()) {
        throw MovieError(ZUtil::ShortenedPath(path) + " cannot be played: its decoder cannot be found: the folder of the running "
                                "program is not known");
    }
    // It reads nothing of the game's input and writes nothing to its log:
    // what it says crosses the answers' pipe, checked and escaped. Its
    // standard error is kept apart, printed only if it ends: what its loader
    // says of a library it cannot load, before the program confines itself
    // (which then leaves that pipe). A process group of its own, which the
    // game kills whole.
    ZUtil::ChildSetup const setup{{{STDIN_FILENO, ZUtil::NullDevice},
                                   {STDOUT_FILENO, ZUtil::NullDevice},
                                   {STDERR_FILENO, m_Errors.program.Get()},
                                   {MovieFileFd, m_Movie.Get()},
                                   {RequestFd, m_Requests.program.Get()},
                                   {ReplyFd, m_Replies.program.Get()},
                                   {PictureMemoryFd, m_Memory.Fd()}},
                                  true};
    ZUtil::ProgramCommand const command{{program, std::to_string(::getpid())}, false, DecoderEnvironment()};
    int failed = 0;
    std::string const why =
        SpawnUnprivileged([&] { failed = ZUtil::StartProgram(command, setup, m_Child); });
    if (!why.empty()) {
        throw MovieError(ZUtil::ShortenedPath(path) + " cannot be played: " + why);
    }
    if (failed != 0) {
        Fail(path, "its decoder " + ZUtil::ShortenedPath(program) + " cannot be started", failed);
    }
}

MovieChild::~MovieChild() { Kill(); }

void MovieChild::Kill()
{
    if (m_Child.Pid() <= 0) {
        return;
    }
    // Killed rather than asked: whatever it is doing, it ends at once, with
    // all its group (its own filter lets it start nothing; a program in its
    // place might). Not yet reaped, its pid still names the group.
    m_Child.SignalGroup(SIGKILL);
    m_Child.Signal(SIGKILL);
    auto const reap = [child = std::make_shared<ZUtil::ChildProcess>(std::move(m_Child))] { child->WaitForEnd(); };
    // Reaped on a thread of its own: a killed process takes some
    // milliseconds to end (its memory is unmapped), which no frame waits for.
    try {
        ZUtil::Thread::Detached(reap, ZUtil::SmallStackBytes);
    } catch (ZUtil::ThreadRefusedException const&) {
        reap();
    }
}

bool MovieChild::Send(std::string const& framed)
{
    // Never waiting: the program reads each request before the next is sent.
    int const fd = m_Requests.game.Get();
    return ZUtil::WriteWhole(framed, [fd](char const* data, std::size_t count) {
        return ::send(fd, data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    });
}

MovieChild::Read MovieChild::ReadInto(MovieMessages::MessageStream& into, Clock::time_point until)
{
    // A quit waits for nothing more.
    if (IsQuitSignalled()) {
        until = Clock::now();
    }
    if (m_Closed) {
        // Nothing more comes; the caller is waiting to learn how it ended.
        ReadErrors();
        std::this_thread::sleep_until(std::min(until, Clock::now() + std::chrono::milliseconds(1)));
        return Read::Closed;
    }
    auto const left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    // Its standard error is read as it comes too, so that a program that
    // says much there is never held by a full pipe.
    pollfd ready[] = {{m_Replies.game.Get(), POLLIN, 0}, {m_Errors.game.Get(), POLLIN, 0}};
    int const polled = ::poll(ready, 2, static_cast<int>(std::clamp<std::int64_t>(left, 0, 1000)));
    if (polled > 0 && ready[1].revents != 0) {
        ReadErrors();
    }
    if (polled <= 0 || ready[0].revents == 0) {
        return Read::Nothing;
    }
    Read read = Read::Nothing;
    char bytes[64 * 1024];
    // At most a message's length a call, however fast the program writes.
    for (std::size_t taken = 0; taken < MaxMessageBytes;) {
        ssize_t const count = ::read(m_Replies.game.Get(), bytes, sizeof bytes);
        if (count > 0) {
            into.Add(bytes, static_cast<std::size_t>(count));
            read = Read::Bytes;
            m_HeardFrom = true;
            taken += static_cast<std::size_t>(count);
        } else if (count == 0) {
            m_Closed = true;
            return read == Read::Bytes ? read : Read::Closed;
        } else if (errno != EINTR) {
            return read;
        }
    }
    return read;
}

std::string MovieChild::HowItEnded()
{
    std::optional<ZUtil::ChildEnd> const end = m_Child.Reap();
    if (!end) {
        return {};
    }
    m_EndingSignal = end->kind == ZUtil::ChildEnd::Kind::Signalled ? end->code : 0;
    // Before its first word it was sent nothing: its movie is not at fault.
    std::string ended = DescribeEnd(*end);
    if (!m_HeardFrom) {
        ended += " as it started, before it was sent the movie";
        if (end->kind == ZUtil::ChildEnd::Kind::Signalled && IsAFault(end->code)) {
            ended += LibraryWords();
        }
    }
    ReadErrors();
    if (std::string const words = m_ErrorWords.Said(); !words.empty()) {
        ended += "; its decoder says: " + words;
    }
    return ended;
}

void MovieChild::ReadErrors()
{
    char bytes[16 * 1024];
    // At most a message's length a call, however fast the program writes.
    for (std::size_t taken = 0; m_Errors.game.Get() >= 0 && taken < MaxMessageBytes;) {
        ssize_t const count = ::read(m_Errors.game.Get(), bytes, sizeof bytes);
        if (count > 0) {
            m_ErrorWords.Add(bytes, static_cast<std::size_t>(count));
            taken += static_cast<std::size_t>(count);
        } else if (count == 0) {
            m_Errors.game.Close(); // all of it: it left the pipe or ended
        } else if (errno != EINTR) {
            break; // all there is for now
        }
    }
}

std::size_t MovieChild::ResidentBytes() const
{
    std::ifstream statm(m_ProcFolder + "/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    if (Pid() <= 0 || !(statm >> size >> resident)) {
        return 0;
    }
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

MovieActivity MovieChild::ReadActivity()
{
    MovieActivity activity;
    if (Pid() > 0) {
        activity.work = WorkTime();
        activity.waitsKnown = ReadThreads(activity);
        int waiting = 0;
        // Full enough that a write of up to PIPE_BUF bytes waits; an empty
        // pipe never is (a pipe of one page, as a user past the system's
        // share of pipe memory gets, would otherwise always count as full).
        activity.heldByGame = m_ReplyCapacity > 0 && ::ioctl(m_Replies.game.Get(), FIONREAD, &waiting) == 0 &&
                              waiting > 0 && waiting >= m_ReplyCapacity - PIPE_BUF;
    }
    activity.at = Clock::now();
    return activity;
}

bool MovieChild::ReadThreads(MovieActivity& activity)
{
    std::string const tasks = m_ProcFolder + "/task/";
    std::vector<std::pair<pid_t, std::uint64_t>> seen;
    if (DIR* const directory = ::opendir(tasks.c_str())) {
        while (dirent const* const entry = ::readdir(directory)) {
            char* end = nullptr;
            long const thread = std::strtol(entry->d_name, &end, 10);
            if (thread <= 0 || *end != '\0') {
                continue;
            }
            std::string const task = tasks + entry->d_name;
            // The state first: a thread that waits to run now has its wait
            // counted only once it runs.
            std::string state;
            if (StatFields(ProcText(task + "/stat")) >> state && state == "R") {
                activity.runnable = true;
            }
            std::istringstream schedule(ProcText(task + "/schedstat"));
            std::uint64_t ran = 0;
            std::uint64_t waited = 0;
            if (schedule >> ran >> waited) {
                seen.emplace_back(static_cast<pid_t>(thread), waited);
            }
        }
        ::closedir(directory);
    } else {
        // Its threads cannot be seen: none is taken to be idle.
        activity.runnable = true;
    }
    std::sort(seen.begin(), seen.end());
    for (auto const& [thread, waited] : seen) {
        auto const before = std::lower_bound(m_ThreadWaits.begin(), m_ThreadWaits.end(),
                                             std::pair<pid_t, std::uint64_t>(thread, 0));
        std::uint64_t const last =
            before != m_ThreadWaits.end() && before->first == thread && before->second <= waited ? before->second : 0;
        m_Waited += std::chrono::nanoseconds(waited - last);
    }
    m_ThreadWaits = std::move(seen);
    activity.waited = m_Waited;
    return !m_ThreadWaits.empty();
}

std::chrono::nanoseconds MovieChild::WorkTime() const
{
    // The kernel's count for the whole process, in nanoseconds, threads
    // that have ended included.
    clockid_t clock{};
    timespec used{};
    if (::clock_getcpuclockid(Pid(), &clock) == 0 && ::clock_gettime(clock, &used) == 0) {
        return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
    }
    // Otherwise its user and system time, in clock ticks, the 14th and 15th
    // fields.
    std::istringstream fields = StatFields(ProcText(m_ProcFolder + "/stat"));
    std::string skipped;
    for (int field = 3; field <= 13 && fields >> skipped; ++field) {
    }
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    long const ticks = ::sysconf(_SC_CLK_TCK);
    if (!(fields >> user >> system) || ticks <= 0) {
        return {};
    }
    return std::chrono::nanoseconds((user + system) * (1000000000 / static_cast<std::uint64_t>(ticks)));
}

} // namespace App
