#pragma once

// Include after gtest: VirtualDisplay.h brings X11's headers, which define
// None and Bool.
#include "ProcessHelpers.h"
#include "VirtualDisplay.h"

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

// The rux program run as process 1 of a pid namespace of its own, as a
// container without an init starts it.
namespace ShellTest {

// The command line the game's is appended to (unshare forks, and its child
// becomes process 1 of the new namespace and runs the game's command).
inline std::vector<std::string> const AsProcessOne = {"/usr/bin/unshare", "--pid", "--fork", "--mount-proc"};

// The child of the process's that runs the program named; -1 if none.
inline pid_t ChildNamed(pid_t parent, std::string const& name)
{
    for (pid_t const child : ChildrenOf(parent)) {
        if (FileBytes("/proc/" + std::to_string(child) + "/comm") == name + "\n") {
            return child;
        }
    }
    return -1;
}

// Process 1 of the namespace unshare made (the reaper), and the game under
// it.
struct ProcessOne {
    pid_t reaper = -1;
    pid_t game = -1;
};

// The two, once both run (the game by its program's name: the loader's
// when started through it).
inline ProcessOne UnderUnshare(Child const& launched, std::string const& gameName = "rux")
{
    ProcessOne found;
    WaitFor(
        [&] {
            std::vector<pid_t> const children = ChildrenOf(launched.Pid());
            found.reaper = children.empty() ? -1 : children.front();
            found.game = found.reaper > 0 ? ChildNamed(found.reaper, gameName) : -1;
            return found.game > 0;
        },
        std::chrono::seconds(60));
    return found;
}

// The process's number as it sees it, in its own pid namespace.
inline std::string OwnPidOf(pid_t pid)
{
    std::istringstream status(FileBytes("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("NSpid:", 0) == 0) {
            return line.substr(line.find_last_of(" \t") + 1);
        }
    }
    return {};
}

// The run's exit status, as Child::Wait gives it. A run still going after
// the patience given has its namespace ended (its process 1 killed, which
// the kernel takes from outside the namespace), so that nothing of it
// outlives the test.
inline int EndOfRunAsProcessOne(Child& launched, std::chrono::seconds patience)
{
    std::vector<pid_t> const processOne = ChildrenOf(launched.Pid());
    int const status = launched.Wait(patience);
    if (status == -1) {
        for (pid_t const one : processOne) {
            ::kill(one, SIGKILL);
        }
    }
    return status;
}

} // namespace ShellTest
