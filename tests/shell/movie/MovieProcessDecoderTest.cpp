// The game's side of a movie decoded by the program rux-movie: against the
// real program on the builder's movies, and against small programs of the
// tests' own in its place, for what the real one does not do.
#include "shell/MovieFiles.h"
#include "shell/IntroRun.h"

#include "shell/movie/library/MovieMessages.h"
#include "shell/movie/MovieChild.h"
#include "shell/movie/MoviePlayer.h"
#include "shell/movie/MovieScreen.h"
#include "shell/movie/MovieProcessDecoder.h"
#include "support/GLTest.h"
#include "support/TempDir.h"
#include "util/EscapedText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

namespace {

// The lines as the log writes them.
std::vector<std::string> AsLogged(std::vector<std::string> lines)
{
    for (std::string& line : lines) {
        line = ZUtil::WrittenOut(line);
    }
    return lines;
}

namespace fs = std::filesystem;
using namespace App::MovieMessages;
using App::MovieDecoderOptions;
using App::MovieProcessDecoder;
using testing::ElementsAre;
using ShellTest::Field;
using ShellTest::StatusOf;
using testing::HasSubstr;

constexpr MovieDecoderOptions Waiting{true, 64, 64};
constexpr MovieDecoderOptions InAWindow{false, 64, 64};

// What a picture shows, in a number: equal pictures give equal numbers.
std::size_t Digest(App::MoviePicture const& picture)
{
    std::string_view const bytes(reinterpret_cast<char const*>(picture.rgba.data()), picture.rgba.size());
    return std::hash<std::string_view>{}(bytes) ^ static_cast<std::size_t>(picture.width * 8191 + picture.height);
}

std::string OpenedSilent() { return Frame(Kind::Opened, PayloadWriter().U8(0).U32(0).U32(0).Bytes()); }
std::string OpenedWithSound(std::uint32_t rate, std::uint32_t channels)
{
    return Frame(Kind::Opened, PayloadWriter().U8(1).U32(rate).U32(channels).Bytes());
}
std::string Picture(std::uint32_t slot, std::uint32_t width, std::uint32_t height)
{
    return Frame(Kind::Picture, PayloadWriter().U32(slot).U32(width).U32(height).Bytes());
}
std::string Sound(std::size_t samples)
{
    return Frame(Kind::Sound, PayloadWriter().Samples(std::vector<std::int16_t>(samples, 100)).Bytes());
}
std::string Said(Kind kind, std::string const& text) { return Frame(kind, PayloadWriter().Text(text).Bytes()); }
std::string Answered() { return Frame(Kind::Answered, PayloadWriter().U8(0).Bytes()); }
std::string Notices(int count, std::string const& text)
{
    std::string notices;
    for (int i = 0; i < count; ++i) {
        notices += Said(Kind::Notice, text);
    }
    return notices;
}

// Whether the process is our child no more: reaped, not a zombie. Asked
// without reaping it, so that the game's own reaping is what is seen.
bool IsReaped(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

// The calling thread's time asleep so far (from an arbitrary start): the
// clock's time less the time it ran and the time it waited for a processor,
// so that a busy machine neither adds to it nor hides it. None when the
// kernel keeps no waits.
std::optional<std::chrono::nanoseconds> ThreadAsleep()
{
    auto const wall = std::chrono::steady_clock::now().time_since_epoch();
    timespec ran{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ran);
    std::ifstream schedule("/proc/thread-self/schedstat");
    std::int64_t onCpu = 0;
    std::int64_t waited = 0;
    if (!(schedule >> onCpu >> waited)) {
        return std::nullopt;
    }
    return wall - std::chrono::seconds(ran.tv_sec) - std::chrono::nanoseconds(ran.tv_nsec) -
           std::chrono::nanoseconds(waited);
}

// The processor this test may use with the highest number.
int LastProcessor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    int last = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        last = CPU_ISSET(cpu, &allowed) ? cpu : last;
    }
    return last;
}

// Whether the decoder has answered all it was asked (its word that it is
// confined, first): it sleeps reading the next request. Its state is read
// first: once the game has sent a request, the decoder sleeps again only
// after taking it, so a read of its requests seen after that is the next
// one's.
bool HasAnswered(pid_t decoder)
{
    return ShellTest::StateOf(decoder) == 'S' && ShellTest::DecoderReadsItsRequests(decoder);
}

bool PinTo(pid_t pid, int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return ::sched_setaffinity(pid, sizeof one, &one) == 0;
}

class MovieProcessDecoderTest : public testing::Test {
protected:
    MovieProcessDecoderTest()
    {
        // Ten pictures a second for a second: red, green, blue, red, ...
        MovieTest::WriteSolidMovie(m_Path, {MovieTest::Red, MovieTest::Green, MovieTest::Blue}, 10, 10, 1.0);
    }

    // A program in rux-movie's place, a shell's script that passes for
    // confined: it runs `script`, says it is confined (unless told not to),
    // writes `opening` on the answers' pipe, then, once the game has asked
    // for the first picture, runs `beforeAnswer` and writes `answer`; then
    // runs `afterAnswer`: waits, reading nothing.
    std::string FakeDecoder(std::string const& opening, std::string const& answer = "",
                            std::string const& script = "", std::string const& beforeAnswer = "",
                            bool saysConfined = true, std::string const& afterAnswer = "exec sleep 60")
    {
        return Fake(opening, answer, script,
                    AskedForAPicture() + "\n" + beforeAnswer + "\n" + Answer() + "\n" + afterAnswer, saysConfined);
    }

    // A shell's script in rux-movie's place that does nothing to confine
    // itself: it runs `script` alone.
    std::string UnconfinedDecoder(std::string const& script)
    {
        std::string const name = m_Dir.File("unconfined-" + std::to_string(m_Fakes++));
        std::ofstream(name) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(name, fs::perms::owner_all);
        return name;
    }

