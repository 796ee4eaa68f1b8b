// The game as a packager builds and ships it: configured without its tests,
// installed only once all it installs is built, its programs hardened as
// Debian's are, and its package depending on all that its game loads.
#include "Compositor.h"
#include "InstallRun.h"
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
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

// A script written as a program, its descriptor closed on exec: a program
// another thread starts meanwhile must not keep it open for writing, or
// running the script fails with "Text file busy".
void WriteProgram(fs::path const& path, std::string const& text)
{
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size())) << path;
    ::close(fd);
}

// The source tree configured into `build` with the tests switched off, where
// neither GoogleTest, Google Benchmark nor X's test and resource extensions
// can be found: find_package is told they are missing, and pkg-config is a
// stand-in that knows neither xtst nor xres. With the arguments and the
// environment's entries given besides.
Ran ConfigureWithoutTheTests(fs::path const& build, std::vector<std::string> const& arguments = {},
                             std::vector<std::string> const& environment = {})
{
    fs::create_directories(build);
    fs::path const pkgConfig = build / "pkg-config-without-xtst";
    WriteProgram(pkgConfig, "#!/bin/sh\n"
                            "for a; do case \"$a\" in xtst|xres) echo \"no $a here\" >&2; exit 1;; esac; done\n"
                            "exec pkg-config \"$@\"\n");
    std::vector<std::string> command = {RUX_CMAKE_COMMAND, "-S", Source.string(), "-B", build.string(),
                                        "-DBUILD_TESTING=OFF", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                                        "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
                                        "-DPKG_CONFIG_EXECUTABLE=" + pkgConfig.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunToEnd(command, environment);
}

// CMake wraps its messages' lines: the text with each run of spaces and
// line ends made one space.
std::string Unwrapped(std::string const& text) { return std::regex_replace(text, std::regex(R"(\s+)"), " "); }

// The value a configured build folder's cache holds for `name`.
std::string CacheValue(fs::path const& build, std::string const& name)
{
    std::istringstream lines(FileBytes(build / "CMakeCache.txt"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + ":", 0) == 0) {
            return line.substr(line.find('=') + 1);
        }
    }
    ADD_FAILURE() << name << " is not in the cache of " << build;
    return {};
}

// A packager (and the run command) configures the game without the tests'
// and benchmarks' libraries: the build has no test, benchmark or fuzz target.
// Its warnings stay warnings, so that a newer compiler's do not stop it;
// the test command's builds make them errors.
TEST(PackagingRunTest, TheGameConfiguresWithoutTheLibrariesOfItsTestsAndWithWarningsNoErrors)
{
    TestSupport::TempDir dir;
    Ran const configured = ConfigureWithoutTheTests(dir.Path() / "build");
    ASSERT_EQ(configured.status, 0) << configured.printed;
    EXPECT_FALSE(fs::exists(dir.Path() / "build/tests")) << configured.printed;
    EXPECT_FALSE(fs::exists(dir.Path() / "build/bench"));
    EXPECT_FALSE(fs::exists(dir.Path() / "build/fuzz"));
    EXPECT_EQ(CacheValue(dir.Path() / "build", "RUX_WERROR"), "OFF");
    EXPECT_THAT(FileBytes(dir.Path() / "build/compile_commands.json"), testing::Not(testing::HasSubstr(" -Werror ")));
#ifndef RUX_SANITIZED
    // (The sanitizer build is clang's, whose own extra warnings must not stop it.)
    EXPECT_EQ(CacheValue(Build, "RUX_WERROR"), "ON") << "the test command's build makes warnings errors";
#endif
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
    std::string const said = Unwrapped(install.printed);
    EXPECT_THAT(said, testing::HasSubstr((build / "icons/hicolor").string() + " is not built"));
    EXPECT_THAT(said, testing::HasSubstr("cmake --build " + build.string() + " --target installable"));
    EXPECT_FALSE(fs::exists(prefix)) << install.printed;
}

// An install folder given as an absolute path is refused at configure time,
// and why is said: the installed program finds its helpers and data from its
// own folder, and only folders under the prefix keep their places relative
// to one another when a package installs the tree under a prefix of its own.
TEST(PackagingRunTest, ConfigureRefusesAnAbsoluteInstallFolder)
{
    std::vector<std::pair<std::string, std::string>> const folders = {{"RUX_INSTALL_BINDIR", "/usr/games"},
                                                                      {"CMAKE_INSTALL_LIBEXECDIR", "/usr/libexec"},
                                                                      {"CMAKE_INSTALL_DATADIR", "/usr/share"}};
    std::vector<std::future<Ran>> configured;
    std::vector<TestSupport::TempDir> dirs(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        configured.push_back(std::async(std::launch::async, [&, i] {
            return ConfigureWithoutTheTests(dirs[i].Path() / "build",
                                            {"-D" + folders[i].first + "=" + folders[i].second});
        }));
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        Ran const refused = configured[i].get();
        EXPECT_NE(refused.status, 0) << folders[i].first << ": " << refused.printed;
        EXPECT_THAT(Unwrapped(refused.printed), testing::HasSubstr("is an absolute path: give the install folders "
                                                                   "(CMAKE_INSTALL_LIBEXECDIR, CMAKE_INSTALL_DATADIR, "
                                                                   "RUX_INSTALL_BINDIR) relative to the prefix"))
            << folders[i].first;
        EXPECT_THAT(refused.printed, testing::HasSubstr(folders[i].second)) << folders[i].first;
    }
}

