#include "shell/window/DisplayLossEnding.h"

#include "game/level/GameSetup.h"
#include "util/EscapedText.h"
#include "util/WholeWrite.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace App {

namespace {

// What the ending says, made while allocating is still safe.
struct EndingText {
    std::string lostStart; // "The connection to the display NAME was lost ("
    std::string waylandLostStart; // the same of WAYLAND_DISPLAY's
    std::string closingStart; // "Window run of BUNDLE ended after "
    std::string screenshotDir;
    std::string documents;
};

std::atomic<EndingText const*> s_Text{nullptr};
std::atomic<bool> s_Launched{false};
std::atomic<std::uint64_t> s_FramesDrawn{0};
std::atomic<std::uint64_t> s_Screenshots{0};
std::atomic<int> s_ClosedStatus{-1};
std::atomic<bool> s_Ending{false};
std::atomic<int> s_WaylandError{0};
static_assert(std::atomic<EndingText const*>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read from a signal handler");

// Lines put together without allocating, then written at once, so that no
// other thread's line comes between their parts.
class LineBuffer {
public:
    void Add(char const* text, std::size_t size)
    {
        std::size_t const room = sizeof m_Bytes - m_Size;
        std::size_t const taken = size < room ? size : room;
        std::memcpy(m_Bytes + m_Size, text, taken);
        m_Size += taken;
    }
    void Add(char const* text) { Add(text, std::strlen(text)); }
    void Add(std::string const& text) { Add(text.data(), text.size()); }
    // Outside text, written out as a line of the log writes it.
    void AddWrittenOut(std::string const& text)
    {
        m_Size += ZUtil::WriteOutInto(text, m_Bytes + m_Size, sizeof m_Bytes - m_Size);
    }
    void AddNumber(std::uint64_t number)
    {
        char digits[24];
        std::size_t at = sizeof digits;
        do {
            digits[--at] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        Add(digits + at, sizeof digits - at);
    }
    void AddFrames(std::uint64_t count)
    {
        AddNumber(count);
        Add(count == 1 ? " frame" : " frames");
    }
    void WriteTo(int fd) const { ZUtil::WriteWholeTo(fd, {m_Bytes, m_Size}); }

private:
    char m_Bytes[32768];
    std::size_t m_Size = 0;
};

// Ends the process when writing the lines takes too long (standard output
// a pipe that no one reads, say).
extern "C" void OnEndingTooLong(int) { ::_exit(DisplayLostExitStatus); }

// Holds the log's stream for the rest of the process's life, so that no
// other thread's line comes after the closing line. A thread writing to it
// is waited for a moment only: it may be held by a pipe no one reads.
bool HoldTheLog()
{
    for (int tries = 0; tries < 1000; ++tries) {
        if (::ftrylockfile(stdout) == 0) {
            return true;
        }
        timespec const moment{0, 1000000};
        ::nanosleep(&moment, nullptr);
    }
    return false;
}

// Used by the one thread that ends the process, which may be in a signal
// handler on a small stack: not on the stack.
LineBuffer s_Lines;

// Why the connection went, as far as the game can tell. The X server closes
// a connection whose client was killed (a window manager's kill, xkill) and
// every one as it ends: the game's end of it then reads the server's close.
// An end that reads no close was given up by the game's own library, while
// the server kept it open.
char const* LossReason(int connection)
{
    pollfd watched{connection, POLLRDHUP, 0};
    bool const open = connection >= 0 && ::poll(&watched, 1, 0) >= 0 &&
                      (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
    return open ? "it failed on the game's side; the X server did not close it"
                : "the window was killed from outside, or the X server ended";
}

// The display-lost line, but for what found the loss and the newline.
void AddLostLine(LineBuffer& lines, EndingText const& text, bool launched, DisplayLossFinder finder, int connection)
{
    if (finder == DisplayLossFinder::WaylandConnection) {
        lines.Add(text.waylandLostStart);
        lines.Add("the compositor ended, or closed the game's connection");
    } else {
        lines.Add(text.lostStart);
        lines.Add(LossReason(connection));
    }
    lines.Add(launched ? "): the game ends at once, with what it saved before."
                       : "): the game does not start.");
}

char const* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGABRT:
        return "SIGABRT";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "a signal";
    }
}

// Ends the display-lost line: what found the loss, in words.
void AddFinder(LineBuffer& lines, DisplayLossFinder finder, int signal)
{
    switch (finder) {
    case DisplayLossFinder::XlibIOError:
        lines.Add(" Found by Xlib's I/O error on the connection.\n");
        return;
    case DisplayLossFinder::HangUpWatch:
        lines.Add(" Found by the hang-up watch: the connection hung up.\n");
        return;
    case DisplayLossFinder::Crash:
        lines.Add(" Found by a crash (");
        lines.Add(SignalName(signal));
        lines.Add(") with the connection broken.\n");
        return;
    case DisplayLossFinder::WaylandConnection: {
        char const* const said = ::strerrordesc_np(s_WaylandError.load());
        lines.Add(" Found by the Wayland connection's error (");
        lines.Add(said != nullptr ? said : "an unknown error");
        lines.Add(").\n");
        return;
    }
    }
    lines.Add("\n");
}

// The closing line, as the run's own says it, of a run ended by the loss.
void AddClosingLine(LineBuffer& lines, EndingText const& text, bool launched)
{
    lines.Add(text.closingStart);
    lines.AddFrames(s_FramesDrawn.load());
    lines.Add(" (exit status ");
    lines.AddNumber(DisplayLostExitStatus);
    lines.Add(")");
    if (!text.screenshotDir.empty()) {
        lines.Add("; ");
        lines.AddFrames(s_Screenshots.load());
        lines.Add(" written to ");
        lines.Add(text.screenshotDir);
    }
    ProgressOutcome const* const progress = launched ? ReadProgressRecord() : nullptr;
    if (!launched) {
        lines.Add("; progress not kept: the display was lost before the game started.\n");
    } else if (progress == nullptr) {
        lines.Add("; progress not kept: the display was lost before the game opened its progress files.\n");
    } else if (progress->kept) {
        lines.Add("; progress kept in ");
        lines.Add(text.documents);
        lines.Add(" as of its last save before the display was lost.\n");
    } else {
        lines.Add("; progress not kept: ");
        lines.AddWrittenOut(progress->whyNot);
        lines.Add(".\n");
    }
}

} // namespace

void PrepareDisplayLossEnding(std::string const& bundlePath, std::string const& documentsPath,
                              std::string const& screenshotDir)
{
    // Each text is kept for the process's life: the ending may be reading
    // the one before at any moment.
    static std::mutex mutex;
    static auto* const made = new std::vector<std::unique_ptr<EndingText>>;
    auto const named = [](char const* variable) {
        char const* name = std::getenv(variable);
        return ZUtil::WrittenOut(ZUtil::Shortened(name != nullptr ? name : ""));
    };
    auto text = std::make_unique<EndingText>();
    text->lostStart = "The connection to the display " + named("DISPLAY") + " was lost (";
    text->waylandLostStart = "The connection to the Wayland display " + named("WAYLAND_DISPLAY") + " was lost (";
    text->closingStart = "Window run of " + ZUtil::WrittenOut(ZUtil::ShortenedPath(bundlePath)) + " ended after ";
    text->screenshotDir = ZUtil::WrittenOut(ZUtil::ShortenedPath(screenshotDir));
    text->documents = ZUtil::WrittenOut(ZUtil::ShortenedPath(documentsPath));
    std::lock_guard lock(mutex);
    made->push_back(std::move(text));
    // A new run: nothing of an earlier one in the process counts.
    s_Launched.store(false);
    s_ClosedStatus.store(-1);
    NoteFramesForDisplayLoss(0, 0);
    s_Text.store(made->back().get());
}

void LeaveDisplayLossToTheGame() { s_Launched.store(true); }

void NoteFramesForDisplayLoss(std::uint64_t framesDrawn, std::uint64_t screenshots)
{
    s_FramesDrawn.store(framesDrawn);
    s_Screenshots.store(screenshots);
}

void NoteRunClosed(int status) { s_ClosedStatus.store(status); }

void EndProcessOnDisplayLoss(DisplayLossFinder finder, int signal, int connection)
{
    if (s_Ending.exchange(true)) {
        for (;;) {
            ::pause(); // the first thread ends the process
        }
    }
    int const closed = s_ClosedStatus.load();
    if (closed >= 0) {
        ::_exit(closed); // the run has said its last line
    }
    struct sigaction tooLong {};
    tooLong.sa_handler = OnEndingTooLong;
    sigemptyset(&tooLong.sa_mask);
    ::sigaction(SIGALRM, &tooLong, nullptr);
    ::alarm(5);
    // What the log's stream still holds goes first. (A signal handler
    // leaves the stream alone.)
    if (finder != DisplayLossFinder::Crash && HoldTheLog()) {
        std::fflush(stdout);
    }
    EndingText const* const text = s_Text.load();
    bool const launched = s_Launched.load();
    if (text == nullptr) {
        s_Lines.Add("The connection to the display was lost.");
        AddFinder(s_Lines, finder, signal);
    } else {
        AddLostLine(s_Lines, *text, launched, finder, connection);
        AddFinder(s_Lines, finder, signal);
        AddClosingLine(s_Lines, *text, launched);
    }
    s_Lines.WriteTo(STDOUT_FILENO);
    ::_exit(DisplayLostExitStatus);
}

void EndProcessOnWaylandDisplayLoss(int error)
{
    s_WaylandError.store(error);
    EndProcessOnDisplayLoss(DisplayLossFinder::WaylandConnection);
}

bool IsDisplayLost() { return s_Ending.load(); }

} // namespace App
