// The game as a packager builds and ships it: configured without its tests,
// installed only once all it installs is built, its programs hardened as
// Debian's are, and its package depending on all that its game loads.
#include "InstallRun.h"
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace InstallTest;
using ShellTest::Child;
using ShellTest::FileBytes;

std::vector<std::string> const Programs = {"games/rux", "libexec/rux/rux-alert", "libexec/rux/rux-movie",
                                          "libexec/rux/rux-sound-probe"};

// The source tree configured into `build` with the tests switched off, where
// neither GoogleTest, Google Benchmark nor X's test and resource extensions
// can be found: find_package is told they are missing, and pkg-config is a
// stand-in that knows neither xtst nor xres.
Ran ConfigureWithoutTheTests(fs::path const& build)
{
    fs::create_directories(build);
    fs::path const pkgConfig = build / "pkg-config-without-xtst";
    std::ofstream(pkgConfig) << "#!/bin/sh\n"
                                "for a; do case \"$a\" in xtst|xres) echo \"no $a here\" >&2; exit 1;; esac; done\n"
                                "exec pkg-config \"$@\"\n";
    fs::permissions(pkgConfig, fs::perms::owner_all);
    return RunToEnd({RUX_CMAKE_COMMAND, "-S", Source.string(), "-B", build.string(), "-DBUILD_TESTING=OFF",
                     "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
                     "-DPKG_CONFIG_EXECUTABLE=" + pkgConfig.string()});
}

// A packager (and the run command) configures the game without the tests'
// and benchmarks' libraries: the build has no test, benchmark or fuzz target.
TEST(PackagingRunTest, TheGameConfiguresWithoutTheLibrariesOfItsTests)
{
    TestSupport::TempDir dir;
    Ran const configured = ConfigureWithoutTheTests(dir.Path() / "build");
    ASSERT_EQ(configured.status, 0) << configured.printed;
    EXPECT_FALSE(fs::exists(dir.Path() / "build/tests")) << configured.printed;
    EXPECT_FALSE(fs::exists(dir.Path() / "build/bench"));
    EXPECT_FALSE(fs::exists(dir.Path() / "build/fuzz"));
}

// An install from a build that lacks some of what it installs (here: the
// programs and the sample game are built, the icons and the manual page are
// not) copies nothing, and says what to build.
TEST(PackagingRunTest, AnInstallOfAPartlyBuiltGameCopiesNothingAndSaysWhatToBuild)
{
    TestSupport::TempDir dir;
    fs::path const build = dir.Path() / "build";
    Ran const configured = ConfigureWithoutTheTests(build);
    ASSERT_EQ(configured.status, 0) << configured.printed;
    fs::create_directories(build / "src/installed");
    for (char const* program : {"installed/rux", "rux-alert", "rux-movie", "rux-sound-probe"}) {
        fs::copy_file(Build / "src" / program, build / "src" / program);
    }
    fs::create_directories(build / "bundle");
    fs::copy(Build / "bundle/Media", build / "bundle/Media", fs::copy_options::recursive);

    fs::path const prefix = dir.Path() / "prefix";
    Ran const install = InstallOf(build, prefix);
    EXPECT_NE(install.status, 0) << install.printed;
    // CMake wraps its messages' lines.
    std::string const said = std::regex_replace(install.printed, std::regex(R"(\s+)"), " ");
    EXPECT_THAT(said, testing::HasSubstr((build / "icons/hicolor").string() + " is not built"));
    EXPECT_THAT(said, testing::HasSubstr("cmake --build " + build.string() + " --target installable"));
    EXPECT_FALSE(fs::exists(prefix)) << install.printed;
}

// What readelf says of a program: its header, program headers, dynamic
// section and dynamic symbols.
std::string ReadElf(fs::path const& program)
{
    Ran const read = RunToEnd({Tool("readelf"), "-W", "-h", "-l", "-d", "--dyn-syms", program.string()}, {},
                              false);
    EXPECT_EQ(read.status, 0) << read.printed;
    return read.printed;
}

// A plain call of a function the C library has a fortified form of.
std::regex const FortifiableCall(
    R"( (memcpy|memmove|mempcpy|memset|stpcpy|stpncpy|strcat|strcpy|strncat|strncpy|v?s?n?printf|v?fprintf|v?dprintf|)"
    R"(read|pread(64)?|readlinkat|readlink|getcwd|realpath|fgets|fread|recv|recvfrom|poll|ppoll|wcscpy|wmemcpy)@)");