// The words of a compile or link command, split at its spaces.
std::vector<std::string> WordsOf(std::string const& command)
{
    std::istringstream words(command);
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

// Where `word` stands among `words` (their count when it is missing).
std::size_t PlaceOf(std::vector<std::string> const& words, std::string const& word)
{
    return static_cast<std::size_t>(std::find(words.begin(), words.end(), word) - words.begin());
}

// A packager's flags from the environment (CFLAGS, CXXFLAGS, CPPFLAGS, which
// CMake itself leaves out, and LDFLAGS) reach every compile and link, after
// the game's own hardening flags, so that a packager's flag wins where the
// two differ; a _FORTIFY_SOURCE level of theirs replaces the game's.
TEST(PackagingRunTest, APackagersFlagsFromTheEnvironmentComeAfterTheGamesOwn)
{
#ifdef RUX_SANITIZED
    GTEST_SKIP() << "a sanitizer build is not hardened: there are no flags of the game's to come after";
#endif
    TestSupport::TempDir dir;
    fs::path const build = dir.Path() / "build";
    Ran const configured = ConfigureWithoutTheTests(
        build, {"-DCMAKE_BUILD_TYPE=None"},
        {"CPPFLAGS=-D_FORTIFY_SOURCE=3 -DPACKAGERS_CPPFLAGS", "CFLAGS=-fstack-protector-all -DPACKAGERS_CFLAGS",
         "CXXFLAGS=-fstack-protector-all -DPACKAGERS_CXXFLAGS", "LDFLAGS=-Wl,-z,lazy"});
    ASSERT_EQ(configured.status, 0) << configured.printed;

    std::string const compiles = FileBytes(build / "compile_commands.json");
    std::regex const command(R"re("command": "((?:[^"\\]|\\.)*)")re");
    int seen = 0;
    for (std::sregex_iterator it(compiles.begin(), compiles.end(), command), end; it != end; ++it, ++seen) {
        std::vector<std::string> const words = WordsOf((*it)[1].str());
        EXPECT_LT(PlaceOf(words, "-DPACKAGERS_CPPFLAGS"), words.size()) << (*it)[1];
        EXPECT_LT(PlaceOf(words, "-DPACKAGERS_CXXFLAGS"), words.size()) << (*it)[1];
        EXPECT_LT(PlaceOf(words, "-D_FORTIFY_SOURCE=3"), words.size()) << (*it)[1];
        EXPECT_EQ(PlaceOf(words, "-D_FORTIFY_SOURCE=2"), words.size()) << (*it)[1];
        EXPECT_LT(PlaceOf(words, "-fstack-protector-strong"), PlaceOf(words, "-fstack-protector-all")) << (*it)[1];
    }
    EXPECT_GT(seen, 50) << "the game's compiles";
    // The game has no C source: C's flags are those CMake keeps for it.
    std::vector<std::string> const c = WordsOf(CacheValue(build, "CMAKE_C_FLAGS"));
    EXPECT_LT(PlaceOf(c, "-DPACKAGERS_CPPFLAGS"), c.size());
    EXPECT_LT(PlaceOf(c, "-DPACKAGERS_CFLAGS"), c.size());

    for (char const* program : {"rux", "rux-installed", "rux-alert", "rux-movie", "rux-sound-probe"}) {
        std::vector<std::string> const link =
            WordsOf(FileBytes(build / "src/CMakeFiles" / (std::string(program) + ".dir") / "link.txt"));
        EXPECT_LT(PlaceOf(link, "-Wl,-z,now"), PlaceOf(link, "-Wl,-z,lazy")) << program;
        EXPECT_LT(PlaceOf(link, "-Wl,-z,lazy"), link.size()) << program;
    }
}

// Checks that the program names none of the folders, in its data or its
// debug information (linked compressed or not: the strings readelf dumps of
// it decompressed).
void ExpectNamesNoneOf(fs::path const& program, std::vector<fs::path> const& folders)
{
    Ran const debug =
        RunToEnd({Tool("readelf"), "-z", "-p", ".debug_line_str", "-p", ".debug_str", program.string()}, {}, false);
    EXPECT_EQ(debug.status, 0) << program;
    EXPECT_THAT(debug.printed, testing::HasSubstr("main")) << program << ": no debug information read";
    for (std::string const& text : {FileBytes(program), debug.printed}) {
        for (fs::path const& folder : folders) {
            EXPECT_EQ(text.find(folder.string()), std::string::npos) << program << " names " << folder;
        }
    }
}

// The programs as built name neither the source tree's folder nor the
// build's: the compiles map both out, so the same tree built in another
// folder gives the same programs and build-ids.
TEST(PackagingRunTest, TheProgramsNameNoFolderOfTheBuild)
{
#ifdef RUX_SANITIZED
    GTEST_SKIP() << "a sanitizer build is never packaged: its instrumentation may name the files it was built from";
#endif
    for (char const* program : {"installed/rux", "rux-alert", "rux-movie", "rux-sound-probe"}) {
        ExpectNamesNoneOf(Build / "src" / program, {Source, Build});
    }
}

// A packager's build (the default options, in a folder outside the tree)
// compiles without ccache, which would write to the home folder; and its
// programs name neither folder of the build, though no cache makes the
// tree's paths relative for it: the sound probe, built so.
TEST(PackagingRunTest, APackagersBuildCompilesWithoutACacheAndItsProgramsNameNoFolderOfTheBuild)
{
    TestSupport::TempDir dir;
    fs::path const build = dir.Path() / "build";
    Ran const configured = ConfigureWithoutTheTests(build);
    ASSERT_EQ(configured.status, 0) << configured.printed;
    Ran const built =
        RunToEnd({RUX_CMAKE_COMMAND, "--build", build.string(), "--target", "rux-sound-probe", "--verbose"});
    ASSERT_EQ(built.status, 0) << built.printed;
    EXPECT_THAT(built.printed, testing::HasSubstr("sound_probe_main.cpp")) << "no compile was seen";
    EXPECT_THAT(built.printed, testing::Not(testing::HasSubstr("ccache")));
    ExpectNamesNoneOf(build / "src/rux-sound-probe", {Source, build});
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
        // probe calls none with g++ 12; with g++ 14 one memcpy a string's
        // copy makes, to a buffer whose size is not known when compiled, so
        // that no fortified form can stand in for it.
        if (program != "libexec/rux/rux-sound-probe" && std::regex_search(elf, FortifiableCall)) {
            EXPECT_THAT(elf, testing::ContainsRegex(R"( __[a-z]+_chk(@| ))")) << program << " has no fortified call";
        }
    }
    EXPECT_THAT(ReadElf(installed.Prefix() / "games/rux"), testing::ContainsRegex(R"( __[a-z]+_chk(@| ))"));
}

// What Debian's hardening-check says of each installed program is what the
// installing page says: the page quotes its report on the game, says that
// it holds for the box and movie programs, and words the one line that
// differs for the sound probe.
TEST(PackagingRunTest, HardeningCheckSaysOfEachProgramWhatTheInstallingPageSays)
{
#ifdef RUX_SANITIZED
    GTEST_SKIP() << "a sanitizer build is not hardened: its sanitizers check the same calls";
#endif
    std::string const page = FileBytes(Source / "docs/installing.md");
    std::smatch quote;
    ASSERT_TRUE(std::regex_search(page, quote, std::regex(R"(\n\$ hardening-check [^\n]*\n[^\n]*:\n((?: [^\n]*\n)+)```)")))
        << "docs/installing.md quotes no report of hardening-check";
    std::string const report = quote[1].str();
    // What Debian 12's check says of the sound probe, and Debian 13's.
    std::vector<std::string> const probeLines = {"Fortify Source functions: unknown, no protectable libc functions used",
                                                 "Fortify Source functions: no, only unprotected functions found!"};
    // The line Debian 13's check adds, for a protection amd64 has none of.
    std::string const branchLine = " Branch Protection: no, not found!\n";
    for (std::string const& line : probeLines) {
        EXPECT_THAT(Unwrapped(page), testing::HasSubstr("`" + line + "`"));
    }
    EXPECT_THAT(Unwrapped(page), testing::HasSubstr("`" + branchLine.substr(1, branchLine.size() - 2) + "`"));

    InstalledTree const installed;
    for (std::string const& program : Programs) {
        Ran const checked = RunToEnd({Tool("hardening-check"), (installed.Prefix() / program).string()}, {}, false);
        std::string const said = checked.printed.substr(checked.printed.find('\n') + 1);
        std::string expected = report;
        if (said.find(branchLine) != std::string::npos) {
            expected += branchLine;
        }
        if (program == "libexec/rux/rux-sound-probe") {
            std::string const probeLine = said.find(probeLines[1]) != std::string::npos ? probeLines[1] : probeLines[0];
            expected = std::regex_replace(expected, std::regex(" Fortify Source functions: [^\n]*"), " " + probeLine);
        }
        EXPECT_EQ(said, expected) << program;
    }
}

// The packages named in a Depends field, without their versions and
// architectures: a list of alternatives (a | b) for each package wanted.
std::vector<std::vector<std::string>> Alternatives(std::string const& field)
{
    std::vector<std::vector<std::string>> wanted;
    std::istringstream items(std::regex_replace(field, std::regex(R"(\([^)]*\)|:[a-z0-9]+)"), ""));
    for (std::string item; std::getline(items, item, ',');) {
        std::vector<std::string> alternatives;
        std::istringstream names(item);
        for (std::string name; std::getline(names, name, '|');) {
            name.erase(0, name.find_first_not_of(" \t"));
            name.erase(name.find_last_not_of(" \t") + 1);
            if (!name.empty()) {
                alternatives.push_back(name);
            }
        }
        if (!alternatives.empty()) {
            wanted.push_back(alternatives);
        }
    }
    return wanted;
}

// The packages named in a field, each alternative.
std::set<std::string> PackagesNamed(std::string const& field)
{
    std::set<std::string> names;
    for (std::vector<std::string> const& alternatives : Alternatives(field)) {
        names.insert(alternatives.begin(), alternatives.end());
    }
    return names;
}

// The installed packages that the packages wanted (each a list of
// alternatives) bring as apt brings them to a system that has none of them:
// they and their dependencies, over and over. Of alternatives, one already
// brought serves, else the first installed here is brought; a virtual
// package brings the packages here that provide it.
std::set<std::string> Closure(std::vector<std::vector<std::string>> const& wanted)
{
    Ran const listed = RunToEnd({Tool("dpkg-query"), "-W", "-f",
                                 "${db:Status-Abbrev}\\t${Package}\\t${Pre-Depends}, ${Depends}\\t${Provides}\\n"},
                                {}, false);
    EXPECT_EQ(listed.status, 0);
    // The wanted ones are the dependencies of a package named "".
    std::map<std::string, std::vector<std::vector<std::string>>> depends = {{"", wanted}};
    std::map<std::string, std::set<std::string>> providers;
    std::istringstream lines(listed.printed);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) {
            fields.push_back(field);
        }
        if (fields.size() < 3 || fields[0].rfind("ii", 0) != 0) {
            continue;
        }
        depends[fields[1]] = Alternatives(fields[2]);
        providers[fields[1]].insert(fields[1]);
        for (std::string const& provided : PackagesNamed(fields.size() > 3 ? fields[3] : "")) {
            providers[provided].insert(fields[1]);
        }
    }
    std::set<std::string> closure = {""};
    auto const brought = [&](std::string const& name) {
        return std::any_of(providers[name].begin(), providers[name].end(),
                           [&](std::string const& package) { return closure.count(package) != 0; });
    };
    // One pass over the dependencies with alternatives or those without;
    // whether it brought a package.
    auto const settle = [&](bool withAlternatives) {
        bool more = false;
        for (std::string const& package : std::vector<std::string>(closure.begin(), closure.end())) {
            for (std::vector<std::string> const& alternatives : depends[package]) {
                if ((alternatives.size() > 1) != withAlternatives ||
                    std::any_of(alternatives.begin(), alternatives.end(), brought)) {
                    continue;
                }
                auto const first = std::find_if(alternatives.begin(), alternatives.end(),
                                                [&](std::string const& name) { return !providers[name].empty(); });
                if (first != alternatives.end()) {
                    for (std::string const& provider : providers[*first]) {
                        more = closure.insert(provider).second || more;
                    }
                }
            }
        }
        return more;
    };
    // Those without alternatives first, so that a choice sees all they bring.
    while (settle(false) || settle(true)) {
    }
    closure.erase("");
    return closure;
}

// The folders that a system whose /usr is merged keeps only under /usr,
// where dpkg may still know its files by their old names (/lib/...).
std::vector<std::string> const MergedIntoUsr = {"/bin/", "/sbin/", "/lib/", "/lib32/", "/lib64/", "/libx32/"};

// A path as it lies on a system whose /usr is merged.
std::string UsrMerged(std::string const& path)
{
    for (std::string const& top : MergedIntoUsr) {
        if (path.rfind(top, 0) == 0) {
            return "/usr" + path;
        }
    }
    return path;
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
        if (path.rfind("/usr/", 0) == 0 && UsrMerged(path.substr(4)) == path) {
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

// The files the packages hold, each as it lies with /usr merged.
std::set<std::string> FilesOf(std::set<std::string> const& packages)
{
    std::vector<std::string> command = {Tool("dpkg-query"), "-L"};
    command.insert(command.end(), packages.begin(), packages.end());
    // A name that only a package's Provides gives, or an alternative that is
    // not installed, is said on standard error, and the rest listed.
    std::istringstream lines(RunToEnd(command, {}, false).printed);
    std::set<std::string> files;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind('/', 0) == 0) {
            files.insert(UsrMerged(line));
        }
    }
    return files;
}

// The packages that a set of tools/install-deps.sh names.
std::set<std::string> PackagesOfTheSet(std::string const& set)
{
    Ran const listed = RunToEnd({"/bin/bash", (Source / "tools/install-deps.sh").string(), "--list", set}, {}, false);
    EXPECT_EQ(listed.status, 0) << set;
    std::istringstream lines(listed.printed);
    std::set<std::string> packages;
    for (std::string line; std::getline(lines, line);) {
        packages.insert(line);
    }
    EXPECT_GT(packages.size(), 5u) << set;
    return packages;
}

// The files that the packages a set names bring to a clean Debian system:
// theirs, their dependencies', and those of the packages every Debian system
// has (Essential), which no set names.
std::set<std::string> FilesTheSetBrings(std::string const& set)
{
    std::vector<std::vector<std::string>> wanted;
    for (std::string const& package : PackagesOfTheSet(set)) {
        wanted.push_back({package});
    }
    Ran const listed = RunToEnd({Tool("dpkg-query"), "-W", "-f", "${Package}\\t${Essential}\\n"}, {}, false);
    std::istringstream lines(listed.printed);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 4 && line.compare(line.size() - 4, 4, "\tyes") == 0) {
            wanted.push_back({line.substr(0, line.size() - 4)});
        }
    }
    return FilesOf(Closure(wanted));
}

