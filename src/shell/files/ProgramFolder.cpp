#include "shell/files/ProgramFolder.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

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

// Beside the program until main hands its own over.
ProgramLayout s_Layout{".", ""};

} // namespace

void InstallProgramLayout(ProgramLayout layout) { s_Layout = std::move(layout); }

std::string HelperProgram(std::string const& name)
{
    return FromProgramFolder(fs::path(s_Layout.helpersFolder) / name);
}

std::string DefaultGameFolder()
{
    return s_Layout.gameFolder.empty() ? std::string() : FromProgramFolder(s_Layout.gameFolder);
}

} // namespace App