// The installed programs carry Debian's hardening: a position-independent
// executable, relocations read-only after start (RELRO, bound now), a
// stack protector and fortified calls.
TEST(PackagingRunTest, TheInstalledProgramsAreBuiltHardened)
{
#ifdef RUX_SANITIZED
    GTEST_SKIP() << "a sanitizer build is not hardened: its sanitizers check the same calls";
#endif
    InstalledTree const installed;
    for (std::string const& program : Programs) {
        std::string const elf = ReadElf(installed.Prefix() / program);
        EXPECT_THAT(elf, testing::ContainsRegex(R"(Type: +DYN )")) << program;
        EXPECT_THAT(elf, testing::ContainsRegex(R"(\(FLAGS_1\) +Flags:[^\n]* PIE)")) << program;
        EXPECT_THAT(elf, testing::ContainsRegex(R"(\(FLAGS_1\) +Flags:[^\n]* NOW)")) << program;
        EXPECT_THAT(elf, testing::ContainsRegex(R"(\(FLAGS\) +BIND_NOW)")) << program;
        EXPECT_THAT(elf, testing::HasSubstr(" GNU_RELRO ")) << program;
        EXPECT_THAT(elf, testing::HasSubstr(" __stack_chk_fail")) << program;
        // As Debian's check has it: a program that calls one of the C
        // library's fortifiable functions has its fortified forms built in
        // (where a size is known to fit, the plain call stays). The sound
        // probe calls none.
        if (std::regex_search(elf, FortifiableCall)) {
            EXPECT_THAT(elf, testing::ContainsRegex(R"( __[a-z]+_chk(@| ))")) << program << " has no fortified call";
        }
    }
    EXPECT_THAT(ReadElf(installed.Prefix() / "games/rux"), testing::ContainsRegex(R"( __[a-z]+_chk(@| ))"));
}

// The packages named in a Depends field (each alternative), without their
// versions and architectures.
std::set<std::string> PackagesNamed(std::string const& field)
{
    std::set<std::string> names;
    std::string const plain = std::regex_replace(field, std::regex(R"(\([^)]*\)|:[a-z0-9]+)"), "");
    std::istringstream items(std::regex_replace(plain, std::regex("[,|]"), "\n"));
    for (std::string item; std::getline(items, item);) {
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (!item.empty()) {
            names.insert(item);
        }
    }
    return names;
}

// The installed packages that `roots` bring: they and their dependencies,
// over and over (a virtual package brings those that provide it).
std::set<std::string> Closure(std::set<std::string> const& roots)
{
    Ran const listed = RunToEnd({Tool("dpkg-query"), "-W", "-f", "${Package}\\t${Pre-Depends}, ${Depends}\\t${Provides}\\n"},
                                {}, false);
    EXPECT_EQ(listed.status, 0);
    std::map<std::string, std::set<std::string>> brings;
    std::istringstream lines(listed.printed);
    for (std::string line; std::getline(lines, line);) {
        std::size_t const tab = line.find('\t');
        std::size_t const second = line.find('\t', tab + 1);
        if (second == std::string::npos) {
            continue;
        }
        std::string const package = line.substr(0, tab);
        std::set<std::string> const depends = PackagesNamed(line.substr(tab + 1, second - tab - 1));
        brings[package].insert(depends.begin(), depends.end());
        for (std::string const& provided : PackagesNamed(line.substr(second + 1))) {
            brings[provided].insert(package);
        }
    }
    std::set<std::string> closure;
    std::vector<std::string> next(roots.begin(), roots.end());
    while (!next.empty()) {
        std::string const package = next.back();
        next.pop_back();
        if (closure.insert(package).second) {
            next.insert(next.end(), brings[package].begin(), brings[package].end());
        }
    }
    return closure;
}

// The package that holds each file (a path as the system resolved it: with
// /usr merged, dpkg may know it under /lib), or none.
std::map<fs::path, std::string> OwnersOf(std::set<fs::path> const& files)
{
    std::vector<std::string> command = {Tool("dpkg"), "-S"};
    std::map<std::string, fs::path> asked;
    for (fs::path const& file : files) {
        std::string const path = file.string();
        asked[path] = file;
        command.push_back(path);
        if (path.rfind("/usr/lib/", 0) == 0) {
            asked[path.substr(4)] = file;
            command.push_back(path.substr(4));
        }
    }
    std::map<fs::path, std::string> owners;
    // What dpkg finds under neither name it says on a line of its own.
    std::istringstream lines(RunToEnd(command).printed);
    for (std::string line; std::getline(lines, line);) {
        std::size_t const at = line.find(": /");
        if (at == std::string::npos || line.rfind("diversion ", 0) == 0) {
            continue;
        }
        auto const file = asked.find(line.substr(at + 2));
        if (file != asked.end()) {
            owners[file->second] = line.substr(0, line.find_first_of(":,"));
        }
    }
    return owners;
}