// Runs the command with only PATH, HOME and the locale set, where each
// program on the system's paths that is none of `files` is hidden, covered
// in a mount namespace of the command's own by /dev/null (which is not
// executable): the programs it finds are those that the packages of `files`
// bring. Its exit status (125 where no mount namespace can be made, 126
// where a program cannot be hidden) and what it printed.
Ran RunWithOnlyTheProgramsOf(std::set<std::string> const& files, std::vector<std::string> const& command,
                             fs::path const& folder)
{
    std::set<std::string> hidden;
    for (char const* programs : {"/usr/bin", "/usr/sbin", "/usr/local/bin", "/usr/local/sbin"}) {
        std::error_code error;
        for (fs::directory_iterator it(programs, error), end; !error && it != end; it.increment(error)) {
            fs::path const program = fs::canonical(it->path(), error);
            if (!error && fs::is_regular_file(program) && files.count(UsrMerged(program.string())) == 0) {
                hidden.insert(program.string());
            }
            error.clear();
        }
    }
    std::string const printed = (folder / "printed.txt").string();
    int const status = ShellTest::RunForked(
        command, std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + folder.string(), "LC_ALL=C.UTF-8"},
        [&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                ::_exit(125);
            }
            for (std::string const& program : hidden) {
                if (::mount("/dev/null", program.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                    ::_exit(126);
                }
            }
            int const out = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        },
        std::chrono::seconds(600));
    return {status, FileBytes(printed)};
}

