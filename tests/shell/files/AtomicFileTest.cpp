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
#include <grp.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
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

// Tells the test a child is ready, then stays until killed.
extern "C" void SayReadyAndStay(int ready)
{
    char const byte = 1;
    // A test that is gone hears nothing either way.
    [[maybe_unused]] ssize_t const told = ::write(ready, &byte, 1);
    for (;;) {
        ::pause();
    }
}

// A child process that runs body (given the descriptor to say it is ready
// on, with SayReadyAndStay; body never returns). Its process id once it is
// ready, or -1 (killed) when it never was.
template <typename Body>
pid_t ReadyChild(Body body)
{
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    pid_t const child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        body(ready[1]);
        ::_exit(1);
    }
    ::close(ready[1]);
    char byte = 0;
    bool const isReady = child > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!isReady && child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return isReady ? child : -1;
}

// Where the writer held mid-write says so.
int s_Stuck = -1;
extern "C" void OnFileTooLarge(int) { SayReadyAndStay(s_Stuck); }

// A child process that starts replacing path through the real writer and is
// held mid-write (past 4 KiB of the bytes, its temporary file open and
// locked) until it is killed. Its process id, once it is held.
pid_t WriterHeldMidWrite(std::string const& path)
{
    return ReadyChild([&](int ready) {
        s_Stuck = ready;
        struct sigaction action {};
        action.sa_handler = OnFileTooLarge;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGXFSZ, &action, nullptr);
        rlimit const limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        App::ReplaceFileAtomically(path, std::string(1 << 20, 'n')); // the write was never held if it returns
    });
}

// A temporary file's name as a writer of that host, machine and process id
// gives it (of the older form, as earlier builds gave it, with no machine).
std::string TempName(std::string const& host, long pid, std::string const& random = "0123456789abcdef",
                     std::string const& machine = App::ThisMachineInTemporaryNames())
{
    return ".rux-tmp-" + host + (machine.empty() ? "" : "_" + machine) + "-" + std::to_string(pid) + "-" + random +
           "-1";
}
std::string OldFormTempName(std::string const& host, long pid, std::string const& random)
{
    return TempName(host, pid, random, "");
}

// A machine id that is not this machine's.
std::string AnotherMachine()
{
    return App::ThisMachineInTemporaryNames() == "0123456789ab" ? "ba9876543210" : "0123456789ab";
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

TEST(AtomicFileTest, TemporaryNamesCarryTheHostTheMachineAndARandomPartAndNeverRepeat)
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
        std::string const machine = App::ThisMachineInTemporaryNames();
        EXPECT_EQ(first.rfind(std::string(".rux-tmp-") + host + (machine.empty() ? "" : "_" + machine) + "-", 0), 0u)
            << first;
    }
}

