#include "shell/files/AtomicFile.h"

#include "shell/files/BoundedRead.h"
#include "util/WholeWrite.h"

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/uuid.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

namespace App {

FileDescriptor::~FileDescriptor()
{
    if (m_Fd >= 0) {
        ::close(m_Fd);
    }
}

bool FileDescriptor::Close() { return ::close(std::exchange(m_Fd, -1)) == 0; }

int FileDescriptor::Release() { return std::exchange(m_Fd, -1); }

namespace {

std::atomic<unsigned long> g_TempCounter{0};

// The host name with anything but letters, digits, '-' and '.' dropped, so it
// is safe in a file name.
std::string HostPart()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) {
        return "host";
    }
    std::string part;
    for (char const* c = host; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)) != 0 || *c == '-' || *c == '.') {
            part.push_back(*c);
        }
    }
    return part.empty() ? "host" : part;
}

// Drawn once per process: two machines with the same host name and process
// id still pick different names.
std::string RandomPart()
{
    std::random_device device;
    std::uint64_t const value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// How many taken names a write passes over before it gives up.
constexpr int NameAttempts = 8;

constexpr std::string_view TempPrefix = ".rux-tmp-";
constexpr std::size_t RandomDigits = 16;
// MACHINE follows HOST after this mark, which no HOST holds: a writer of an
// older build reads no name of the new form as its own.
constexpr char MachineMark = '_';
constexpr std::size_t MachineDigits = 12;
constexpr char const* LowerHexDigits = "0123456789abcdef";

bool AllOf(std::string_view text, char const* allowed)
{
    return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

// The last '-'-separated field of text, taken off it.
std::string_view TakeLastField(std::string_view& text)
{
    std::size_t const dash = text.rfind('-');
    if (dash == std::string_view::npos) {
        std::string_view const all = text;
        text = {};
        return all;
    }
    std::string_view const field = text.substr(dash + 1);
    text = text.substr(0, dash);
    return field;
}

// How the writer's lock on its fresh temporary file went.
enum class TempLock { Held, Taken, Unsupported };

// Locks the temporary file just made. Between its creation and the lock, a
// start's cleanup may have taken the file for a dead writer's: then it holds
// the lock or has removed the file, and the name is lost to this writer.
TempLock LockFreshTemp(int fd)
{
    int const failed = TryLockWholeFile(fd, F_WRLCK);
    if (failed == EAGAIN || failed == EACCES) {
        return TempLock::Taken;
    }
    if (failed != 0) {
        return TempLock::Unsupported; // written unlocked: a cleanup leaves such folders alone
    }
    struct stat status {};
    return ::fstat(fd, &status) == 0 && status.st_nlink == 0 ? TempLock::Taken : TempLock::Held;
}

} // namespace

std::string const& ThisHostInTemporaryNames()
{
    static std::string const host = HostPart();
    return host;
}

std::string TemporaryFileName()
{
    static std::string const random = RandomPart();
    std::string const& machine = ThisMachineInTemporaryNames();
    std::string const writer = ThisHostInTemporaryNames() + (machine.empty() ? "" : MachineMark + machine);
    // The process id as it is now: a forked child's names are its own.
    return std::string(TempPrefix) + writer + "-" + std::to_string(::getpid()) + "-" + random + "-" +
           std::to_string(++g_TempCounter);
}

std::optional<TemporaryFileWriter> WriterOfTemporaryFile(std::string_view name)
{
    if (name.substr(0, TempPrefix.size()) != TempPrefix) {
        return std::nullopt;
    }
    std::string_view rest = name.substr(TempPrefix.size());
    std::string_view const counter = TakeLastField(rest);
    std::string_view const random = TakeLastField(rest);
    std::string_view const pid = TakeLastField(rest);
    std::string_view host = rest;
    std::string_view machine;
    if (std::size_t const mark = rest.find(MachineMark); mark != std::string_view::npos) {
        host = rest.substr(0, mark);
        machine = rest.substr(mark + 1);
        if (machine.size() != MachineDigits || !AllOf(machine, LowerHexDigits)) {
            return std::nullopt;
        }
    }
    char const* const digits = "0123456789";
    if (!AllOf(counter, digits) || counter.size() > 20 || random.size() != RandomDigits ||
        !AllOf(random, LowerHexDigits) || !AllOf(pid, digits) || pid.size() > 10 || pid[0] == '0' ||
        !AllOf(host, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.")) {
        return std::nullopt;
    }
    long long const value = std::stoll(std::string(pid));
    if (value > INT_MAX) {
        return std::nullopt;
    }
    return TemporaryFileWriter{std::string(host), std::string(machine), static_cast<pid_t>(value)};
}

std::string const& ThisMachineInTemporaryNames()
{
    static std::string const machine = [] {
        // Each a line of a few dozen bytes; anything longer is not an id.
        constexpr std::size_t IdBytes = 64;
        std::string machineId;
        std::string bootId;
        (void)ReadBoundedFile("/etc/machine-id", IdBytes, machineId);
        (void)ReadBoundedFile("/proc/sys/kernel/random/boot_id", IdBytes, bootId);
        return MachineInTemporaryNames(machineId, bootId);
    }();
    return machine;
}

std::string MachineInTemporaryNames(std::string_view machineId, std::string_view bootId)
{
    auto const idOf = [](std::string_view text, bool dashed) {
        std::string id;
        for (char const c : text.substr(0, text.find('\n'))) {
            if (c != '-' || !dashed) {
                id.push_back(c);
            }
        }
        // All zeros is the id of none (an image not yet given one).
        bool const valid = id.size() == 32 && AllOf(id, LowerHexDigits) && id != std::string(32, '0');
        return valid ? id : std::string();
    };
    std::string id = idOf(machineId, false);
    if (id.empty()) {
        id = idOf(bootId, true);
    }
    if (id.empty()) {
        return {};
    }
    // A name-based UUID under this game's own namespace: a one-way hash of
    // the id that no other program's shares.
    boost::uuids::uuid const key{{0x6f, 0x1c, 0x52, 0x0e, 0x93, 0x4b, 0x4d, 0x2a, 0xb7, 0x38, 0x1e, 0x57, 0xc0, 0x2d,
                                  0x91, 0x64}};
    boost::uuids::uuid const hashed = boost::uuids::name_generator_sha1(key)(id);
    std::string text;
    char byte[3];
    for (std::size_t i = 0; i < MachineDigits / 2; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned>(hashed.data[i]));
        text += byte;
    }
    return text;
}

int TryLockWholeFile(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET; // l_start 0, l_len 0: the whole file, however long
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
        return 0;
    }
    return errno;
}