// Whether the path lies in the source tree, a build folder or `folder`.
bool OfOurs(fs::path const& path, fs::path const& folder)
{
    std::string const text = path.lexically_normal().string();
    return text.rfind(Source.string(), 0) == 0 || text.rfind(Build.string(), 0) == 0 ||
           text.rfind(folder.string(), 0) == 0;
}

// What a configured build folder found: the files its cache names, and the
// package configuration files in the folders it names as a package's
// (NAME_DIR); and the libraries its links name by path.
std::set<fs::path> FoundByTheConfigure(fs::path const& build, fs::path const& folder)
{
    std::set<fs::path> found;
    std::istringstream lines(FileBytes(build / "CMakeCache.txt"));
    for (std::string line; std::getline(lines, line);) {
        std::size_t const colon = line.find(':');
        std::size_t const equals = line.find('=');
        if (colon == std::string::npos || equals == std::string::npos || line.rfind("//", 0) == 0) {
            continue;
        }
        std::string const name = line.substr(0, colon);
        std::istringstream items(line.substr(equals + 1));
        for (std::string item; std::getline(items, item, ';');) {
            if (item.rfind('/', 0) != 0 || OfOurs(item, folder)) {
                continue;
            }
            if (fs::is_regular_file(item)) {
                found.insert(item);
            } else if (fs::is_directory(item) && name.size() > 4 && name.compare(name.size() - 4, 4, "_DIR") == 0) {
                for (auto const& entry : fs::directory_iterator(item)) {
                    if (entry.path().extension() == ".cmake") {
                        found.insert(entry.path());
                    }
                }
            }
        }
    }
    for (auto const& entry : fs::recursive_directory_iterator(build)) {
        if (entry.path().filename() == "link.txt") {
            for (std::string const& word : WordsOf(FileBytes(entry.path()))) {
                if (word.rfind('/', 0) == 0 && !OfOurs(word, folder) && fs::is_regular_file(word)) {
                    found.insert(word);
                }
            }
        }
    }
    return found;
}

