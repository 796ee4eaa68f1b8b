#include "shell/movie/MovieStartConfinement.h"

#include "util/Exceptions.h"
#include "util/Thread.h"

#include <linux/capability.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

namespace App {

namespace {

std::string Why(std::string const& what, int error) { return what + " (" + std::strerror(error) + ")"; }

// The starting thread and what is handed to it. Made once and never freed,
// so that the static destruction of a game that exits cannot pull it from
// under the thread, which runs on until the process ends.
struct Starter {
    std::mutex starting; // one start at a time
    std::mutex mutex;
    std::condition_variable changed;
    bool made = false;
    bool ready = false; // its settings are done
    std::string unprivileged; // why its settings failed; empty when they hold
    bool boundingDropped = false;
    // The system-call filters the thread itself runs under (a sandbox's
    // that the game was started in, say), which the program inherits; -1
    // where the system does not count them.
    long inheritedFilters = -1;
    std::function<void()> const* job = nullptr;
};

// The fields of a /proc status file, each value as it is written.
std::vector<std::pair<std::string, std::string>> StatusFields(std::string const& path)
{
    std::ifstream file(path);
    std::vector<std::pair<std::string, std::string>> fields;
    for (std::string line; std::getline(file, line);) {
        if (std::size_t const colon = line.find(':'); colon != std::string::npos) {
            std::size_t const value = line.find_first_not_of(" \t", colon + 1);
            fields.emplace_back(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
        }
    }
    return fields;
}

std::string FieldOf(std::vector<std::pair<std::string, std::string>> const& fields, std::string const& name)
{
    for (auto const& [field, value] : fields) {
        if (field == name) {
            return value;
        }
    }
    return {};
}

// A field's value as a count; -1 when it is missing or not a count.
long CountIn(std::string const& value)
{
    char* end = nullptr;
    long const count = std::strtol(value.c_str(), &end, 10);
    return !value.empty() && *end == '\0' && count >= 0 ? count : -1;
}

Starter& TheStarter()
{
    static Starter* const starter = new Starter;
    return *starter;
}

// On the calling thread alone: each of these is the thread's own, and what
// it starts inherits them across its exec.
std::string GiveUpPrivileges(bool& boundingDropped)
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return Why("it cannot give up gaining privileges", errno);
    }
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0) {
        return Why("its ambient capabilities cannot be given up", errno);
    }
    // The bounding set only where the thread may change it (CAP_SETPCAP, as
    // root); without it, the capabilities it gives up below cannot come back
    // through an exec anyway, as it gains no privileges.
    boundingDropped = true;
    for (int capability = 0; ::prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability) {
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) {
            if (errno != EPERM) {
                return Why("its capability bounding set cannot be given up", errno);
            }
            boundingDropped = false;
            break;
        }
    }
    // The thread's own sets, by the raw call: the C library's would change
    // every thread of the game.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capset, &header, none) != 0) {
        return Why("its capabilities cannot be given up", errno);
    }
    return {};
}

void Serve(Starter& starter)
{
    ::pthread_setname_np(::pthread_self(), "movie-starter");
    bool dropped = false;
    std::string const why = GiveUpPrivileges(dropped);
    long const filters = CountIn(FieldOf(StatusFields("/proc/thread-self/status"), "Seccomp_filters"));
    std::unique_lock lock(starter.mutex);
    starter.unprivileged = why;
    starter.boundingDropped = dropped;
    starter.inheritedFilters = filters;
    starter.ready = true;
    starter.changed.notify_all();
    for (;;) {
        starter.changed.wait(lock, [&] { return starter.job != nullptr; });
        (*starter.job)();
        starter.job = nullptr;
        starter.changed.notify_all();
    }
}

} // namespace

std::string SpawnUnprivileged(std::function<void()> const& spawn)
{
    Starter& starter = TheStarter();
    std::lock_guard const one(starter.starting);
    std::unique_lock lock(starter.mutex);
    if (!starter.made) {
        try {
            ZUtil::Thread::Detached([&starter] { Serve(starter); }, ZUtil::SmallStackBytes);
        } catch (ZUtil::ThreadRefusedException const& error) {
            return "its decoder cannot be started: its starting thread cannot be made: " + ZUtil::MessageOf(error);
        }
        starter.made = true;
        starter.changed.wait(lock, [&] { return starter.ready; });
    }
    if (!starter.unprivileged.empty()) {
        return "its decoder cannot be confined: " + starter.unprivileged;
    }
    starter.job = &spawn;
    starter.changed.notify_all();
    starter.changed.wait(lock, [&] { return starter.job == nullptr; });
    return {};
}

std::string WhyNotConfined(std::string const& procFolder)
{
    struct Due {
        char const* field;
        char const* value; // a number, read in the field's own base
    };
    std::vector<Due> due = {{"NoNewPrivs", "1"}, {"Seccomp", "2"}, {"Threads", "1"}, {"CapInh", "0"},
                            {"CapPrm", "0"},     {"CapEff", "0"},  {"CapAmb", "0"}};
    long inherited = -1;
    {
        std::lock_guard const lock(TheStarter().mutex);
        if (TheStarter().boundingDropped) {
            due.push_back({"CapBnd", "0"});
        }
        inherited = TheStarter().inheritedFilters;
    }
    auto const fields = StatusFields(procFolder + "/status");
    std::string lacking;
    for (Due const& it : due) {
        std::string seen = FieldOf(fields, it.field);
        if (seen.empty()) {
            seen = "nothing";
        }
        int const base = std::strncmp(it.field, "Cap", 3) == 0 ? 16 : 10;
        char* end = nullptr;
        unsigned long long const number = std::strtoull(seen.c_str(), &end, base);
        if (seen.empty() || *end != '\0' || number != std::strtoull(it.value, nullptr, base)) {
            lacking += (lacking.empty() ? "" : "; ") + std::string(it.field) + ": " + seen + ", not " + it.value;
        }
    }
    // A filter of its own: one the game inherited (a sandbox's) is not the
    // decoder's. (Said only where it has a filter at all.)
    if (inherited >= 0 && lacking.find("Seccomp:") == std::string::npos) {
        std::string const seen = FieldOf(fields, "Seccomp_filters");
        if (CountIn(seen) <= inherited) {
            lacking += (lacking.empty() ? "" : "; ") + std::string("Seccomp_filters: ") +
                       (seen.empty() ? "nothing" : seen) + ", not more than " + std::to_string(inherited);
        }
    }
    return lacking.empty() ? std::string() : "its decoder is not confined (" + lacking + ")";
}

} // namespace App
