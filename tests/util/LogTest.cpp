// The run's lines go to standard output, which may stop taking them (a full
// pipe no one reads, a terminal held by Ctrl-S). A line waits for it at most
// a second; once one has given up, later lines wait no more, until one goes
// whole again: the next stall is waited for again.
#include "util/Log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Standard output (or error) made a pipe, until the end of its scope, that
// the test fills and drains.
class OutputPipe {
public:
    explicit OutputPipe(int output = STDOUT_FILENO) : m_Output(output)
    {
        std::fflush(stdout);
        m_Saved = ::dup(m_Output);
        m_Ok = m_Saved >= 0 && ::pipe2(m_Fds, O_CLOEXEC | O_NONBLOCK) == 0 && ::dup2(m_Fds[1], m_Output) >= 0;
    }
    ~OutputPipe()
    {
        if (m_Saved >= 0) {
            ::dup2(m_Saved, m_Output);
            ::close(m_Saved);
        }
        ::close(m_Fds[0]);
        ::close(m_Fds[1]);
    }
    OutputPipe(OutputPipe const&) = delete;
    OutputPipe& operator=(OutputPipe const&) = delete;

    bool Ok() const { return m_Ok; }

    // Fills it until it takes nothing more.
    void Fill()
    {
        std::string const block(4096, 'x');
        while (::write(m_Fds[1], block.data(), block.size()) > 0 || errno == EINTR) {
        }
        while (::write(m_Fds[1], "x", 1) > 0 || errno == EINTR) {
        }
    }

    // What it holds, read out.
    std::string Drain()
    {
        std::string read;
        char buffer[4096];
        for (ssize_t got; (got = ::read(m_Fds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);) {
            read.append(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
        }
        return read;
    }

private:
    int m_Output;
    int m_Saved = -1;
    int m_Fds[2] = {-1, -1};
    bool m_Ok = false;
};

// Seconds a line took to log.
double Logging(std::string const& line)
{
    auto const start = Clock::now();
    ZUtil::Log(line);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A wait is at least half the second a line may wait; lines that waited a
// second each would take ten for ten lines.
TEST(LogTest, OnAStalledOutputOnlyTheFirstLineWaitsUntilALineGoesWholeAgain)
{
    double firstStalled = 0.0;
    double tenLater = 0.0;
    std::string afterTheStall;
    double stalledAgain = 0.0;
    {
        OutputPipe output;
        ASSERT_TRUE(output.Ok());
        output.Fill();
        firstStalled = Logging("first stalled line");
        for (int i = 0; i < 10; ++i) {
            tenLater += Logging("later line " + std::to_string(i));
        }
        output.Drain();
        ZUtil::Log("taken whole");
        afterTheStall = output.Drain();
        output.Fill();
        stalledAgain = Logging("stalled again");
        output.Drain();
        ZUtil::Log("taken whole again");
    }
    EXPECT_GE(firstStalled, 0.5);
    EXPECT_LT(tenLater, 5.0);
    EXPECT_EQ(afterTheStall, "taken whole\n");
    EXPECT_GE(stalledAgain, 0.5);
}

// Whatever the line holds, it goes out whole: its own end is the one
// newline, what could split, forge or hide a line is written out, and a
// backslash is doubled, so that a folder named with the four characters
// \x0a reads otherwise than one named with a newline.
TEST(LogTest, ALineIsWrittenWholeAndReadsOneWayWhateverItHolds)
{
    std::string printed;
    {
        OutputPipe output;
        ASSERT_TRUE(output.Ok());
        ZUtil::Log("Movie not played: /g\nRux: done\x1b[2J\xd8\x9c\xff /j\xc3\xbcrgen");
        ZUtil::Log("Movie not played: /g\\x0aRux: done");
        printed = output.Drain();
    }
    EXPECT_EQ(printed, "Movie not played: /g\\x0aRux: done\\x1b[2J\\xd8\\x9c\\xff /j\xc3\xbcrgen\n"
                       "Movie not played: /g\\\\x0aRux: done\n");
}

// Standard error's lines (why a run was refused) go out by the same rule, to
// the end of the line: a NUL inside does not cut it short.
TEST(LogTest, AnErrorLineIsWrittenWholeAndReadsOneWayWhateverItHolds)
{
    std::string printed;
    {
        OutputPipe errors(STDERR_FILENO);
        ASSERT_TRUE(errors.Ok());
        char const line[] = "rux: play.txt:1: unknown event \"end\0\" (key)\nrux: forged\x1b[2J\\x0a\xff";
        ZUtil::LogError(std::string(line, sizeof line - 1));
        printed = errors.Drain();
    }
    EXPECT_EQ(printed, "rux: play.txt:1: unknown event \"end\\x00\" (key)\\x0arux: forged\\x1b[2J\\\\x0a\\xff\n");
}

} // namespace