// The system headers the game's objects were compiled from, as the
// compiler listed them for the build (its dependency files).
std::set<fs::path> HeadersTheGameIsCompiledFrom(fs::path const& folder)
{
    std::set<fs::path> headers;
    for (char const* game : {"src", "tools"}) {
        for (auto const& entry : fs::recursive_directory_iterator(Build / game)) {
            if (entry.path().extension() != ".d") {
                continue;
            }
            for (std::string word : WordsOf(FileBytes(entry.path()))) {
                if (!word.empty() && word.back() == ':') {
                    word.pop_back();
                }
                if (word.rfind('/', 0) == 0 && !OfOurs(word, folder) && fs::is_regular_file(word)) {
                    headers.insert(fs::path(word).lexically_normal());
                }
            }
        }
    }
    return headers;
}

// All that the game's configure finds and its build uses (the programs,
// headers and libraries, and the Vera fonts the sample game copies) comes
// from the packages the run command's set brings to a clean Debian 12, and
// `cpack -G DEB` makes the package with the programs a packager's set brings:
// each run where every other program is hidden.
TEST(PackagingRunTest, AllThatTheGamesBuildAndPackageUseComesFromTheirSetsOfPackages)
{
#ifdef RUX_SANITIZED
    GTEST_SKIP() << "a sanitizer build is clang's, whose headers only the test command's set brings";
#endif
    std::set<std::string> const game = FilesTheSetBrings("game");
    std::set<std::string> const packager = FilesTheSetBrings("package");
    TestSupport::TempDir dir;
    fs::path const build = dir.Path() / "build";
    Ran const configured = RunWithOnlyTheProgramsOf(
        game, {RUX_CMAKE_COMMAND, "-S", Source.string(), "-B", build.string(), "-DBUILD_TESTING=OFF"}, dir.Path());
    if (configured.status == 125) {
        GTEST_SKIP() << "no mount namespace can be made here to hide the programs of other packages";
    }
    ASSERT_NE(configured.status, 126) << "a program of another package could not be hidden";
    ASSERT_EQ(configured.status, 0) << configured.printed;

    std::set<fs::path> used = FoundByTheConfigure(build, dir.Path());
    std::set<fs::path> const headers = HeadersTheGameIsCompiledFrom(dir.Path());
    EXPECT_GT(headers.size(), 200u) << "the game's objects list the headers they were compiled from";
    used.insert(headers.begin(), headers.end());
    for (std::string const& font : FilesUnder(Build / "bundle/Media/Font")) {
        used.insert(fs::path("/usr/share/fonts/truetype/ttf-bitstream-vera") / font);
    }
    // Each file is a package's of the set's, as itself (unless it is the
    // system's own, an alternative's link, say) and as the file it finally is.
    std::set<fs::path> namedOtherwise;
    for (fs::path const& file : used) {
        std::error_code error;
        std::string const real = UsrMerged(fs::canonical(file, error).string());
        EXPECT_EQ(game.count(real), 1u) << file << " (" << real << ") comes from no package the run command's set brings";
        std::string const named = UsrMerged(file.lexically_normal().string());
        if (named != real && game.count(named) == 0) {
            namedOtherwise.insert(file);
        }
    }
    for (auto const& [file, owner] : OwnersOf(namedOtherwise)) {
        ADD_FAILURE() << file << " is of " << owner << ", which the run command's set does not bring";
    }

    fs::path const packaged = dir.Path() / "package";
    Ran const made = RunWithOnlyTheProgramsOf(packager,
                                              {RUX_CPACK_COMMAND, "--config", (Build / "CPackConfig.cmake").string(), "-G",
                                               "DEB", "-B", packaged.string()},
                                              dir.Path());
    EXPECT_EQ(made.status, 0) << made.printed;
    EXPECT_TRUE(fs::is_regular_file(packaged / ("rux_" + Version + "_amd64.deb"))) << made.printed;
}

// The command run under the umask given (077: as a packager with a strict
// umask runs it).
std::vector<std::string> UnderUmask(std::string const& mask, std::vector<std::string> command)
{
    command.insert(command.begin(), {"/bin/sh", "-c", "umask " + mask + " && exec \"$@\"", "sh"});
    return command;
}