    // As FakeDecoder, but answering every request for a picture, each after
    // `beforeEach`.
    std::string AnsweringDecoder(std::string const& opening, std::string const& answer,
                                 std::string const& beforeEach)
    {
        return Fake(opening, answer, "",
                    "while :; do\n" + AskedForAPicture() + "\n" + beforeEach + "\n" + Answer() + " || exit\ndone");
    }

    TestSupport::TempDir m_Dir;
    std::string const m_Path = m_Dir.File("rgb.mp4");
    int m_Fakes = 0;

private:
    std::string Fake(std::string const& opening, std::string const& answer, std::string const& script,
                     std::string const& afterOpening, bool saysConfined = true)
    {
        // The game looks at it from outside for the filter of a decoder that
        // confined itself: the shell runs under one that allows everything.
        std::string const name = m_Dir.File("fake-" + std::to_string(m_Fakes++));
        std::ofstream(name + ".opening", std::ios::binary)
            << (saysConfined ? Frame(Kind::Confined) : std::string()) << opening;
        std::ofstream(name + ".answer", std::ios::binary) << answer;
        // The open's request, read byte by byte.
        std::size_t const open = Frame(Kind::Open, PayloadWriter().U32(0).U32(0).Text(m_Path).Bytes()).size();
        std::ofstream(name) << "#!" << RUX_MOVIE_SELF_CONFINING_SHELL << " /bin/sh\n"
                            << "answers='" << name << "'\n"
                            << script << "\n"
                            << "cat \"$answers.opening\" >&5\n"
                            << "dd bs=1 count=" << open << " <&" << RequestFd << " >/dev/null 2>&1\n"
                            << afterOpening << "\n";
        fs::permissions(name, fs::perms::owner_all);
        return name;
    }

    // Reads a request for a picture, byte by byte.
    static std::string AskedForAPicture()
    {
        std::size_t const asked = Frame(Kind::Advance, PayloadWriter().F64(0.0).Bytes()).size();
        return "dd bs=1 count=" + std::to_string(asked) + " <&" + std::to_string(RequestFd) + " >/dev/null 2>&1";
    }
    static std::string Answer() { return "cat \"$answers.answer\" >&" + std::to_string(ReplyFd); }
};

// A headless run waits for each answer: the same clock values give the same
// pictures and the same sound, every time. The decoder puts each new picture
// in the slot the game is not showing, so that no picture shown is torn.
TEST_F(MovieProcessDecoderTest, WaitingForEachAnswerTheSameClockGivesTheSamePicturesAndSound)
{
    struct Step {
        bool changed;
        std::size_t picture;
        std::size_t sound;
        bool ended;
    };
    auto const play = [this] {
        auto const decoder = App::OpenMovieDecoder(m_Path, Waiting);
        std::vector<Step> steps;
        std::uint8_t const* shown = nullptr;
        for (int frame = 0; frame < 90; ++frame) {
            double const seconds = frame / 60.0;
            bool const changed = decoder->AdvanceTo(seconds);
            steps.push_back({changed, Digest(decoder->GetPicture()), decoder->TakeSound(1u << 20).size(),
                             decoder->HasEnded(seconds)});
            if (changed) {
                EXPECT_NE(decoder->GetPicture().rgba.data(), shown) << "frame " << frame << ": the slot showing";
                shown = decoder->GetPicture().rgba.data();
            }
        }
        return steps;
    };
    std::vector<Step> const first = play();
    std::vector<Step> const second = play();
    ASSERT_EQ(first.size(), second.size());
    int changes = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first[i].changed, second[i].changed);
        EXPECT_EQ(first[i].picture, second[i].picture);
        EXPECT_EQ(first[i].sound, second[i].sound);
        EXPECT_EQ(first[i].ended, second[i].ended);
        changes += first[i].changed ? 1 : 0;
    }
    EXPECT_EQ(changes, 10) << "each of the ten pictures, once";
    EXPECT_TRUE(first.back().ended);
}

// A program in rux-movie's place holds from its first instruction, whatever
// it is, no privileges to gain and no capability (as root too), and an
// environment of its own: where libraries are, if the game was told, and
// nothing else of the game's. It has no filter until it loads its own. The
// game's own threads keep what they had; only the one that starts decoders
// gave them up.
TEST_F(MovieProcessDecoderTest, AProgramInTheDecodersPlaceHoldsNoPrivilegeFromItsStartAndTheGameKeepsItsOwn)
{
    std::map<std::string, std::string> const game = StatusOf("/proc/self/status");
    std::string const seen = m_Dir.File("status");
    std::string const environment = m_Dir.File("environ");
    std::string const program =
        UnconfinedDecoder("cat /proc/$$/status > '" + seen + "'; cat /proc/$$/environ > '" + environment + "'");
    EXPECT_THROW(MovieProcessDecoder(program, m_Path, Waiting), App::MovieError);

    std::map<std::string, std::string> const status = StatusOf(seen);
    EXPECT_EQ(Field(status, "NoNewPrivs"), "1");
    EXPECT_EQ(Field(status, "Seccomp"), "0");
    for (char const* const set : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) {
        EXPECT_EQ(Field(status, set), "0000000000000000") << set;
    }
    if (ShellTest::MayDropBoundingSets()) {
        EXPECT_EQ(Field(status, "CapBnd"), "0000000000000000");
    }
    char const* const libraries = std::getenv("LD_LIBRARY_PATH");
    EXPECT_EQ(ShellTest::FileBytes(environment),
              libraries != nullptr ? "LD_LIBRARY_PATH=" + std::string(libraries) + '\0' : "");

    int starters = 0;
    for (fs::directory_entry const& thread : fs::directory_iterator("/proc/self/task")) {
        std::map<std::string, std::string> const its = StatusOf((thread.path() / "status").string());
        if (Field(its, "Name") == "movie-starter") {
            ++starters;
            EXPECT_EQ(Field(its, "NoNewPrivs"), "1");
            EXPECT_EQ(Field(its, "CapEff"), "0000000000000000");
            continue;
        }
        for (char const* const field : {"NoNewPrivs", "Seccomp", "CapPrm", "CapEff", "CapBnd"}) {
            EXPECT_EQ(Field(its, field), Field(game, field)) << thread.path() << " " << field;
        }
    }
    EXPECT_EQ(starters, 1);
}