// MACHINE comes from the machine's id, or the boot's where the machine has
// none; it shows neither, and two ids give two MACHINEs.
TEST(AtomicFileTest, TheMachineInTemporaryNamesIsAHashOfTheMachinesIdOrTheBoots)
{
    std::string const machineId = "3d1219c7c4c5404aaa1f6d2a48adfda4\n";
    std::string const bootId = "27b1ef3b-f109-4092-9170-8a921bcc4198\n";
    std::string const machine = App::MachineInTemporaryNames(machineId, bootId);
    EXPECT_THAT(machine, testing::MatchesRegex("[0-9a-f]{12}"));
    EXPECT_NE(machine, machineId.substr(0, 12)) << "the id shows through";
    EXPECT_EQ(App::MachineInTemporaryNames(machineId, ""), machine);
    EXPECT_NE(App::MachineInTemporaryNames("3d1219c7c4c5404aaa1f6d2a48adfda5\n", bootId), machine);

    std::string const fromBoot = App::MachineInTemporaryNames("", bootId);
    EXPECT_THAT(fromBoot, testing::MatchesRegex("[0-9a-f]{12}"));
    EXPECT_NE(fromBoot, machine);
    for (std::string const& none : {std::string("uninitialized\n"), std::string(32, '0') + "\n",
                                    std::string("3D1219C7C4C5404AAA1F6D2A48ADFDA4\n"), machineId.substr(0, 31),
                                    machineId.substr(0, 32) + "0\n"}) {
        EXPECT_EQ(App::MachineInTemporaryNames(none, bootId), fromBoot) << none;
    }
    EXPECT_EQ(App::MachineInTemporaryNames("", ""), "");
    EXPECT_EQ(App::MachineInTemporaryNames("uninitialized\n", "27b1ef3b-f109-4092-9170\n"), "");

    std::string const thisMachineId = ShellTest::FileBytes("/etc/machine-id");
    std::string const thisBootId = ShellTest::FileBytes("/proc/sys/kernel/random/boot_id");
    EXPECT_EQ(App::ThisMachineInTemporaryNames(), App::MachineInTemporaryNames(thisMachineId, thisBootId));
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
    // An earlier build's name, with no machine: this host's is taken for this machine's.
    std::string const deadOldForm = OldFormTempName(host, NeverAProcess, "abababababababab");
    std::vector<std::string> const kept{
        TempName("another-machine", NeverAProcess), // the folder is shared with it
        OldFormTempName("another-machine", NeverAProcess, "0123456789abcdef"),
        TempName(host, NeverAProcess, "0123456789abcdef", AnotherMachine()), // of one host name with this
        TempName(host, ::getpid()),                                         // a writer that runs here
        TempName(host, NeverAProcess, "0123456789abcdef", "0123456789AB"),
        TempName(host, NeverAProcess, "0123456789abcdef", "0123456789a"),
        TempName(host + "_0123456789ab", NeverAProcess, "0123456789abcdef", AnotherMachine()),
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
    std::ofstream(dir.File(deadOldForm)) << "half a value";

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

    EXPECT_EQ(App::RemoveLeftTemporaryFiles(dir.Path().string()), 2u);
    EXPECT_FALSE(fs::exists(dir.File(dead)));
    EXPECT_FALSE(fs::exists(dir.File(deadOldForm)));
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
    EXPECT_EQ(writer->machine, App::ThisMachineInTemporaryNames());
    EXPECT_EQ(writer->pid, ::getpid());
    std::optional<App::TemporaryFileWriter> const dotted =
        App::WriterOfTemporaryFile(TempName("a-b.c-d", 42, "0123456789abcdef", "00112233aabb"));
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted->host, "a-b.c-d");
    EXPECT_EQ(dotted->machine, "00112233aabb");
    EXPECT_EQ(dotted->pid, 42);
    std::optional<App::TemporaryFileWriter> const oldForm =
        App::WriterOfTemporaryFile(OldFormTempName("a-b", 42, "0123456789abcdef"));
    ASSERT_TRUE(oldForm);
    EXPECT_EQ(oldForm->host, "a-b");
    EXPECT_EQ(oldForm->machine, "");
    for (std::string const& name :
         {TempName("", 42), TempName("h", 0), std::string(".rux-tmp-h-42-0123456789abcdef-"),
          TempName("h", 4294967296), OldFormTempName("h_x", 42, "0123456789abcdef"),
          TempName("h", 42, "0123456789abcdef", "00112233aabbc"), TempName("h", 42, "0123456789abcdef", "_0112233aabb"),
          std::string(".rux-tmp-h_-42-0123456789abcdef-1"), TempName("", 42, "0123456789abcdef", "00112233aabb")}) {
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

// How a live process holds a dead writer's temporary file.
enum class Hold { FlockExclusive, FlockShared, OpenToRead, OpenToWrite, FcntlReadLock, FcntlWriteLock, MappedOnly };

// A child process that holds the file so until it is killed; its id, once it holds it.
pid_t HolderOf(std::string const& path, Hold hold)
{
    return ReadyChild([&](int ready) {
        bool const writes = hold == Hold::OpenToWrite || hold == Hold::FcntlWriteLock;
        int const fd = ::open(path.c_str(), writes ? O_RDWR : O_RDONLY);
        struct flock lock {};
        lock.l_type = hold == Hold::FcntlWriteLock ? F_WRLCK : F_RDLCK;
        lock.l_whence = SEEK_SET;
        bool held = fd >= 0;
        switch (hold) {
        case Hold::FlockExclusive:
        case Hold::FlockShared:
            held = held && ::flock(fd, hold == Hold::FlockExclusive ? LOCK_EX : LOCK_SH) == 0;
            break;
        case Hold::FcntlReadLock:
        case Hold::FcntlWriteLock:
            held = held && ::fcntl(fd, F_SETLK, &lock) == 0; // a process's own lock, as fcntl has long had
            break;
        case Hold::MappedOnly: // a mapping holds the file with no descriptor left open
            held = held && ::mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0) != MAP_FAILED && ::close(fd) == 0;
            break;
        case Hold::OpenToRead:
        case Hold::OpenToWrite:
            break;
        }
        if (held) {
            SayReadyAndStay(ready);
        }
    });
}

// Whatever hold a live process has on a dead writer's temporary file, the
// file stays while it lasts, and goes at the first cleanup after it ends.
TEST(AtomicFileTest, ADeadWritersFileIsLeftWhileAnyLiveProcessHoldsItAndRemovedOnceNoneDoes)
{
    struct Case {
        char const* name;
        Hold hold;
    };
    Case const cases[] = {{"flock LOCK_EX", Hold::FlockExclusive}, {"flock LOCK_SH", Hold::FlockShared},
                          {"open to read", Hold::OpenToRead},      {"open to write", Hold::OpenToWrite},
                          {"fcntl F_RDLCK", Hold::FcntlReadLock},  {"fcntl F_WRLCK", Hold::FcntlWriteLock},
                          {"mapped, its descriptor closed", Hold::MappedOnly}};
    for (Case const& c : cases) {
        TestSupport::TempDir dir;
        std::string const name = TempName(App::ThisHostInTemporaryNames(), NeverAProcess);
        std::ofstream(dir.File(name)) << "half a value";
        pid_t const holder = HolderOf(dir.File(name), c.hold);
        ASSERT_GT(holder, 0) << c.name;

        EXPECT_EQ(App::RemoveLeftTemporaryFiles(dir.Path().string()), 0u) << c.name;
        EXPECT_EQ(ShellTest::FileBytes(dir.File(name)), "half a value") << c.name;

        ::kill(holder, SIGKILL);
        ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
        EXPECT_EQ(App::RemoveLeftTemporaryFiles(dir.Path().string()), 1u) << c.name;
        EXPECT_FALSE(fs::exists(dir.File(name))) << c.name;
    }
}

// A writer of another user's that still runs: the cleanup, run as a third
// user, may not signal it (EPERM), which says it runs all the same, and
// leaves its file; a dead writer's beside it goes. Making the users takes root.
TEST(AtomicFileTest, AnotherUsersLiveWritersFileIsLeftAlone)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "processes of two other users can only be made as root";
    }
    constexpr uid_t WriterUser = 65534; // nobody
    constexpr uid_t CleanerUser = 65533;
    auto const become = [](uid_t user) {
        return ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0;
    };
    pid_t const writer = ReadyChild([&](int ready) {
        if (become(WriterUser)) {
            SayReadyAndStay(ready);
        }
    });
    ASSERT_GT(writer, 0) << "no process of nobody's";

    TestSupport::TempDir dir;
    std::string const host = App::ThisHostInTemporaryNames();
    std::string const live = TempName(host, writer);
    std::string const dead = TempName(host, NeverAProcess);
    for (std::string const& name : {live, dead}) {
        std::ofstream(dir.File(name)) << "half a value";
        EXPECT_EQ(::chown(dir.File(name).c_str(), CleanerUser, CleanerUser), 0);
    }
    EXPECT_EQ(::chown(dir.Path().c_str(), CleanerUser, CleanerUser), 0);
    pid_t const cleaner = ::fork();
    ASSERT_GE(cleaner, 0);
    if (cleaner == 0) {
        // In the folder first: the folders above it may be closed to that user.
        if (::chdir(dir.Path().c_str()) != 0 || !become(CleanerUser)) {
            ::_exit(100);
        }
        ::_exit(static_cast<int>(App::RemoveLeftTemporaryFiles(".")));
    }
    int status = 0;
    EXPECT_EQ(::waitpid(cleaner, &status, 0), cleaner);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_TRUE(fs::exists(dir.File(live))) << "a live writer's file was removed";
    EXPECT_FALSE(fs::exists(dir.File(dead)));
}