// The mode Debian's policy gives an installed path: folders 0755, the
// programs 0755, all other files 0644; links are 0777 as any.
char const* PolicysMode(fs::file_type type, std::string const& path)
{
    if (type == fs::file_type::directory) {
        return "drwxr-xr-x";
    }
    if (type == fs::file_type::symlink) {
        return "lrwxrwxrwx";
    }
    bool const program = std::any_of(Programs.begin(), Programs.end(), [&](std::string const& p) {
        return path.size() >= p.size() && path.compare(path.size() - p.size(), p.size(), p) == 0;
    });
    return program ? "-rwxr-xr-x" : "-rw-r--r--";
}

// A mode as `ls` and `dpkg-deb -c` write it.
std::string ModeText(fs::file_status const& status)
{
    std::string text = status.type() == fs::file_type::directory ? "d"
                       : status.type() == fs::file_type::symlink ? "l"
                                                                  : "-";
    fs::perms const p = status.permissions();
    for (auto const& [bit, letter] : std::vector<std::pair<fs::perms, char>>{
             {fs::perms::owner_read, 'r'}, {fs::perms::owner_write, 'w'}, {fs::perms::owner_exec, 'x'},
             {fs::perms::group_read, 'r'}, {fs::perms::group_write, 'w'}, {fs::perms::group_exec, 'x'},
             {fs::perms::others_read, 'r'}, {fs::perms::others_write, 'w'}, {fs::perms::others_exec, 'x'}}) {
        text += (p & bit) != fs::perms::none ? letter : '-';
    }
    return text;
}

// Whatever the umask of the one who installs or packages, the installed tree
// and the package's have the modes Debian's policy gives (with folders at
// 0700, the players could not enter the game's data), and cpack under umask
// 077 makes the same bytes as under 022, given the same SOURCE_DATE_EPOCH.
TEST(PackagingRunTest, TheInstalledTreeAndThePackageHavePolicysModesWhateverTheUmask)
{
    TestSupport::TempDir dir;
    fs::path const prefix = dir.Path() / "prefix";
    Ran const install =
        RunToEnd(UnderUmask("077", {RUX_CMAKE_COMMAND, "--install", Build.string(), "--prefix", prefix.string()}));
    ASSERT_EQ(install.status, 0) << install.printed;
    int seen = 0;
    for (auto it = fs::recursive_directory_iterator(prefix); it != fs::recursive_directory_iterator(); ++it, ++seen) {
        fs::file_status const status = it->symlink_status();
        std::string const path = it->path().string();
        EXPECT_EQ(ModeText(status), PolicysMode(status.type(), path)) << path;
    }
    EXPECT_GT(seen, 50) << "the installed tree";

    std::map<std::string, std::future<Ran>> making;
    for (std::string const mask : {"077", "022"}) {
        making[mask] = std::async(std::launch::async, [&dir, mask] {
            return RunToEnd(UnderUmask(mask, {RUX_CPACK_COMMAND, "--config", (Build / "CPackConfig.cmake").string(),
                                              "-G", "DEB", "-B", (dir.Path() / mask).string()}),
                            {"SOURCE_DATE_EPOCH=1700000000"});
        });
    }
    for (auto& [mask, made] : making) {
        Ran const ran = made.get();
        ASSERT_EQ(ran.status, 0) << "umask " << mask << ": " << ran.printed;
    }
    std::string const name = "rux_" + Version + "_amd64.deb";
    fs::path const package = dir.Path() / "077" / name;
    EXPECT_TRUE(FileBytes(package) == FileBytes(dir.Path() / "022" / name))
        << "the packages made under umask 077 and 022 differ";
    // The members of the package's ar archive, 0644 as dpkg-deb writes them:
    // rw-r--r-- 0/0      4 Nov 14 22:13 2023 debian-binary
    Ran const members = RunToEnd({Tool("ar"), "tv", package.string()}, {}, false);
    ASSERT_EQ(members.status, 0) << members.printed;
    std::istringstream memberLines(members.printed);
    int memberCount = 0;
    for (std::string line; std::getline(memberLines, line); ++memberCount) {
        EXPECT_EQ(line.substr(0, line.find(' ')), "rw-r--r--") << line;
    }
    EXPECT_EQ(memberCount, 3) << members.printed;
    Ran const listed = RunToEnd({Tool("dpkg-deb"), "-c", package.string()}, {}, false);
    ASSERT_EQ(listed.status, 0) << listed.printed;
    // drwxr-xr-x root/root         0 2023-11-14 22:13 ./usr/games/
    std::regex const entry(R"(^(\S+) (\S+) +\d+ \S+ \S+ \.(/[^ ]*)(?: -> .*)?$)");
    std::istringstream lines(listed.printed);
    seen = 0;
    for (std::string line; std::getline(lines, line); ++seen) {
        std::smatch field;
        ASSERT_TRUE(std::regex_match(line, field, entry)) << line;
        std::string const mode = field[1].str();
        fs::file_type const type = mode[0] == 'd'   ? fs::file_type::directory
                                   : mode[0] == 'l' ? fs::file_type::symlink
                                                    : fs::file_type::regular;
        EXPECT_EQ(mode, PolicysMode(type, field[3].str())) << line;
        EXPECT_EQ(field[2].str(), "root/root") << line;
    }
    EXPECT_GT(seen, 50) << listed.printed;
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
    std::set<std::string> const brought = Closure(Alternatives(ControlField(package, "Depends")));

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

// The tests' libraries: what configure looks for (a CMake package, or else a
// pkg-config module) and the Debian package it names for each.
struct TestLibrary {
    std::string cmakePackage;
    std::string module;
    std::string debianPackage;
};
std::vector<TestLibrary> const TestLibraries = {{"GTest", "", "libgtest-dev"},
                                                {"benchmark", "", "libbenchmark-dev"},
                                                {"", "xres", "libxres-dev"},
                                                {"", "xtst", "libxtst-dev"}};

// The source tree configured into `build` with its tests on, as the test
// command configures it, where the libraries `hidden` cannot be found.
Ran ConfigureWithTheTestsHiding(fs::path const& build, std::vector<TestLibrary> const& hidden)
{
    fs::create_directories(build);
    std::vector<std::string> command = {RUX_CMAKE_COMMAND, "-S", Source.string(), "-B", build.string(),
                                        "-DBUILD_TESTING=ON"};
    std::string modules;
    for (TestLibrary const& library : hidden) {
        if (!library.cmakePackage.empty()) {
            command.push_back("-DCMAKE_DISABLE_FIND_PACKAGE_" + library.cmakePackage + "=ON");
        } else {
            modules += (modules.empty() ? "" : "|") + library.module;
        }
    }
    if (!modules.empty()) {
        fs::path const pkgConfig = build / "pkg-config-hiding";
        WriteProgram(pkgConfig, "#!/bin/sh\nfor a; do case \"$a\" in " + modules +
                                    ") echo \"no $a here\" >&2; exit 1;; esac; done\nexec pkg-config \"$@\"\n");
        command.push_back("-DPKG_CONFIG_EXECUTABLE=" + pkgConfig.string());
    }
    return RunToEnd(command);
}

// The lines of `text` that hold `part`, without their leading and trailing
// white space.
std::vector<std::string> LinesWith(std::string const& text, std::string const& part)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(part) != std::string::npos) {
            line.erase(0, line.find_first_not_of(" \t"));
            line.erase(line.find_last_not_of(" \t\r") + 1);
            found.push_back(line);
        }
    }
    return found;
}