// A program in the decoder's place that does not confine itself (a stale
// build, say) is found out from outside when it says it is, and ended
// before it is sent the movie: it never learns the movie's name. (What it
// is sent is read by a process of its own, out of the group the game ends,
// to the end of the requests.)
TEST_F(MovieProcessDecoderTest, AProgramInItsPlaceThatDoesNotConfineItselfIsRefusedBeforeItIsSentTheMovie)
{
    std::string const received = m_Dir.File("received");
    std::string const confined = m_Dir.File("confined");
    std::ofstream(confined, std::ios::binary) << Frame(Kind::Confined);
    std::string const program = UnconfinedDecoder(
        "setsid sh -c 'touch \"$0.ready\"; cat <&" + std::to_string(RequestFd) +
        " > \"$0\"; touch \"$0.done\"' '" + received + "' &\n" + "while [ ! -e '" + received +
        ".ready' ]; do sleep 0.01; done\n" + "cat '" + confined + "' >&" + std::to_string(ReplyFd) +
        "\nexec sleep 60");
    try {
        MovieProcessDecoder decoder(program, m_Path, Waiting);
        ADD_FAILURE() << "opened";
    } catch (App::MovieError const& error) {
        EXPECT_EQ(std::string(error.what()), m_Path + ": its decoder is not confined (Seccomp: 0, not 2)");
    }
    ASSERT_TRUE(ShellTest::WaitFor([&] { return fs::exists(received + ".done"); }, std::chrono::seconds(30)));
    EXPECT_EQ(ShellTest::FileBytes(received), "");
}

// A game started in a sandbox whose system-call filter its decoder
// inherits: a program in the decoder's place that does not confine itself
// runs under that filter only, which is not its own, and is refused all the
// same. (In a process of its own: the filter holds for good.)
TEST_F(MovieProcessDecoderTest, AProgramInItsPlaceUnderOnlyTheSandboxsFilterOfTheGameIsRefused)
{
    std::string const confined = m_Dir.File("confined");
    std::ofstream(confined, std::ios::binary) << Frame(Kind::Confined);
    std::string const program =
        UnconfinedDecoder("cat '" + confined + "' >&" + std::to_string(ReplyFd) + "\nexec sleep 60");
    std::string const path = m_Path;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto const inTheSandbox = [&] {
        sock_filter allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
        sock_fprog const sandbox{1, &allow};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &sandbox) != 0) {
            return 2;
        }
        try {
            MovieProcessDecoder decoder(program, path, Waiting);
        } catch (App::MovieError const& error) {
            return std::string(error.what()) ==
                           path + ": its decoder is not confined (Seccomp_filters: 1, not more than 1)"
                       ? 0
                       : 3;
        }
        return 4;
    };
    EXPECT_EXIT(std::_Exit(inTheSandbox()),
        testing::ExitedWithCode(0), "");
}

// Pictures cross at most as large as the framebuffer the game draws at:
// larger ones are scaled down to fit, keeping their shape; none is scaled up.
TEST_F(MovieProcessDecoderTest, PicturesLargerThanTheFramebufferAreScaledDownToFitAndNoneUp)
{
    struct Case {
        int movieWidth;
        int movieHeight;
        int maxWidth;
        int maxHeight;
        int width;
        int height;
    };
    // The last: a width libswscale reads in blocks that run past a row's end.
    for (Case const c : {Case{64, 48, 32, 32, 32, 24}, Case{64, 48, 16, 64, 16, 12}, Case{64, 48, 960, 640, 64, 48},
                         Case{198, 34, 64, 64, 64, 11}}) {
        SCOPED_TRACE(testing::Message() << c.maxWidth << " x " << c.maxHeight);
        std::string const path = m_Dir.File("green.mp4");
        MovieTest::WriteSolidMovie(path, {MovieTest::Green}, 2, 10, 0.0, c.movieWidth, c.movieHeight);
        auto const decoder = App::OpenMovieDecoder(path, {true, c.maxWidth, c.maxHeight});
        ASSERT_TRUE(decoder->AdvanceTo(0.0));
        App::MoviePicture const& picture = decoder->GetPicture();
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        ASSERT_EQ(picture.rgba.size(), static_cast<std::size_t>(c.width * c.height * 4));
        for (std::size_t at : {std::size_t{0}, picture.rgba.size() - 4}) {
            EXPECT_TRUE(MovieTest::Near(picture.rgba[at], 0) && MovieTest::Near(picture.rgba[at + 1], 255) &&
                        MovieTest::Near(picture.rgba[at + 2], 0));
        }
    }
}