std::optional<std::string> ReplaceFileAtomically(std::string const& path, std::string const& bytes, struct stat* written,
                                                 std::function<std::string()> const& makeName)
{
    // In the same folder, so the rename stays on one file system.
    std::string::size_type const slash = path.rfind('/');
    std::string const folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string temp;
    int fdNumber = -1;
    int why = EEXIST;
    for (int attempt = 0; attempt < NameAttempts && fdNumber < 0; ++attempt) {
        temp = folder + "/" + (makeName ? makeName() : TemporaryFileName());
        fdNumber = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fdNumber < 0) {
            why = errno;
            if (why != EEXIST) {
                break;
            }
        } else if (LockFreshTemp(fdNumber) == TempLock::Taken) {
            ::close(std::exchange(fdNumber, -1)); // the cleanup that took it removes it
        }
    }
    if (fdNumber < 0) {
        // Nothing of ours to remove: a file there belongs to another writer.
        return std::string(std::strerror(why));
    }
    FileDescriptor fd(fdNumber);
    struct stat status {};
    // Renamed before it is closed: the lock, which the close drops, covers
    // the temporary file for as long as it has its name.
    bool const done = ZUtil::WriteWholeTo(fd.Get(), bytes) && ::fsync(fd.Get()) == 0 && ::fstat(fd.Get(), &status) == 0 &&
                      ::rename(temp.c_str(), path.c_str()) == 0;
    if (!done) {
        std::string const failure = std::strerror(errno);
        ::unlink(temp.c_str());
        return failure;
    }
    if (written != nullptr) {
        *written = status;
    }
    return std::nullopt;
}

} // namespace App