// With its tests on (CTest's default, and the test command's choice),
// configure stops where a library of theirs is missing, with one line that
// names each one missing (its Debian package) and the switch that builds the
// game without them: the tests are never left out unseen, and a
// distribution's build learns how to leave them out. With all of them
// missing, the line is the one the installing page quotes.
TEST(PackagingRunTest, ConfigureWithTheTestsStopsWithALineNamingTheirMissingLibrariesAndTheSwitchToLeaveThemOut)
{
    std::smatch quote;
    std::string const page = FileBytes(Source / "docs/installing.md");
    ASSERT_TRUE(std::regex_search(page, quote, std::regex(R"(\n +(The tests' libraries are missing: [^\n]*)\n)")))
        << "docs/installing.md quotes no line of configure's for the tests' missing libraries";
    std::vector<std::vector<TestLibrary>> cases = {TestLibraries};
    for (TestLibrary const& library : TestLibraries) {
        cases.push_back({library});
    }
    std::vector<TestSupport::TempDir> dirs(cases.size());
    std::vector<std::future<Ran>> configured;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        configured.push_back(std::async(std::launch::async, [&, i] {
            return ConfigureWithTheTestsHiding(dirs[i].Path() / "build", cases[i]);
        }));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Ran const stopped = configured[i].get();
        SCOPED_TRACE(cases[i].size() == 1 ? cases[i][0].debianPackage + " missing" : "all missing");
        EXPECT_NE(stopped.status, 0) << stopped.printed;
        std::vector<std::string> const lines = LinesWith(stopped.printed, "-DBUILD_TESTING=OFF");
        ASSERT_EQ(lines.size(), 1u) << stopped.printed;
        for (TestLibrary const& library : TestLibraries) {
            bool const hidden = std::any_of(cases[i].begin(), cases[i].end(), [&](TestLibrary const& other) {
                return other.debianPackage == library.debianPackage;
            });
            EXPECT_EQ(lines[0].find(library.debianPackage) != std::string::npos, hidden)
                << library.debianPackage << " in: " << lines[0];
        }
        if (cases[i].size() == TestLibraries.size()) {
            EXPECT_EQ(lines[0], quote[1].str());
        }
    }
}

// The debug sections readelf lists in a program, each with whether it is
// compressed (flag C).
std::map<std::string, bool> DebugSections(fs::path const& program)
{
    Ran const read = RunToEnd({Tool("readelf"), "-S", "-W", program.string()}, {}, false);
    EXPECT_EQ(read.status, 0) << read.printed;
    std::map<std::string, bool> sections;
    std::regex const section(R"(\] (\.debug_[a-z_]+) +[A-Z_]+ +[0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+ +([A-Za-z]*) +[0-9])");
    for (std::sregex_iterator it(read.printed.begin(), read.printed.end(), section), end; it != end; ++it) {
        sections[(*it)[1].str()] = (*it)[2].str().find('C') != std::string::npos;
    }
    return sections;
}

// A build but the test command's links the programs' debug sections as the
// compiler wrote them, so that a distribution's tools take them as any
// program's: dwz, which debhelper runs on every package and which refuses
// compressed sections, compresses the game's. The test command's builds,
// which link many large test programs, compress them.
TEST(PackagingRunTest, OnlyTheTestCommandsBuildsCompressTheDebugSectionsSoThatDwzTakesAPackagersPrograms)
{
    TestSupport::TempDir dir;
    fs::path const build = dir.Path() / "build";
    Ran const configured = ConfigureWithoutTheTests(build);
    ASSERT_EQ(configured.status, 0) << configured.printed;
    Ran const built = RunToEnd({RUX_CMAKE_COMMAND, "--build", build.string(), "--target", "rux-sound-probe"});
    ASSERT_EQ(built.status, 0) << built.printed;
    fs::path const probe = build / "src/rux-sound-probe";
    std::map<std::string, bool> const sections = DebugSections(probe);
    ASSERT_EQ(sections.count(".debug_info"), 1u) << "the program has no debug information";
    for (auto const& [name, compressed] : sections) {
        EXPECT_FALSE(compressed) << name;
    }
    Ran const dwz = RunToEnd({Tool("dwz"), probe.string()});
    EXPECT_EQ(dwz.status, 0) << dwz.printed;

    EXPECT_TRUE(DebugSections(Build / "src/rux-sound-probe")[".debug_info"])
        << "the test command's build leaves the debug sections uncompressed";
}

