#include "shell/files/AtomicFile.h"

#include "util/WholeWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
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

} // namespace

std::string TemporaryFileName()
{
    static std::string const fixed = HostPart() + "-" + std::to_string(::getpid()) + "-" + RandomPart();
    return ".rux-tmp-" + fixed + "-" + std::to_string(++g_TempCounter);
}

std::optional<std::string> ReplaceFileAtomically(std::string const& path, std::string const& bytes, struct stat* written,
                                                 std::function<std::string()> const& makeName)
{
    // In the same folder, so the rename stays on one file system.
    std::string::size_type const slash = path.rfind('/');
    std::string const folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string temp;
    int fdNumber = -1;
    for (int attempt = 0; attempt < NameAttempts && fdNumber < 0; ++attempt) {
        temp = folder + "/" + (makeName ? makeName() : TemporaryFileName());
        fdNumber = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fdNumber < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fdNumber < 0) {
        // Nothing of ours to remove: a file there belongs to another writer.
        return std::string(std::strerror(errno));
    }
    FileDescriptor fd(fdNumber);
    struct stat status {};
    bool const done = ZUtil::WriteWholeTo(fd.Get(), bytes) && ::fsync(fd.Get()) == 0 && ::fstat(fd.Get(), &status) == 0 &&
                      fd.Close() && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!done) {
        std::string const why = std::strerror(errno);
        ::unlink(temp.c_str());
        return why;
    }
    if (written != nullptr) {
        *written = status;
    }
    return std::nullopt;
}

} // namespace App
