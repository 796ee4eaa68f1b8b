// Replacing a file whole through a temporary file beside it, in a folder that
// other machines may write to as well; and removing, at a later start, what
// writers of this machine left there as they died.
#include "shell/files/AtomicFile.h"
#include "shell/files/LeftTemporaryFiles.h"
#include "shell/ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The temporary files in the folder.
std::vector<std::string> TemporaryFilesIn(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(".rux-tmp-", 0) == 0) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

// Tells the test the writer is stuck mid-write, then stays there until killed.
int s_Stuck = -1;
extern "C" void OnFileTooLarge(int)
{
    char const byte = 1;
    (void)::write(s_Stuck, &byte, 1);
    for (;;) {
        ::pause();
    }
}

// A child process that starts replacing path through the real writer and is
// held mid-write (past 4 KiB of the bytes, its temporary file open and
// locked) until it is killed. Its process id, once it is held.
pid_t WriterHeldMidWrite(std::string const& path)
{
    int stuck[2];
    if (::pipe(stuck) != 0) {
        return -1;
    }
    pid_t const child = ::fork();
    if (child == 0) {
        ::close(stuck[0]);
        s_Stuck = stuck[1];
        struct sigaction action {};
        action.sa_handler = OnFileTooLarge;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGXFSZ, &action, nullptr);
        rlimit const limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        App::ReplaceFileAtomically(path, std::string(1 << 20, 'n'));
        ::_exit(1); // the write was never held
    }
    ::close(stuck[1]);
    char byte = 0;
    bool const held = child > 0 && ::read(stuck[0], &byte, 1) == 1;
    ::close(stuck[0]);
    if (!held && child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return held ? child : -1;
}

// A temporary file's name as a writer of that host and process id gives it.
std::string TempName(std::string const& host, long pid, std::string const& random = "0123456789abcdef")
{
    return ".rux-tmp-" + host + "-" + std::to_string(pid) + "-" + random + "-1";
}

// No process here ever has this id: it is above the kernel's largest.
constexpr long NeverAProcess = 99999999;

TEST(AtomicFileTest, ATemporaryNameAnotherWriterHoldsIsLeftAloneAndTheNextNameIsUsed)
{
    TestSupport::TempDir dir;
    std::ofstream(dir.File(".rux-tmp-taken")) << "another machine's half-written value";
    std::vector<std::string> names{".rux-tmp-taken", ".rux-tmp-free"};
    std::size_t next = 0;
    auto const makeName = [&] { return names.at(next++); };

    EXPECT_EQ(App::ReplaceFileAtomically(dir.File("k.value"), "mine", nullptr, makeName), std::nullopt);
    EXPECT_EQ(ShellTest::FileBytes(dir.File("k.value")), "mine");
    EXPECT_EQ(ShellTest::FileBytes(dir.File(".rux-tmp-taken")), "another machine's half-written value");
    EXPECT_FALSE(fs::exists(dir.File(".rux-tmp-free")));

    // Every name taken: the write fails and still removes nothing.
    auto const alwaysTaken = [] { return std::string(".rux-tmp-taken"); };
    EXPECT_NE(App::ReplaceFileAtomically(dir.File("k.value"), "later", nullptr, alwaysTaken), std::nullopt);
    EXPECT_EQ(ShellTest::FileBytes(dir.File(".rux-tmp-taken")), "another machine's half-written value");
    EXPECT_EQ(ShellTest::FileBytes(dir.File("k.value")), "mine");
}

TEST(AtomicFileTest, TemporaryNamesCarryTheHostAndARandomPartAndNeverRepeat)
{
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    std::string const first = App::TemporaryFileName();
    std::string const second = App::TemporaryFileName();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(".rux-tmp-", 0), 0u) << first;
    EXPECT_NE(first.find("-" + std::to_string(::getpid()) + "-"), std::string::npos) << first;
    // host, pid, a random part of 16 hex digits, the counter
    std::string const afterPid = first.substr(first.find("-" + std::to_string(::getpid()) + "-") + 1);
    EXPECT_EQ(afterPid.find('-', afterPid.find('-') + 1) - afterPid.find('-') - 1, 16u) << first;
    if (std::string(host).find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") ==
        std::string::npos) {
        EXPECT_EQ(first.rfind(std::string(".rux-tmp-") + host + "-", 0), 0u) << first;
    }
}