// Holds are seen here only on local file systems: on a network or user-space
// one, a file may be held from another machine, so nothing there is removed.
TEST(AtomicFileTest, OnlyOnLocalFileSystemsAreLeftFilesRemoved)
{
    for (unsigned long const remote : std::initializer_list<unsigned long>{NFS_SUPER_MAGIC, SMB_SUPER_MAGIC, SMB2_SUPER_MAGIC, CIFS_SUPER_MAGIC,
                                       FUSE_SUPER_MAGIC, V9FS_MAGIC, CEPH_SUPER_MAGIC, AFS_SUPER_MAGIC,
                                       CODA_SUPER_MAGIC}) {
        EXPECT_FALSE(App::KeepsLocksHere(static_cast<long>(remote))) << std::hex << remote;
    }
    for (unsigned long const local : std::initializer_list<unsigned long>{EXT4_SUPER_MAGIC, TMPFS_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC}) {
        EXPECT_TRUE(App::KeepsLocksHere(static_cast<long>(local))) << std::hex << local;
    }
}

// Answers every open of a file in the folder the watch marks (each waits for
// its answer) until told to stop; calls first before it answers the first.
void AnswerOpens(int watch, std::atomic<bool> const& stop, std::function<void()> const& first)
{
    bool answered = false;
    while (!stop) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0) {
            continue;
        }
        alignas(fanotify_event_metadata) char buffer[4096];
        ssize_t const got = ::read(watch, buffer, sizeof buffer);
        auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
        for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
            if (!answered) {
                first();
                answered = true;
            }
            fanotify_response const allow{event->fd, FAN_ALLOW};
            // Unanswered, the open waits until the watch closes: nothing to do here.
            [[maybe_unused]] ssize_t const sent = ::write(watch, &allow, sizeof allow);
            ::close(event->fd);
        }
    }
}