// The shared libraries a running process has mapped.
std::set<fs::path> LibrariesOf(pid_t pid)
{
    std::set<fs::path> libraries;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        std::size_t const path = line.find(" /");
        if (path != std::string::npos && std::regex_search(line, std::regex(R"(\.so(\.[0-9]+)*$)"))) {
            libraries.insert(line.substr(path + 1));
        }
    }
    return libraries;
}

// The libraries the installed game has mapped once it has drawn some
// frames, run with `arguments` in `environment`; ended then.
std::set<fs::path> LibrariesOfARun(InstalledTree const& installed, std::string const& name,
                                   std::vector<std::string> arguments, std::vector<std::string> const& environment)
{
    fs::path const shots = installed.Folder() / (name + "-shots");
    arguments.insert(arguments.begin(), (installed.Prefix() / "games/rux").string());
    arguments.insert(arguments.end(), {"--documents", (installed.Folder() / (name + "-docs")).string(), "--screenshot",
                                       shots.string() + "@10"});
    Child game(arguments, environment, ShellTest::OutputTo("/dev/null", ShellTest::WithErrors{}).Get());
    EXPECT_TRUE(ShellTest::WaitFor(
        [&] { return fs::exists(ShellTest::FramePath(shots, 20)) || !game.Running(); }, std::chrono::seconds(120)));
    std::set<fs::path> const libraries = LibrariesOf(game.Pid());
    EXPECT_TRUE(game.Running()) << "the " << name << " run ended before it was seen";
    game.Signal(SIGTERM);
    game.Wait(std::chrono::seconds(60));
    return libraries;
}

// The Debian package depends, directly or through its dependencies' own, on
// the package of every library its game loads: headless (EGL and Mesa's
// drivers) and in a window (SDL's desktop GL through GLX), and on the
// package of the fonts its game links to.
TEST(PackagingRunTest, TheDebianPackageDependsOnAllThatItsGameLoads)
{
#ifdef RUX_SANITIZED
    GTEST_SKIP() << "a sanitizer build's game loads the sanitizers' runtime, which no package of it would";
#endif
    TestSupport::TempDir dir;
    fs::path const package = MakePackage(dir.Path());
    ASSERT_FALSE(package.empty());
    std::set<std::string> const brought = Closure(PackagesNamed(ControlField(package, "Depends")));

    InstalledTree const installed;
    std::map<std::string, std::set<fs::path>> loadedBy;
    loadedBy["a headless run"] = LibrariesOfARun(installed, "headless", {"--headless", "--frames", "100000"}, {});
    if (std::string const xvfb = ShellTest::FindProgram("Xvfb"); !xvfb.empty()) {
        ShellTest::VirtualDisplay display(xvfb);
        ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
        loadedBy["a window run"] =
            LibrariesOfARun(installed, "window", {"--size", "480x320"}, ShellTest::WindowEnvironment(display));
        std::set<fs::path> const& window = loadedBy["a window run"];
        EXPECT_TRUE(std::any_of(window.begin(), window.end(), [](fs::path const& library) {
            return library.filename().string().rfind("libGLX_mesa.so", 0) == 0;
        })) << "the window draws through SDL's desktop GL";
    } else {
        ADD_FAILURE() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    for (std::string const& font : FilesUnder(installed.Prefix() / "share/games/rux/Media/Font")) {
        loadedBy["the game's fonts"].insert(
            fs::canonical(installed.Prefix() / "share/games/rux/Media/Font" / font));
    }

    for (auto const& [run, files] : loadedBy) {
        EXPECT_GT(files.size(), 5u) << run;
        std::map<fs::path, std::string> const owners = OwnersOf(files);
        for (fs::path const& file : files) {
            auto const owner = owners.find(file);
            ASSERT_NE(owner, owners.end()) << file << " (of " << run << ") belongs to no package";
            EXPECT_EQ(brought.count(owner->second), 1u)
                << file << " (of " << run << ") is of " << owner->second << ", which the package does not bring";
        }
    }
}

} // namespace