// A writer killed mid-write leaves its temporary file; the cleanup a start
// calls leaves it while the writer lives, and removes it once it is dead.
// The file it was replacing keeps what it held.
TEST(AtomicFileTest, AKilledWritersTemporaryFileIsRemovedAndALiveWritersIsNot)
{
    TestSupport::TempDir dir;
    std::ofstream(dir.File("k.value")) << "before";
    pid_t const writer = WriterHeldMidWrite(dir.File("k.value"));
    ASSERT_GT(writer, 0) << "the writer was not held mid-write";
    std::vector<std::string> const left = TemporaryFilesIn(dir.Path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_GE(fs::file_size(dir.Path() / left[0]), 4096u) << "held mid-write";
    {
        App::FileDescriptor const probe(::open((dir.Path() / left[0]).c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_NE(App::TryLockWholeFile(probe.Get(), F_RDLCK), 0) << "the writer holds its temporary file's lock";
    }

    EXPECT_EQ(App::RemoveLeftTemporaryFiles(dir.Path().string()), 0u) << "its writer is still at work";
    EXPECT_EQ(TemporaryFilesIn(dir.Path()), left);

    ::kill(writer, SIGKILL);
    ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);
    EXPECT_EQ(App::RemoveLeftTemporaryFiles(dir.Path().string()), 1u);
    EXPECT_THAT(TemporaryFilesIn(dir.Path()), testing::IsEmpty());
    EXPECT_EQ(ShellTest::FileBytes(dir.File("k.value")), "before");
}

// Only a dead writer's temporary file of this machine goes, a regular file
// that no writer holds: the names and files beside it stay as they are.
TEST(AtomicFileTest, TheCleanupRemovesNothingButADeadWritersTemporaryFile)
{
    TestSupport::TempDir dir;
    std::string const host = App::ThisHostInTemporaryNames();
    std::string const dead = TempName(host, NeverAProcess);
    std::vector<std::string> const kept{
        TempName("another-machine", NeverAProcess), // the folder is shared with it
        TempName(host, ::getpid()),                 // a writer that runs here
        TempName(host, NeverAProcess, "0123456789abcdeF"),
        TempName(host, NeverAProcess, "0123456789abcde"),
        TempName(host, NeverAProcess) + ".png",
        "rux-tmp-" + host + "-99999999-0123456789abcdef-1",
        ".rux-tmp-" + host + "-099999999-0123456789abcdef-1",
        ".rux-tmp-taken",
        "k.value",
    };
    for (std::string const& name : kept) {
        std::ofstream(dir.File(name)) << "kept";
    }
    std::ofstream(dir.File(dead)) << "half a value";

    // A writer whose process id means nothing here (one in another process
    // namespace, say) still holds its file's lock: its file stays.
    std::string const held = TempName(host, NeverAProcess, "fedcba9876543210");
    std::ofstream(dir.File(held)) << "being written";
    int const holder = ::open(dir.File(held).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(App::TryLockWholeFile(holder, F_WRLCK), 0);

    // Named as a dead writer's file, but not a regular file: a link (to a
    // file outside), a folder, a fifo.
    TestSupport::TempDir outside;
    std::ofstream(outside.File("precious")) << "precious";
    std::string const link = TempName(host, NeverAProcess, "1111111111111111");
    fs::create_symlink(outside.File("precious"), dir.File(link));
    std::string const folder = TempName(host, NeverAProcess, "2222222222222222");
    fs::create_directory(dir.File(folder));
    std::string const fifo = TempName(host, NeverAProcess, "3333333333333333");
    ASSERT_EQ(::mkfifo(dir.File(fifo).c_str(), 0600), 0);

    EXPECT_EQ(App::RemoveLeftTemporaryFiles(dir.Path().string()), 1u);
    EXPECT_FALSE(fs::exists(dir.File(dead)));
    for (std::string const& name : kept) {
        EXPECT_EQ(ShellTest::FileBytes(dir.File(name)), "kept") << name;
    }
    EXPECT_EQ(ShellTest::FileBytes(dir.File(held)), "being written");
    EXPECT_TRUE(fs::is_symlink(dir.File(link)));
    EXPECT_EQ(ShellTest::FileBytes(outside.File("precious")), "precious");
    EXPECT_TRUE(fs::is_directory(dir.File(folder)));
    EXPECT_TRUE(fs::is_fifo(dir.File(fifo)));

    ::close(holder); // the writer dies: its file goes at the next start
    EXPECT_EQ(App::RemoveLeftTemporaryFiles(dir.Path().string()), 1u);
    EXPECT_FALSE(fs::exists(dir.File(held)));
    EXPECT_EQ(App::RemoveLeftTemporaryFiles(dir.File("missing")), 0u);
}

// The names the writer gives are the ones the cleanup reads back.
TEST(AtomicFileTest, ATemporaryNameSaysWhoWroteIt)
{
    std::optional<App::TemporaryFileWriter> const writer = App::WriterOfTemporaryFile(App::TemporaryFileName());
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->host, App::ThisHostInTemporaryNames());
    EXPECT_EQ(writer->pid, ::getpid());
    std::optional<App::TemporaryFileWriter> const dotted = App::WriterOfTemporaryFile(TempName("a-b.c-d", 42));
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted->host, "a-b.c-d");
    EXPECT_EQ(dotted->pid, 42);
    for (std::string const& name : {TempName("", 42), TempName("h", 0), std::string(".rux-tmp-h-42-0123456789abcdef-"),
                                    TempName("h", 4294967296), TempName("h_x", 42)}) {
        EXPECT_FALSE(App::WriterOfTemporaryFile(name)) << name;
    }
}

// A start's cleanup runs over and over while a writer whose process id means
// nothing here (so only the lock tells) replaces a file again and again:
// a cleanup that takes a fresh temporary file before its writer locks it
// costs the writer that name only, never a write.
TEST(AtomicFileTest, ACleanupRacingAWriterNeverCostsAWrite)
{
    TestSupport::TempDir dir;
    std::string const host = App::ThisHostInTemporaryNames();
    unsigned long next = 0;
    auto const makeName = [&] {
        char random[17];
        std::snprintf(random, sizeof random, "%016lx", ++next);
        return TempName(host, NeverAProcess, random);
    };
    std::atomic<bool> done{false};
    std::thread cleaner([&] {
        while (!done) {
            App::RemoveLeftTemporaryFiles(dir.Path().string());
        }
    });
    int failed = 0;
    for (int write = 0; write < 300; ++write) {
        failed += App::ReplaceFileAtomically(dir.File("k.value"), std::to_string(write), nullptr, makeName) ? 1 : 0;
    }
    done = true;
    cleaner.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(ShellTest::FileBytes(dir.File("k.value")), "299");
}

} // namespace