// A file of the debian/ folder that the installing page shows: the block
// after the line that names it.
std::string DebianFileOfThePage(std::string const& name)
{
    std::string const page = FileBytes(Source / "docs/installing.md");
    std::smatch file;
    if (!std::regex_search(page, file, std::regex("\n`debian/" + name + "`[^\n]*:\n\n```[a-z]*\n((?:[^`\n][^\n]*\n|\n)*)```"))) {
        ADD_FAILURE() << "docs/installing.md shows no debian/" << name;
        return {};
    }
    return file[1].str();
}

// A field of the control paragraphs (its lines of continuation joined),
// without debhelper's substitutions (${...}).
std::string ControlFieldOf(std::string const& control, std::string const& name)
{
    std::smatch field;
    if (!std::regex_search(control, field, std::regex("(^|\n)" + name + ":([^\n]*(\n[ \t][^\n]*)*)"))) {
        return {};
    }
    return std::regex_replace(field[2].str(), std::regex(R"(\$\{[^}]*\}|\n)"), " ");
}

// The value CPack's configuration in the build folder gives `name`.
std::string CPackValue(std::string const& name)
{
    std::smatch value;
    std::string const config = FileBytes(Build / "CPackConfig.cmake");
    EXPECT_TRUE(std::regex_search(config, value, std::regex("\nset[(]" + name + " \"([^\"]*)\"[)]"))) << name;
    return value[1].str();
}

// The debian/ folder the installing page shows builds with the game's own
// packages (every library package of the run command's set, and nothing of
// another set), and its package depends on and recommends what the package
// cpack makes does; tools/debian-build.sh builds it as the page says.
TEST(PackagingRunTest, TheInstallingPagesDebianFolderBuildsWithTheGamesPackagesAndAsksWhatTheGamesPackageAsks)
{
    std::string const control = DebianFileOfThePage("control");
    std::set<std::string> buildDepends = PackagesNamed(ControlFieldOf(control, "Build-Depends"));
    EXPECT_EQ(buildDepends.erase("debhelper-compat"), 1u) << "the build is not debhelper's";
    std::set<std::string> const game = PackagesOfTheSet("game");
    for (std::string const& package : buildDepends) {
        EXPECT_EQ(game.count(package), 1u) << package << " is in Build-Depends but not in the run command's set";
    }
    for (std::string const& package : game) {
        if (package.size() > 4 && package.compare(package.size() - 4, 4, "-dev") == 0) {
            EXPECT_EQ(buildDepends.count(package), 1u) << package << " is missing from Build-Depends";
        }
    }
    EXPECT_EQ(PackagesNamed(ControlFieldOf(control, "Depends")),
              PackagesNamed(CPackValue("CPACK_DEBIAN_PACKAGE_DEPENDS")));
    EXPECT_EQ(Alternatives(ControlFieldOf(control, "Recommends")),
              Alternatives(CPackValue("CPACK_DEBIAN_PACKAGE_RECOMMENDS")));
    EXPECT_THAT(DebianFileOfThePage("changelog"), testing::StartsWith("rux (" + Version + "-1) "))
        << "the distribution's package is not of the game's version";
    for (char const* file : {"rules", "copyright", "source/format"}) {
        EXPECT_NE(DebianFileOfThePage(file), "") << file;
    }
}

// On a Wayland compositor that draws no title bars (weston), the game's
// window gets one from libdecor's plugin, which SDL loads through libdecor:
// the Debian package brings the plugin's package with what it recommends.
TEST(PackagingRunTest, TheDebianPackageRecommendsWhatDrawsTheTitleBarOfAWaylandWindow)
{
#ifdef RUX_SANITIZED
    GTEST_SKIP() << "a sanitizer build's game loads the sanitizers' runtime, which no package of it would";
#endif
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    ASSERT_FALSE(xvfb.empty()) << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    ShellTest::VirtualDisplay const x(xvfb);
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
    ShellTest::Compositor const weston(ShellTest::CompositorKind::WestonOnXDisplay, ":" + x.Display());
    ASSERT_FALSE(weston.WhyNotRunning()) << *weston.WhyNotRunning();

    TestSupport::TempDir dir;
    fs::path const package = MakePackage(dir.Path());
    ASSERT_FALSE(package.empty());
    std::set<std::string> const brought =
        Closure(Alternatives(ControlField(package, "Depends") + ", " + ControlField(package, "Recommends")));

    InstalledTree const installed;
    std::vector<std::string> environment = weston.WaylandEnvironment();
    environment.push_back("SDL_VIDEODRIVER=");
    std::set<fs::path> plugins;
    for (fs::path const& library : LibrariesOfARun(installed, "wayland", {"--size", "480x320"}, environment)) {
        if (library.parent_path().filename() == "plugins-1" &&
            library.parent_path().parent_path().filename() == "libdecor") {
            plugins.insert(library);
        }
    }
    ASSERT_FALSE(plugins.empty()) << "the window loaded no libdecor plugin (Debian package "
                                     "libdecor-0-plugin-1-cairo, installed by tools/install-deps.sh)";
    for (auto const& [plugin, owner] : OwnersOf(plugins)) {
        EXPECT_EQ(brought.count(owner), 1u) << plugin << " is of " << owner << ", which the package does not bring";
    }
}

} // namespace