// A writer's fresh temporary file removed before the writer locked it (by
// a cleanup of an earlier build, which went by the lock alone, say), and
// another file put under its name meanwhile: the writer gives that name up
// for the next, never writing the file it lost nor renaming the other over
// the file it replaces. The writer is held in its file's open by fanotify,
// which answers for each open; that takes CAP_SYS_ADMIN.
TEST(AtomicFileTest, AWriterWhoseFreshFileWasRemovedMovesOnToTheNextName)
{
    TestSupport::TempDir dir;
    std::ofstream(dir.File("k.value")) << "before";
    // Below the folder, whose own files alone are watched, to be moved in.
    fs::create_directory(dir.File("aside"));
    std::ofstream(dir.File("aside/other")) << "another writer's";
    int const watch = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
    if (watch < 0) {
        GTEST_SKIP() << "fanotify cannot be used here (it takes CAP_SYS_ADMIN): " << std::strerror(errno);
    }
    App::FileDescriptor const watching(watch);
    ASSERT_EQ(::fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, dir.Path().c_str()),
              0);
    std::string const lost = ".rux-tmp-lost";
    std::string const next = ".rux-tmp-next";
    std::vector<std::string> names{lost, next};
    std::size_t named = 0;
    auto const makeName = [&] { return names.at(std::min(named++, names.size() - 1)); };

    std::atomic<bool> stop{false};
    std::thread answering(AnswerOpens, watch, std::cref(stop), [&] {
        ::unlink(dir.File(lost).c_str());
        ::rename(dir.File("aside/other").c_str(), dir.File(lost).c_str());
    });
    std::optional<std::string> const failure = App::ReplaceFileAtomically(dir.File("k.value"), "mine", nullptr, makeName);
    stop = true;
    answering.join();
    ASSERT_EQ(::fanotify_mark(watch, FAN_MARK_REMOVE, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                              dir.Path().c_str()),
              0);

    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(ShellTest::FileBytes(dir.File("k.value")), "mine");
    EXPECT_EQ(ShellTest::FileBytes(dir.File(lost)), "another writer's");
    EXPECT_EQ(named, 2u);
    EXPECT_FALSE(fs::exists(dir.File(next)));
}

} // namespace
