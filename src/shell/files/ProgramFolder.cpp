#include "shell/files/ProgramFolder.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

// Where an installed tree keeps the game's files, relative to the program's
// folder; the build sets them from its install layout.
#ifndef RUX_HELPERS_FROM_PROGRAM
#define RUX_HELPERS_FROM_PROGRAM "../libexec/rux"
#endif
#ifndef RUX_GAME_FROM_PROGRAM
#define RUX_GAME_FROM_PROGRAM "../share/games/rux"
#endif
// Where the build writes the sample game, relative to the program's folder.
#ifndef RUX_BUILT_GAME_FROM_PROGRAM
#define RUX_BUILT_GAME_FROM_PROGRAM "../bundle"
#endif

namespace App {

namespace {

namespace fs = std::filesystem;

fs::path FindProgramFolder()
{
    std::error_code error;
    fs::path const self = fs::read_symlink("/proc/self/exe", error);
    if (!error && self.is_absolute()) {
        return self.parent_path();
    }
    // The path given to exec, which the kernel keeps whatever is mounted:
    // relative to the folder the program started in, which is still the
    // working folder while static objects are made.
    auto const* const started = reinterpret_cast<char const*>(::getauxval(AT_EXECFN));
    if (started == nullptr || *started == '\0') {
        return {};
    }
    char resolved[PATH_MAX];
    if (::realpath(started, resolved) != nullptr) {
        return fs::path(resolved).parent_path();
    }
    fs::path const absolute = fs::absolute(started, error);
    return error ? fs::path() : absolute.parent_path();
}

// Found before main, before anything can change the working folder.
fs::path const& ProgramFolder()
{
    static fs::path const folder = FindProgramFolder();
    return folder;
}
[[maybe_unused]] fs::path const& s_FoundAtStart = ProgramFolder();

std::string FromProgramFolder(fs::path const& relative)
{
    return ProgramFolder().empty() ? std::string() : (ProgramFolder() / relative).lexically_normal().string();
}

bool Exists(std::string const& path)
{
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

} // namespace

std::string HelperProgram(std::string const& name)
{
    std::string const beside = FromProgramFolder(name);
    std::string const installed = FromProgramFolder(fs::path(RUX_HELPERS_FROM_PROGRAM) / name);
    return !Exists(beside) && Exists(installed) ? installed : beside;
}

std::vector<std::string> DefaultGameFolders()
{
    if (ProgramFolder().empty()) {
        return {};
    }
    return {FromProgramFolder(RUX_GAME_FROM_PROGRAM), FromProgramFolder(RUX_BUILT_GAME_FROM_PROGRAM)};
}

std::string FirstGameFolder(std::vector<std::string> const& folders)
{
    for (std::string const& folder : folders) {
        std::error_code error;
        if (fs::is_directory(fs::path(folder) / "Media", error)) {
            return folder;
        }
    }
    return folders.empty() ? std::string() : folders.front();
}

} // namespace App