// The decoder dies, or stops answering, part way: the movie ends there, in
// one line that names it and says why, and the program is gone, reaped.
TEST_F(MovieProcessDecoderTest, ADecoderThatDiesOrHangsMidMovieEndsItWithOneLine)
{
    struct Case {
        int signal;
        char const* why;
    };
    for (Case const c : {Case{SIGSEGV, ShellTest::CrashedDecoder},
                         Case{SIGKILL, "its decoder died (Killed)"},
                         Case{SIGSTOP, "its decoder waited 10 s without working"}}) {
        SCOPED_TRACE(c.why);
        MovieProcessDecoder decoder(App::MovieProgram(), m_Path, Waiting);
        EXPECT_TRUE(decoder.AdvanceTo(0.0));
        EXPECT_THAT(decoder.TakeNotices(), testing::IsEmpty());
        pid_t const program = decoder.ProgramId();
        ASSERT_GT(program, 0);
        ::kill(program, c.signal);
        EXPECT_FALSE(decoder.AdvanceTo(0.5));
        EXPECT_TRUE(decoder.HasEnded(0.5));
        EXPECT_FALSE(decoder.AdvanceTo(0.6));
        EXPECT_THAT(decoder.TakeNotices(), ElementsAre(m_Path + " stopped: " + c.why));
        EXPECT_EQ(decoder.ProgramId(), -1);
        // Reaped apart, on a thread of its own: no zombie is left.
        EXPECT_TRUE(ShellTest::WaitFor([&] { return IsReaped(program); }, std::chrono::seconds(30)));
        EXPECT_EQ(decoder.GetPicture().width, 32) << "the last picture stays";
    }
}

// What the decoder program sends is outside input: a message that does not
// parse, or comes where it may not, ends the movie with a line; before the
// movie is open, as a movie not played. (Each fake sends its opening at
// once, its answer once the first picture is asked for.)
TEST_F(MovieProcessDecoderTest, AMessageFromTheDecoderThatDoesNotParseOrIsOutOfPlaceEndsTheMovie)
{
    std::string const why = "its decoder sent a message that does not parse or is out of place";
    struct Case {
        char const* name;
        std::string opening;
        std::string answer; // none: the movie is not played
        bool saysConfined = true; // first
    };
    std::string const silent = OpenedSilent();
    for (Case const& c : {
             Case{"a length past the bound", "\xff\xff\xff\x7f\x0a", ""},
             Case{"a length of nothing", std::string(4, '\0'), ""},
             Case{"a kind there is not", Frame(static_cast<Kind>(99)), ""},
             Case{"an open's answer cut short", Frame(Kind::Opened, PayloadWriter().U8(0).U32(0).Bytes()), ""},
             Case{"sound of three channels", OpenedWithSound(22050, 3), ""},
             Case{"a picture before the movie is open", Picture(0, 4, 4), ""},
             Case{"an open's answer before its word that it is confined", silent, "", false},
             Case{"its word that it is confined twice", Frame(Kind::Confined), ""},
             Case{"a picture before it is asked for", silent + Picture(0, 4, 4), Answered()},
             Case{"a slot that is not there", silent, Picture(2, 4, 4) + Answered()},
             Case{"a picture larger than asked for", silent, Picture(0, 65, 4) + Answered()},
             Case{"a picture of no rows", silent, Picture(0, 4, 0) + Answered()},
             Case{"sound from a silent movie", silent, Sound(2) + Answered()},
             Case{"sound past the second the clock allows", OpenedWithSound(8000, 1),
                  Sound(8000) + Sound(2) + Answered()},
             Case{"sound of half a frame", OpenedWithSound(8000, 2), Sound(3) + Answered()},
             Case{"sound of half a sample", OpenedWithSound(8000, 1), Frame(Kind::Sound, "\x01\x02\x03") + Answered()},
             Case{"more notices than an answer holds", silent, Notices(17, "notice") + Answered()},
         }) {
        SCOPED_TRACE(c.name);
        std::string const program = FakeDecoder(c.opening, c.answer, "", "", c.saysConfined);
        if (c.answer.empty()) {
            try {
                MovieProcessDecoder decoder(program, m_Path, Waiting);
                ADD_FAILURE() << "opened";
            } catch (App::MovieError const& error) {
                EXPECT_EQ(std::string(error.what()), m_Path + ": " + why);
            }
            continue;
        }
        MovieProcessDecoder decoder(program, m_Path, Waiting);
        EXPECT_FALSE(decoder.AdvanceTo(0.0));
        EXPECT_TRUE(decoder.HasEnded(0.0));
        EXPECT_THAT(decoder.TakeNotices(), testing::Contains(m_Path + " stopped: " + why));
        EXPECT_EQ(decoder.ProgramId(), -1);
    }
}

