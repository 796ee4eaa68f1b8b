#include "shell/files/ProgramFolder.h"

#include "util/EscapedText.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>

namespace App {

namespace {

namespace fs = std::filesystem;

// The program's folder, or why it cannot be found.
struct Found {
    fs::path folder;
    std::string whyNot;
};

// The file the program was mapped from, as the kernel names it: the
// mapping that holds its program headers (the loader points AT_PHDR at the
// program's own, whoever mapped it). Empty where /proc does not show it.
std::string MappedProgramFile()
{
    unsigned long const headers = ::getauxval(AT_PHDR);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        // "START-END ...", in hex.
        std::string const range = line.substr(0, line.find(' '));
        std::size_t const dash = range.find('-');
        unsigned long start = 0;
        unsigned long end = 0;
        if (dash == std::string::npos ||
            std::from_chars(range.data(), range.data() + dash, start, 16).ec != std::errc() ||
            std::from_chars(range.data() + dash + 1, range.data() + range.size(), end, 16).ec != std::errc()) {
            continue;
        }
        if (start <= headers && headers < end) {
            std::error_code error;
            fs::path const file = fs::read_symlink("/proc/self/map_files/" + range, error);
            return error ? std::string() : file.string();
        }
    }
    return {};
}

// The program's file as the kernel names it: /proc/self/exe, but where the
// system ran the loader with the program's path (`ld-linux-x86-64.so.2
// PATH/rux`: the loader had no interpreter of its own, AT_BASE 0), which
// then names the loader, the file the loader mapped.
std::string ProgramFileInProc()
{
    if (::getauxval(AT_BASE) == 0) {
        return MappedProgramFile();
    }
    std::error_code error;
    fs::path const self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

// A file made in memory (memfd_create), which lies in no folder: the
// kernel names it "/memfd:NAME (deleted)".
bool IsMemoryFile(std::string_view file)
{
    constexpr std::string_view Deleted = " (deleted)";
    return file.substr(0, 7) == "/memfd:" && file.size() >= Deleted.size() &&
           file.substr(file.size() - Deleted.size()) == Deleted;
}

// Where no /proc shows it (a sandbox without one): the path given to exec,
// which the kernel keeps whatever is mounted (the loader puts the program's
// own path there when it was the program run), relative to the folder the
// program started in, which is still the working folder while static
// objects are made.
fs::path FolderOfStartPath()
{
    auto const* const started = reinterpret_cast<char const*>(::getauxval(AT_EXECFN));
    if (started == nullptr || *started == '\0') {
        return {};
    }
    char resolved[PATH_MAX];
    if (::realpath(started, resolved) != nullptr) {
        return fs::path(resolved).parent_path();
    }
    std::error_code error;
    fs::path const absolute = fs::absolute(started, error);
    return error ? fs::path() : absolute.parent_path();
}

Found FindProgramFolder()
{
    std::string const file = ProgramFileInProc();
    if (IsMemoryFile(file)) {
        return {{},
                "it was started from a file made in memory (" + ZUtil::ShortenedPath(file) + "), which lies in no folder"};
    }
    if (fs::path(file).is_absolute()) {
        return {fs::path(file).parent_path(), {}};
    }
    fs::path const started = FolderOfStartPath();
    if (started.empty()) {
        return {{}, "neither /proc nor the path it was started by shows where it lies"};
    }
    return {started, {}};
}

// Found before main, before anything can change the working folder.
Found const& ProgramFolder()
{
    static Found const found = FindProgramFolder();
    return found;
}
[[maybe_unused]] Found const& s_FoundAtStart = ProgramFolder();

std::string FromProgramFolder(fs::path const& relative)
{
    fs::path const& folder = ProgramFolder().folder;
    return folder.empty() ? std::string() : (folder / relative).lexically_normal().string();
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

std::string PlayerPage(std::string const& name)
{
    return s_Layout.pagesFolder.empty() ? std::string() : FromProgramFolder(fs::path(s_Layout.pagesFolder) / name);
}

std::string WhyNoDefaultGameFolder()
{
    std::string const& why = ProgramFolder().whyNot;
    if (s_Layout.gameFolder.empty() || why.empty()) {
        return {};
    }
    return "there is no default game folder: the program's folder cannot be found: " + why +
           "; give the game's folder with --bundle DIR";
}

} // namespace App
