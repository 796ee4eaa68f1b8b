#include "util/Log.h"

#include "util/EscapedText.h"
#include "util/WholeWrite.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>

namespace ZUtil {

namespace {

using Clock = std::chrono::steady_clock;

// How long one line may wait for an output that takes nothing (a full pipe,
// a terminal held by Ctrl-S). Past it the output counts as stalled: later
// lines are written only as far as it takes them at once, until one goes
// whole again, so that the game, and its quit, never wait on it again.
constexpr std::chrono::milliseconds OutputPatience{1000};

// Whether the descriptor takes bytes before the deadline.
bool WritableBefore(int fd, Clock::time_point deadline)
{
    for (;;) {
        auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd output{fd, POLLOUT, 0};
        int const ready = ::poll(&output, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready >= 0 || errno != EINTR) {
            return ready > 0;
        }
    }
}

// Standard output as the log writes it. A regular file is written as it is:
// it takes every byte at once or fails. Anything else (a terminal, a pipe)
// may block: it is written through a description of its own, opened without
// blocking, so that the shell's description of the same terminal keeps its
// flags; where none can be opened (a socket, a terminal of another user's),
// through standard output itself, a pipe's worth at a time once poll says
// it takes bytes.
class StandardOutput {
public:
    // Writes what the output takes of text, waiting for it until the deadline.
    void Write(std::string_view text)
    {
        struct stat output {};
        if (::fstat(STDOUT_FILENO, &output) != 0) {
            return; // closed: nothing to write to
        }
        if (S_ISREG(output.st_mode)) {
            WriteWholeTo(STDOUT_FILENO, text);
            return;
        }
        int const own = OwnDescriptorOf(output);
        Clock::time_point const deadline = Clock::now() + (m_Stalled ? Clock::duration::zero() : OutputPatience);
        std::size_t done = 0;
        while (done < text.size()) {
            int const fd = own >= 0 ? own : STDOUT_FILENO;
            std::size_t count = text.size() - done;
            if (own < 0) {
                if (!WritableBefore(fd, deadline)) {
                    break;
                }
                count = std::min<std::size_t>(count, PIPE_BUF);
            }
            ssize_t const wrote = ::write(fd, text.data() + done, count);
            if (wrote > 0) {
                done += static_cast<std::size_t>(wrote);
            } else if (wrote < 0 && errno == EINTR) {
                continue;
            } else if (!(wrote < 0 && errno == EAGAIN && WritableBefore(fd, deadline))) {
                break; // gone (EIO, EPIPE), or still full at the deadline
            }
        }
        m_Stalled = done < text.size();
        m_Cut = done > 0 && done < text.size();
    }

    // A line after one the output took only part of starts on a line of its own.
    bool Cut() const { return m_Cut; }

private:
    // This process's own non-blocking description of what standard output
    // is now, or -1.
    int OwnDescriptorOf(struct stat const& output)
    {
        if (m_Opened && m_Device == output.st_dev && m_Inode == output.st_ino) {
            return m_Own;
        }
        if (m_Own >= 0) {
            ::close(m_Own); // standard output was redirected since
        }
        m_Own = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat opened {};
        if (m_Own >= 0 && (::fstat(m_Own, &opened) != 0 || opened.st_dev != output.st_dev ||
                           opened.st_ino != output.st_ino)) {
            ::close(m_Own);
            m_Own = -1;
        }
        m_Opened = true;
        m_Device = output.st_dev;
        m_Inode = output.st_ino;
        return m_Own;
    }

    bool m_Opened = false; // for the output m_Device and m_Inode name
    int m_Own = -1;
    dev_t m_Device = 0;
    ino_t m_Inode = 0;
    bool m_Stalled = false;
    bool m_Cut = false;
};

} // namespace

void Log(std::string const& line)
{
    // Written out here, where every line is written, so that none is split,
    // reordered, hidden or read as another by what it echoes.
    std::string const whole = WrittenOut(line);
    // Under the lock of stdout's stream, which keeps lines from several
    // threads whole, and which the program's end on a lost display holds to
    // keep its closing line last.
    static StandardOutput output;
    ::flockfile(stdout);
    output.Write((output.Cut() ? "\n" : "") + whole + '\n');
    ::funlockfile(stdout);
}

void LogError(std::string const& line)
{
    // What the log's stream still holds goes first.
    std::fflush(stdout);
    WriteWholeTo(STDERR_FILENO, WrittenOut(line) + '\n');
}

} // namespace ZUtil
