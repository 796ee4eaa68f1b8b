#include "shell/movie/MovieProcFolder.h"

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace App {

namespace {

// The numbers a /proc file gives after `field:` on its line; none when it
// has no such line.
std::vector<long> NumbersOf(std::string const& path, std::string const& field)
{
    std::ifstream file(path);
    std::vector<long> numbers;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            std::istringstream values(line.substr(field.size() + 1));
            for (long number = 0; values >> number;) {
                numbers.push_back(number);
            }
            break;
        }
    }
    return numbers;
}

// Why /proc shows nothing of the game's here.
std::string WhyUnseen()
{
    struct statfs mounted {};
    if (::statfs("/proc", &mounted) != 0 || mounted.f_type != PROC_SUPER_MAGIC) {
        return "/proc is not mounted";
    }
    return "the /proc mounted here is of another pid namespace, which does not show the game";
}

// Where no pidfd can be had: /proc/N only when /proc is of the game's own
// pid namespace, the one that numbers its children. It is when the game's
// own numbers there (NSpid, one per namespace from that of /proc down) are
// one, its own; or, on a system without pid namespaces (no NSpid), when
// /proc shows the game at all.
std::string ProcFolderByNumber(pid_t pid, int pidfdError, std::string& why)
{
    std::vector<long> const own = NumbersOf("/proc/self/status", "NSpid");
    if ((own.size() == 1 && own.front() == ::getpid()) ||
        (own.empty() && NumbersOf("/proc/self/status", "Pid") == std::vector<long>{::getpid()})) {
        return "/proc/" + std::to_string(pid);
    }
    why = own.empty() ? WhyUnseen()
                      : "the /proc mounted here is of another pid namespace, and no pidfd of its decoder can be had "
                        "to find it there (" +
                            std::string(std::strerror(pidfdError)) + ")";
    return {};
}

} // namespace

std::string ProcFolderOf(ZUtil::ChildProcess const& decoder, std::string& why)
{
    if (decoder.Pidfd() < 0) {
        return ProcFolderByNumber(decoder.Pid(), decoder.PidfdError(), why);
    }
    // The descriptor's Pid is the process's number in the namespace of the
    // /proc read: 0 where that namespace does not hold it, -1 once it ended.
    std::string const info = "/proc/self/fdinfo/" + std::to_string(decoder.Pidfd());
    bool const shown = ::access(info.c_str(), R_OK) == 0;
    std::vector<long> const seen = NumbersOf(info, "Pid");
    if (!shown) {
        why = WhyUnseen();
        return {};
    }
    if (seen.empty()) {
        return ProcFolderByNumber(decoder.Pid(), ENOSYS, why); // a kernel that does not say
    }
    if (seen.front() == 0) {
        why = "the /proc mounted here is of another pid namespace, which does not show its decoder";
        return {};
    }
    if (seen.front() < 0) {
        why = "its decoder has ended";
        return {};
    }
    return "/proc/" + std::to_string(seen.front());
}

} // namespace App