// A picture is taken only within the size the game asked for, each side
// against its own bound; the game asks for no more than 4096 on a side,
// whatever its framebuffer, and the real program plays what it asks for.
TEST_F(MovieProcessDecoderTest, APictureIsTakenOnlyWithinTheSizeAskedForEachSideAgainstItsOwn)
{
    struct Case {
        int maxWidth;
        int maxHeight;
        std::uint32_t width;
        std::uint32_t height;
        bool taken;
    };
    for (Case const c : {Case{64, 32, 64, 32, true}, Case{64, 32, 48, 16, true}, Case{64, 32, 65, 32, false},
                         Case{64, 32, 64, 33, false}, Case{32, 64, 48, 16, false}, Case{32, 64, 16, 48, true},
                         Case{5000, 16, 4096, 16, true}, Case{5000, 16, 4097, 16, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " in " << c.maxWidth << " x "
                                        << c.maxHeight);
        MovieProcessDecoder decoder(FakeDecoder(OpenedSilent(), Picture(1, c.width, c.height) + Answered()), m_Path,
                                    {true, c.maxWidth, c.maxHeight});
        EXPECT_EQ(decoder.AdvanceTo(0.0), c.taken);
        EXPECT_EQ(decoder.HasEnded(0.0), !c.taken);
        EXPECT_EQ(decoder.GetPicture().width, c.taken ? static_cast<int>(c.width) : 0);
    }
    MovieProcessDecoder decoder(App::MovieProgram(), m_Path, {true, 8192, 8192});
    EXPECT_TRUE(decoder.AdvanceTo(0.0));
    EXPECT_EQ(decoder.GetPicture().width, 32);
}

// The decoder's notices reach the log made safe to print and plainly its
// own, after the movie's path (which its words name first: said once), never
// in the form of the game's lines; an answer's sixteen whole; of a movie's,
// the first eight, then one line that says the rest are left out.
TEST_F(MovieProcessDecoderTest, TheDecodersNoticesAreMarkedAsItsOwnEscapedAndAtMostEightAMovieArePrinted)
{
    MovieProcessDecoder decoder(FakeDecoder(Said(Kind::Notice, m_Path + " \x1b[2Jopens") +
                                                Said(Kind::Notice, "Movie " + m_Path + " stopped: its decoder died") +
                                                OpenedSilent(),
                                            Notices(16, m_Path + " notices") + Answered()),
                                m_Path, Waiting);
    EXPECT_THAT(AsLogged(decoder.TakeNotices()),
                ElementsAre(m_Path + ": its decoder says it \\x1b[2Jopens",
                            m_Path + ": its decoder says: Movie " + m_Path + " stopped: its decoder died"));
    decoder.AdvanceTo(0.0);
    EXPECT_FALSE(decoder.HasEnded(0.0));
    std::vector<std::string> expected(6, m_Path + ": its decoder says it notices");
    expected.push_back(m_Path + ": more notices of its decoder are left out (the first 8 are printed)");
    EXPECT_EQ(decoder.TakeNotices(), expected);
}

// What the decoder says in words reaches the log made safe to print and
// marked as its own (its refusal to confine itself too, whatever words it
// takes: never as the game's finding), and its own end is said as it came.
TEST_F(MovieProcessDecoderTest, TheDecodersWordsAreEscapedAndItsEndBeforeAnswerIsSaid)
{
    struct Case {
        std::string said;
        bool saysConfined;
        std::string line;
    };
    for (Case const& c :
         {Case{Said(Kind::Refused, m_Path + " is \x1b[2Jnot a movie"), true,
               m_Path + ": its decoder says it is \\x1b[2Jnot a movie"},
          Case{Said(Kind::Refused, "Movie not played: /a.mp4"), true,
               m_Path + ": its decoder says: Movie not played: /a.mp4"},
          Case{Said(Kind::Refused, "no \x1b filter"), false,
               m_Path + ": its decoder says it cannot be confined: no \\x1b filter"},
          Case{Said(Kind::Refused, "its decoder's confinement cannot be checked: /proc is not mounted"), false,
               m_Path + ": its decoder says it cannot be confined: its decoder's confinement cannot be checked: "
                        "/proc is not mounted"}}) {
        try {
            MovieProcessDecoder decoder(FakeDecoder(c.said, "", "", "", c.saysConfined), m_Path, Waiting);
            ADD_FAILURE() << "opened";
        } catch (App::MovieError const& error) {
            EXPECT_EQ(ZUtil::WrittenOut(error.what()), c.line);
        }
    }
    try {
        MovieProcessDecoder decoder(FakeDecoder("", "", "exit 3"), m_Path, Waiting);
        ADD_FAILURE() << "opened";
    } catch (App::MovieError const& error) {
        EXPECT_EQ(std::string(error.what()),
                  m_Path + ": its decoder ended with exit status 3 as it started, before it was sent the movie");
    }
    // Its word that it cannot go on is its own, whatever form it takes.
    for (auto const& [failed, line] :
         {std::pair<std::string, std::string>{"out of\nmemory", "its decoder says: out of\\x0amemory"},
          {m_Path + " ends; its decoder died", "its decoder says it ends; its decoder died"}}) {
        MovieProcessDecoder decoder(FakeDecoder(OpenedSilent(), Said(Kind::Failed, failed)), m_Path, Waiting);
        decoder.AdvanceTo(0.0);
        EXPECT_THAT(AsLogged(decoder.TakeNotices()), ElementsAre(m_Path + " stopped: " + line));
    }
}

// What the decoder writes on its standard error before its first word is
// read as it comes, so that 100 KB of it hold nothing up: a decoder that
// then speaks plays, and one that ends has its first and last words
// printed, with how much was left out between them.
TEST_F(MovieProcessDecoderTest, ItsStandardErrorIsReadAsItStartsAndKeptWithinABound)
{
    std::string const much = "printf 'first words\\n' >&2; head -c 102400 /dev/zero | tr '\\0' x >&2; "
                             "printf '\\nlast words\\n' >&2";
    {
        MovieProcessDecoder decoder(FakeDecoder(OpenedSilent(), Picture(1, 16, 16) + Answered(), much), m_Path,
                                    Waiting);
        EXPECT_TRUE(decoder.AdvanceTo(0.0));
        EXPECT_THAT(decoder.TakeNotices(), testing::IsEmpty());
    }
    try {
        MovieProcessDecoder decoder(FakeDecoder("", "", much + "; exit 3"), m_Path, Waiting);
        ADD_FAILURE() << "opened";
    } catch (App::MovieError const& error) {
        // 102,424 bytes: the first and the last 256 are kept.
        EXPECT_EQ(ZUtil::WrittenOut(error.what()),
                  m_Path + ": its decoder ended with exit status 3 as it started, before it was sent the movie; its "
                           "decoder says: first words\\x0a" +
                      std::string(244, 'x') + " ... (101912 bytes left out) ... " + std::string(244, 'x') +
                      "\\x0alast words");
    }
}

// A SIGSYS that its confinement did not raise, sent by another process, is
// no refused call: the decoder's last word names the sender, passed on as
// its own beside how it ended.
TEST_F(MovieProcessDecoderTest, ADecodersWordThatAnotherProcessSentItSigsysIsPassedOnAsItsOwn)
{
    auto const sent = [](std::uint32_t sender) {
        return Frame(Kind::SignalFromOutside, PayloadWriter().U32(sender).Bytes());
    };
    struct Case {
        std::string said;
        char const* then; // the fake's end
        std::string line;
    };
    for (Case const& c :
         {Case{sent(4321), "kill -SYS $$",
               "its decoder died (Bad system call); its decoder says process 4321 sent it SIGSYS"},
          Case{sent(0), "kill -SYS $$",
               "its decoder died (Bad system call); its decoder says a process it cannot name sent it SIGSYS"},
          Case{sent(4321) + Answered(), "exec sleep 60",
               "its decoder sent a message that does not parse or is out of place; its decoder says process 4321 "
               "sent it SIGSYS"},
          Case{Frame(Kind::SignalFromOutside, "\x01\x02"), "exec sleep 60",
               "its decoder sent a message that does not parse or is out of place"}}) {
        SCOPED_TRACE(c.line);
        MovieProcessDecoder decoder(FakeDecoder(OpenedSilent(), c.said, "", "", true, c.then), m_Path, Waiting);
        decoder.AdvanceTo(0.0);
        EXPECT_THAT(decoder.TakeNotices(), ElementsAre(m_Path + " stopped: " + c.line));
    }
}

// The environment variable `name` set to `value` (unset for none) while it
// lives, as it was after.
class ScopedEnvironment {
public:
    ScopedEnvironment(char const* name, char const* value) : m_Name(name)
    {
        if (char const* const was = std::getenv(name)) {
            m_Was = was;
        }
        Set(value);
    }
    ~ScopedEnvironment() { Set(m_Was ? m_Was->c_str() : nullptr); }
    ScopedEnvironment(ScopedEnvironment const&) = delete;
    ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;

private:
    void Set(char const* value) const
    {
        if (value != nullptr) {
            ::setenv(m_Name, value, 1);
        } else {
            ::unsetenv(m_Name);
        }
    }

    char const* m_Name;
    std::optional<std::string> m_Was;
};

// A fault before the decoder's first word, of each signal a fault raises,
// may be its loader's or a library's (a library cut short faults on its
// missing pages), or the same signal sent from outside, as here: the line
// says a library may be damaged, naming the folders of LD_LIBRARY_PATH it
// was given, escaped. Another signal (a sandbox's SIGSYS), or a fault once
// it has spoken, blames no library.
TEST_F(MovieProcessDecoderTest, AFaultBeforeTheDecodersFirstWordSaysALibraryMayBeDamaged)
{
    std::string const started = " as it started, before it was sent the movie";
    std::string const damaged = ": a library it loads may be damaged or cut short";
    struct Case {
        char const* libraries; // LD_LIBRARY_PATH; none when null
        std::string signalled; // before its first word
        std::string line;
    };
    for (Case const& c :
         {Case{nullptr, "SEGV", "its decoder died (Segmentation fault)" + started + damaged},
          Case{"/opt/a\x1b[2J:/opt/b", "BUS",
               "its decoder died (Bus error)" + started + damaged +
                   " (it looks for them first in LD_LIBRARY_PATH: /opt/a\\x1b[2J:/opt/b)"},
          Case{nullptr, "ILL", "its decoder died (Illegal instruction)" + started + damaged},
          Case{nullptr, "FPE", "its decoder died (Floating point exception)" + started + damaged},
          Case{nullptr, "TRAP", "its decoder died (Trace/breakpoint trap)" + started + damaged},
          Case{"/opt/a", "SYS", "its decoder died (Bad system call)" + started}}) {
        SCOPED_TRACE(c.signalled);
        ScopedEnvironment const libraries("LD_LIBRARY_PATH", c.libraries);
        try {
            MovieProcessDecoder decoder(FakeDecoder("", "", "kill -" + c.signalled + " $$"), m_Path, Waiting);
            ADD_FAILURE() << "opened";
        } catch (App::MovieError const& error) {
            EXPECT_EQ(ZUtil::WrittenOut(error.what()), m_Path + ": " + c.line);
        }
    }
    ScopedEnvironment const libraries("LD_LIBRARY_PATH", "/opt/a");
    MovieProcessDecoder decoder(FakeDecoder(OpenedSilent(), "", "", "kill -SEGV $$"), m_Path, Waiting);
    decoder.AdvanceTo(0.0);
    EXPECT_THAT(decoder.TakeNotices(), ElementsAre(m_Path + " stopped: its decoder died (Segmentation fault)"));
}

// The picture memory is sealed at its size: a decoder that shrinks it to
// nothing cannot make the game's reads of a picture fault.
TEST_F(MovieProcessDecoderTest, ADecoderCannotShrinkThePictureMemoryUnderTheGame)
{
    std::string const program =
        FakeDecoder(OpenedSilent(), Picture(1, 64, 64) + Answered(),
                    "truncate -s 0 /proc/$$/fd/" + std::to_string(PictureMemoryFd) + " 2>/dev/null");
    MovieProcessDecoder decoder(program, m_Path, Waiting);
    ASSERT_TRUE(decoder.AdvanceTo(0.0));
    App::MoviePicture const& picture = decoder.GetPicture();
    ASSERT_EQ(picture.rgba.size(), 64u * 64u * 4u);
    EXPECT_EQ(picture.rgba.back(), 0) << "read to its last byte";
}

// The game ends its decoder with the whole of its process group: a process
// a program in its place starts before it says it is confined is gone once
// the movie is.
TEST_F(MovieProcessDecoderTest, AProcessAProgramInItsPlaceStartedEndsWithTheMovie)
{
    std::string const child = m_Dir.File("child");
    {
        MovieProcessDecoder decoder(
            FakeDecoder(OpenedSilent(), Picture(1, 16, 16) + Answered(), "sleep 300 & echo $! > '" + child + "'"),
            m_Path, Waiting);
        EXPECT_TRUE(decoder.AdvanceTo(0.0));
    }
    pid_t const pid = std::stoi(ShellTest::FileBytes(child));
    auto const gone = [pid] {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        return ShellTest::HasEnded(pid) || !std::getline(comm, name) || name != "sleep";
    };
    EXPECT_TRUE(ShellTest::WaitFor(gone, std::chrono::seconds(30)));
    if (!gone()) {
        ::kill(pid, SIGKILL);
    }
}

// A waiting run measures the answer's bound in the decoder's own work, so
// a busy machine cannot end its movie early: an answer that comes after
// seconds of idle waiting is taken, one that the decoder works on for more
// than the bound is not, and a decoder that does nothing at all (stopped)
// is given up on after the idle bound.
TEST_F(MovieProcessDecoderTest, WaitingTheAnswersBoundIsTheDecodersWorkAndAStoppedOneIsGivenUpOn)
{
    std::string const answer = Picture(1, 64, 64) + Answered();
    {
        MovieProcessDecoder decoder(FakeDecoder(OpenedSilent(), answer, "", "sleep 2"), m_Path, Waiting);
        EXPECT_TRUE(decoder.AdvanceTo(0.0));
        EXPECT_THAT(decoder.TakeNotices(), testing::IsEmpty());
    }
    {
        // Busy for ever before it would answer.
        MovieProcessDecoder decoder(FakeDecoder(OpenedSilent(), answer, "", "while :; do :; done"), m_Path, Waiting);
        EXPECT_FALSE(decoder.AdvanceTo(0.0));
        EXPECT_THAT(decoder.TakeNotices(), ElementsAre(m_Path + " stopped: its decoder gave no picture within 1 s"));
    }
    {
        MovieProcessDecoder decoder(FakeDecoder(OpenedSilent(), answer, "", "kill -STOP $$"), m_Path, Waiting);
        EXPECT_FALSE(decoder.AdvanceTo(0.0));
        EXPECT_THAT(decoder.TakeNotices(), ElementsAre(m_Path + " stopped: its decoder waited 10 s without working"));
    }
}

// A decoder that sleeps before each answer uses no processor time, so the
// answer's bound never ends it: its idling over the movie does, long before
// it could stretch a run of 300 frames to 300 s. It is reaped.
TEST_F(MovieProcessDecoderTest, WaitingADecoderThatSleepsBeforeEachAnswerIsEndedByItsIdlingOverTheMovie)
{
    MovieProcessDecoder decoder(AnsweringDecoder(OpenedSilent(), Answered(), "sleep 0.95"), m_Path, Waiting);
    pid_t const program = decoder.ProgramId();
    int answers = 0;
    for (int frame = 0; frame < 300 && !decoder.HasEnded(frame / 60.0); ++frame) {
        decoder.AdvanceTo(frame / 60.0);
        answers += decoder.HasEnded(frame / 60.0) ? 0 : 1;
    }
    EXPECT_THAT(decoder.TakeNotices(), ElementsAre(m_Path + " stopped: its decoder waited 10 s without working"));
    EXPECT_GE(answers, 5);
    EXPECT_LT(answers, 30) << "answers taken, each after 0.95 s asleep";
    EXPECT_TRUE(ShellTest::WaitFor([&] { return IsReaped(program); }, std::chrono::seconds(30)));
}

// A decoder that works, sharing one processor with many busy loops, takes
// many times its work in the clock's time: it is not cut short.
TEST_F(MovieProcessDecoderTest, WaitingADecoderThatWorksBesideBusyLoopsOnItsProcessorIsNotCutShort)
{
    // Busy in its own processor time (its user and system time, in ticks)
    // for 0.8 s, within the answer's bound of 1 s; shared with 15 loops, an
    // answer takes some 13 s of the clock's.
    std::string const ticks = std::to_string(::sysconf(_SC_CLK_TCK) * 8 / 10);
    std::string const work = "read -r s </proc/$$/stat; set -- $s; start=$((${14} + ${15}))\n"
                             "while read -r s </proc/$$/stat; set -- $s; [ $((${14} + ${15} - start)) -lt " +
                             ticks + " ]; do :; done";
    MovieProcessDecoder decoder(FakeDecoder(OpenedSilent(), Picture(1, 64, 64) + Answered(), "", work), m_Path,
                                Waiting);
    int const processor = LastProcessor();
    ASSERT_TRUE(PinTo(decoder.ProgramId(), processor));
    std::vector<std::unique_ptr<ShellTest::Child>> loops;
    for (int i = 0; i < 15; ++i) {
        loops.push_back(std::make_unique<ShellTest::Child>(
            std::vector<std::string>{"/bin/sh", "-c", "while :; do :; done"}, std::vector<std::string>{}));
        ASSERT_TRUE(loops.back()->Started());
        ASSERT_TRUE(PinTo(loops.back()->Pid(), processor));
    }
    EXPECT_TRUE(decoder.AdvanceTo(0.0));
    EXPECT_THAT(decoder.TakeNotices(), testing::IsEmpty());
    EXPECT_FALSE(decoder.HasEnded(0.0));
}

// In a window no call waits on the decoder more than a few milliseconds:
// one that never answers leaves the game's frames going, black, until the
// open's bound ends the movie as one not played. The wait is the game
// thread's time asleep in a call, which a busy machine neither lengthens
// nor hides (the kernel's counts can miss a wait for a processor now and
// then under load: the typical call is what is measured).
TEST_F(MovieProcessDecoderTest, InAWindowADecoderThatNeverAnswersHoldsNoFrameAndTheOpensBoundEndsIt)
{
    MovieProcessDecoder decoder(FakeDecoder(""), m_Path, InAWindow);
    int calls = 0;
    std::vector<std::chrono::nanoseconds> asleep;
    try {
        for (double seconds = 0.0; calls < 100000; seconds += 1.0 / 60.0) {
            ++calls;
            std::optional<std::chrono::nanoseconds> const before = ThreadAsleep();
            bool const changed = decoder.AdvanceTo(seconds);
            std::optional<std::chrono::nanoseconds> const after = ThreadAsleep();
            EXPECT_FALSE(changed);
            if (before && after) {
                asleep.push_back(*after - *before);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "never ended";
    } catch (App::MovieError const& error) {
        EXPECT_EQ(std::string(error.what()), m_Path + ": its decoder took more than 5 s to open it");
    }
    // A call that waited for the open would have been the only one.
    EXPECT_GT(calls, 10);
    if (!asleep.empty()) {
        std::nth_element(asleep.begin(), asleep.begin() + asleep.size() / 2, asleep.end());
        EXPECT_LT(asleep[asleep.size() / 2], std::chrono::milliseconds(15)) << "asleep in a call: it waits 3 ms";
    }
}

// In a window the open's bound counts the time the game ran: seconds in
// which the game itself did not run (stopped by Ctrl-Z or a debugger, no
// frame came) are not the decoder's, and a decoder that never answers is
// still ended by the bound.
TEST_F(MovieProcessDecoderTest, InAWindowTimeTheGameDidNotRunIsNotTheDecodersAndTheOpensBoundStillEndsIt)
{
    MovieProcessDecoder decoder(FakeDecoder(""), m_Path, InAWindow);
    auto const frame = [&decoder](double seconds) {
        decoder.AdvanceTo(seconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    };
    for (int i = 0; i < 60; ++i) {
        frame(i / 60.0);
    }
    std::this_thread::sleep_for(MovieProcessDecoder::OpenBound + std::chrono::seconds(1));
    ASSERT_NO_THROW(frame(1.0)) << "the seconds the game did not run were counted";
    try {
        // Some 300 calls make the bound's 5 s, at a frame's pace.
        for (int calls = 0; calls < 3000; ++calls) {
            frame(1.0 + calls / 60.0);
        }
        ADD_FAILURE() << "never ended";
    } catch (App::MovieError const& error) {
        EXPECT_EQ(std::string(error.what()), m_Path + ": its decoder took more than 5 s to open it");
    }
}

// In a window the movie's clock starts once it is open, however long the
// game has run, and each call shows what the decoder has answered by then.
TEST_F(MovieProcessDecoderTest, InAWindowTheMoviesClockStartsOnceItIsOpen)
{
    auto const decoder = App::OpenMovieDecoder(m_Path, InAWindow);
    int calls = 0;
    int changes = 0;
    int shown = 0; // calls from the first picture on
    for (double seconds = 1000.0; calls < 6000 && !decoder->HasEnded(seconds); seconds += 1.0 / 60.0) {
        ++calls;
        changes += decoder->AdvanceTo(seconds) ? 1 : 0;
        shown += changes > 0 ? 1 : 0;
        decoder->TakeSound(1u << 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_THAT(decoder->TakeNotices(), testing::IsEmpty());
    EXPECT_GE(shown, 55) << "a second of movie, at a 60th a call";
    EXPECT_LT(calls, 6000);
}

// The game's own work in a window, per frame of a movie of large pictures:
// taking the answer and uploading a picture no larger than the framebuffer,
// measured as the game thread's processor time, not the machine's clock.
using MovieProcessScreenTest = TestSupport::GLTest;

TEST_F(MovieProcessScreenTest, InAWindowNoFrameOfALargeMovieTakesTheGameThreadOver100Ms)
{
    TestSupport::TempDir dir;
    std::string const path = dir.File("large.mp4");
    MovieTest::WriteSolidMovie(path, {MovieTest::Red, MovieTest::Blue}, 6, 10, 0.0, 2048, 2048);
    {
        // Mesa's software renderer builds its textured drawing when first
        // asked: done here, once, and not counted as the movie's.
        std::vector<std::uint8_t> const white(4, 255);
        App::MovieScreen screen;
        screen.Upload({1, 1, white});
        screen.Draw(Width, Height);
    }
    auto decoder = std::make_unique<MovieProcessDecoder>(App::MovieProgram(), path,
                                                         MovieDecoderOptions{false, Width, Height});
    pid_t const program = decoder->ProgramId();
    App::MoviePlayer player(std::move(decoder));
    auto const threadSeconds = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    };
    double longest = 0.0;
    int frames = 0;
    for (bool playing = true; playing && frames < 6000; ++frames) {
        double const before = threadSeconds();
        playing = player.Show(frames / 60.0, Width, Height);
        longest = std::max(longest, threadSeconds() - before);
        // Between frames, outside the game's calls, the decoder's answer is
        // awaited: on a machine too busy to decode a large picture within the
        // window's bound on the player's clock, the movie would end early and
        // the frames measured would upload none of its later pictures.
        ShellTest::WaitFor([&] { return ShellTest::HasEnded(program) || HasAnswered(program); },
                           std::chrono::seconds(60), std::chrono::milliseconds(1));
    }
    EXPECT_LT(longest, 0.1) << "seconds of the game thread's time in one frame";
    EXPECT_GE(frames, 36) << "the movie played its 0.6 s";
    EXPECT_LT(frames, 6000);
    TestSupport::Pixel const centre = PixelAt(32, 32);
    EXPECT_TRUE(MovieTest::Near(centre.r, 0) && MovieTest::Near(centre.b, 255)) << "its last picture, blue";
}

} // namespace
