#pragma once

// Runs of the real program as another user: as root, the tests run the game
// as nobody, whom folders of root's refuse as they refuse a player.
#include "ProcessHelpers.h"

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ShellTest {

inline std::string const Rux = std::string(RUX_BINARY_DIR) + "/src/rux";

// The exit status of a child that could not become the user or start the
// program (execve's failure gives 127).
constexpr int NotStarted = 126;

// A run of the program in the folder, with this process's environment less
// HOME, XDG_DATA_HOME and the displays, plus the entries given; as the user
// given, if any (root only). Its output and errors go to one file.
struct ProgramRun {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::filesystem::path folder;
    std::optional<uid_t> user;
    std::string program = Rux;

    // The exit status, or -1 when it did not end in time; what it printed in printed.
    int Do(std::string const& output, std::string& printed) const
    {
        std::vector<std::string> variables = environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string const name = std::string(*entry).substr(0, std::string(*entry).find('='));
            if (name != "HOME" && name != "XDG_DATA_HOME" && name != "DISPLAY" && name != "WAYLAND_DISPLAY") {
                variables.emplace_back(*entry);
            }
        }
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        int const status = RunForked(
            argv, variables,
            [&] {
                int const out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0 ||
                    ::chdir(folder.c_str()) != 0 ||
                    (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0))) {
                    ::_exit(NotStarted);
                }
            },
            std::chrono::seconds(120));
        printed = FileBytes(output);
        return status;
    }
};

// Copies of the game's programs in the folder, for another user: the build's
// folder may be closed to other users (a checkout in a private folder). The
// copy of rux.
inline std::string ProgramsAnyoneCanRun(std::filesystem::path const& folder)
{
    std::filesystem::create_directories(folder);
    for (char const* program : {"rux", "rux-movie", "rux-alert", "rux-sound-probe"}) {
        std::filesystem::copy_file(std::filesystem::path(RUX_BINARY_DIR) / "src" / program, folder / program);
    }
    return (folder / "rux").string();
}

} // namespace ShellTest
