// The game as a packager and a player meet it installed: `cmake --install`
// into a prefix or through DESTDIR, the installed game moved and played away
// from the build, the desktop's files checked by the desktop's own
// validators, and the Debian package that `cpack -G DEB` makes of it.
#include "InstallRun.h"
#include "IntroRun.h"
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::FileBytes;
using ShellTest::OutputTo;
using ShellTest::WithErrors;

using namespace InstallTest;

unsigned ModeOf(fs::path const& path) { return static_cast<unsigned>(fs::status(path).permissions()) & 07777u; }

std::string IconOf(int size)
{
    std::string const square = std::to_string(size) + "x" + std::to_string(size);
    return "share/icons/hicolor/" + square + "/apps/" + AppId + ".png";
}

constexpr int IconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The pages of docs/ that are for the game's developers, not its players.
std::set<std::string> const DeveloperPages = {"testing.md", "benchmarks.md", "layout.md", "installing.md"};

// Every file an installed tree holds, relative to its prefix: the programs,
// the game's data (the sample game as the build made it), the player's
// documentation (the README and the pages of whatever docs/ the source tree
// holds, but the developers', compressed), and what desktops and packages
// read.
std::set<std::string> ExpectedFiles()
{
    std::set<std::string> files = {"games/rux",
                                   "libexec/rux/rux-alert",
                                   "libexec/rux/rux-movie",
                                   "libexec/rux/rux-sound-probe",
                                   "share/applications/" + AppId + ".desktop",
                                   "share/metainfo/" + AppId + ".metainfo.xml",
                                   "share/man/man6/rux.6.gz",
                                   "share/doc/rux/changelog.gz",
                                   "share/doc/rux/copyright",
                                   "share/doc/rux/README.md.gz"};
    for (int const size : IconSizes) {
        files.insert(IconOf(size));
    }
    for (std::string const& media : FilesUnder(Build / "bundle/Media")) {
        files.insert("share/games/rux/Media/" + media);
    }
    if (fs::is_directory(Source / "docs")) {
        for (std::string const& doc : FilesUnder(Source / "docs")) {
            if (fs::path(doc).extension() == ".md" && DeveloperPages.count(doc) == 0) {
                files.insert("share/doc/rux/docs/" + doc + ".gz");
            }
        }
    }
    return files;
}

// Debian's Vera fonts, which the installed game's fonts are links to.
fs::path const SystemFonts = "/usr/share/fonts/truetype/ttf-bitstream-vera";

// Whether an installed file is one of the game's fonts.
bool IsFont(std::string const& file)
{
    return file.rfind("share/games/rux/Media/Font/", 0) == 0 && fs::path(file).extension() == ".ttf";
}

// Documentation kept as Debian keeps it: a file of over 4 kB compressed, and
// a compressed one whole and as `gzip -9n` writes it, with neither the name
// nor the time of the file it was made from, at the best compression.
void ExpectKeptAsDebianKeepsDocumentation(fs::path const& file)
{
    std::string const bytes = FileBytes(file);
    if (file.extension() != ".gz") {
        EXPECT_LE(bytes.size(), 4096u) << file << " is over 4 kB and not compressed";
        return;
    }
    ASSERT_GE(bytes.size(), 18u) << file;
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x1f\x8b\x08")) << file << " is not gzip's";
    EXPECT_EQ(bytes[3] & 0x08, 0) << file << " names the file it was made from";
    EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << file << " holds a time";
    EXPECT_EQ(bytes[8], 2) << file << " is not compressed at the best level";
    EXPECT_EQ(RunToEnd({Tool("gzip"), "-t", file.string()}).status, 0) << file << " is not whole";
}

// What the files of an installed tree must be: the programs alone
// executable (0755), the rest 0644; the documentation kept as Debian keeps
// it; each icon of its size with the hero drawn in it. The programs carry
// the build's debug information (which names the build's folder, compressed
// where no search finds it) unless the install stripped them; no other file
// names the build's folder. The game's fonts are links to the system's font
// of the same name, as the tree will find them once at `installedAs` (its
// prefix where it was installed for, the staging folder left out): relative
// under /usr, as a package's links within it are, absolute elsewhere, so
// that the tree may be moved.
void ExpectAnInstalledTree(fs::path const& root, fs::path const& installedAs, Strip strip)
{
    std::set<std::string> const programs = {"games/rux", "libexec/rux/rux-alert", "libexec/rux/rux-movie",
                                            "libexec/rux/rux-sound-probe"};
    int fonts = 0;
    for (std::string const& file : FilesUnder(root)) {
        if (IsFont(file)) {
            ++fonts;
            ASSERT_TRUE(fs::is_symlink(root / file)) << file << " is a copy, not a link to the system's font";
            EXPECT_EQ(fs::read_symlink(root / file).is_relative(), installedAs == "/usr")
                << file << " links to " << fs::read_symlink(root / file);
            fs::path const target =
                (installedAs / fs::path(file).parent_path() / fs::read_symlink(root / file)).lexically_normal();
            EXPECT_EQ(target, SystemFonts / fs::path(file).filename()) << file;
            EXPECT_TRUE(fs::is_regular_file(target)) << target;
            continue;
        }
        EXPECT_FALSE(fs::is_symlink(root / file)) << file;
        bool const program = programs.count(file) != 0;
        EXPECT_EQ(ModeOf(root / file), program ? 0755u : 0644u) << file;
        std::string const bytes = FileBytes(root / file);
        if (!program || strip == Strip::Yes) {
            EXPECT_EQ(bytes.find(Build.string()), std::string::npos) << file << " names the build's folder";
        }
        if (program) {
            EXPECT_EQ(bytes.find("debug_info") != std::string::npos, strip == Strip::No)
                << file << (strip == Strip::No ? " was stripped by an install not asked to strip"
                                               : " carries debug information");
        }
        if (file.rfind("share/doc/", 0) == 0) {
            ExpectKeptAsDebianKeepsDocumentation(root / file);
        }
    }
    EXPECT_GT(fonts, 0) << "the game's fonts are missing";
    for (int const size : IconSizes) {
        int width = 0;
        int height = 0;
        auto const pixels = ShellTest::ReadPng((root / IconOf(size)).string(), width, height);
        EXPECT_EQ(width, size);
        EXPECT_EQ(height, size);
        std::size_t const middle = (static_cast<std::size_t>(size / 2) * static_cast<std::size_t>(size) + size / 2) * 4;
        EXPECT_EQ(pixels[middle + 3], 255) << "the hero fills the middle of the " << size << " pixel icon";
    }
}

struct InstallForm {
    char const* name;
    bool throughDestdir;
    Strip strip;
};

class InstallFormTest : public testing::TestWithParam<InstallForm> {};

// Installed into a prefix, or into a staging folder through DESTDIR as a
// package build does (there the files lie under the folder as under /usr,
// and nothing else is made), the tree holds the game's files where a Linux
// game keeps them, and nothing of the tests. Its programs are stripped only
// when the install is asked to, so that a distribution keeps their symbols.
TEST_P(InstallFormTest, InstallsEachFileWhereALinuxGameKeepsIt)
{
    TestSupport::TempDir dir;
    fs::path root = dir.Path() / "prefix";
    if (GetParam().throughDestdir) {
        Install("/usr", dir.Path() / "stage", GetParam().strip);
        EXPECT_EQ(FilesUnder(dir.Path() / "stage").size(), FilesUnder(dir.Path() / "stage/usr").size());
        root = dir.Path() / "stage/usr";
    } else {
        Install(root, {}, GetParam().strip);
    }
    EXPECT_EQ(FilesUnder(root), ExpectedFiles());
    ExpectAnInstalledTree(root, GetParam().throughDestdir ? fs::path("/usr") : root, GetParam().strip);
    EXPECT_EQ(FileBytes(root / "share/games/rux/Media/project.pgame"), FileBytes(Build / "bundle/Media/project.pgame"));
}

INSTANTIATE_TEST_SUITE_P(Forms, InstallFormTest,
                         testing::Values(InstallForm{"IntoAPrefix", false, Strip::No},
                                         InstallForm{"ThroughDestdir", true, Strip::No},
                                         InstallForm{"StrippedThroughDestdir", true, Strip::Yes}),
                         [](testing::TestParamInfo<InstallForm> const& info) { return std::string(info.param.name); });

// The command that runs `command` in `folder` with the build's folder
// hidden under an empty one, where a mount namespace can be made; else in
// `folder` alone (the tree's files are checked for the build's folder all
// the same).
std::vector<std::string> AwayFromTheBuild(fs::path const& folder, std::vector<std::string> const& command)
{
    std::vector<std::string> away = {"/usr/bin/env", "-C", folder.string()};
    std::vector<std::string> const mounts = {"/usr/bin/unshare", "--mount"};
    if (ShellTest::Runs(mounts) && folder.string().rfind(Build.string(), 0) != 0) {
        away = {mounts[0], mounts[1], "/bin/sh", "-c", "mount -t tmpfs none \"$0\" && cd \"$1\" && shift && exec \"$@\"",
                Build.string(), folder.string()};
    }
    away.insert(away.end(), command.begin(), command.end());
    return away;
}

// An installed tree moved elsewhere, its game started from another folder
// with the build out of reach, plays the installed game: its intro movie,
// through the installed movie decoder, then the title; its closing line
// names the game folder it found beside itself.
TEST(InstallRunTest, AMovedInstalledGamePlaysItsOwnGameWithItsOwnHelpers)
{
    InstalledTree const installed;
    fs::path const moved = installed.MovedTo(installed.Folder() / "elsewhere/rux-tree");
    fs::path const away = installed.Folder() / "away";
    fs::create_directory(away);
    fs::path const shots = installed.Folder() / "shots";
    std::vector<std::string> const game = {(moved / "games/rux").string(),
                                           "--headless",
                                           "--frames",
                                           "240",
                                           "--screenshot",
                                           shots.string() + "@60",
                                           "--documents",
                                           (installed.Folder() / "docs").string()};
    Ran const run = RunToEnd(AwayFromTheBuild(away, game), ShellTest::GameEnvironment());
    EXPECT_EQ(run.status, 0) << run.printed;
    EXPECT_THAT(ShellTest::LastLine(run.printed),
                testing::StartsWith("Headless run of " + (moved / "share/games/rux").string() +
                                    " ended after 240 frames (exit status 0)"));
    EXPECT_EQ(run.printed.find("Movie "), std::string::npos) << "the intro plays: " << run.printed;
    EXPECT_GT(ShellTest::ColourAt(shots, 240, 4, 4)[0], 100) << "the title follows the intro";
}

// The installed game's --help names the one game folder it looks in (its
// tree's), and no folder of the build; the build's program names the
// build's sample game. --version prints the version the build was given.
// Without its data, the installed game says so, where it looked and that
// reinstalling brings it back, and a run is refused.
TEST(InstallRunTest, EachProgramNamesOnlyTheGameFolderItLooksInAndTheInstalledOneSaysWhenItsDataIsMissing)
{
    InstalledTree const installed;
    fs::path const moved = installed.MovedTo(installed.Folder() / "opt/rux");
    fs::path const program = moved / "games/rux";
    Ran const help = RunToEnd({program.string(), "--help"});
    EXPECT_EQ(help.status, 0) << help.printed;
    std::string const found = (moved / "share/games/rux").string();
    EXPECT_THAT(help.printed, testing::HasSubstr("holding Media/ (default " + found + ")\n"));
    EXPECT_THAT(help.printed, testing::Not(testing::HasSubstr("/bundle"))) << "a build's folder";
    EXPECT_EQ(help.printed.find(found), help.printed.rfind(found)) << "one folder is looked in";
    Ran const built = RunToEnd({(Build / "src/rux").string(), "--help"});
    EXPECT_THAT(built.printed, testing::HasSubstr("holding Media/ (default " + (Build / "bundle").string() + ")\n"));
    EXPECT_THAT(built.printed, testing::Not(testing::HasSubstr("share/games"))) << "an installed tree's folder";

    Ran const version = RunToEnd({program.string(), "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.printed, "rux " + Version + "\n");

    fs::remove_all(moved / "share/games");
    EXPECT_THAT(RunToEnd({program.string(), "--help"}).printed,
                testing::HasSubstr("holding Media/ (default " + found + ", which holds no Media/)\n"));
    Ran const refused = RunToEnd({program.string(), "--headless", "--documents", (installed.Folder() / "docs").string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.printed, "rux: the game's data is missing: it was looked for in \"" + found +
                                   "\", which does not exist; reinstalling the game brings it back\n");
    EXPECT_FALSE(fs::exists(installed.Folder() / "docs")) << "a refused run writes nothing";
}

// Programs planted beside the installed game, named as its helpers, that
// would leave a mark: the game never runs them. Its intro plays through its
// own movie decoder, and its data missing is said in a box its own box
// program shows.
TEST(InstallRunTest, AnInstalledGameNeverRunsAProgramBesideIt)
{
    InstalledTree const installed;
    fs::path const prefix = installed.Prefix();
    fs::path const mark = installed.Folder() / "planted-ran";
    for (char const* helper : {"rux-movie", "rux-alert"}) {
        std::ofstream(prefix / "games" / helper) << "#!/bin/sh\necho \"$0\" >> '" << mark.string() << "'\nexit 1\n";
        fs::permissions(prefix / "games" / helper, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    fs::path const shots = installed.Folder() / "shots";
    Ran const intro = RunToEnd({(prefix / "games/rux").string(), "--headless", "--frames", "240", "--screenshot",
                                shots.string() + "@60", "--documents", (installed.Folder() / "docs").string()},
                               ShellTest::GameEnvironment());
    EXPECT_EQ(intro.status, 0) << intro.printed;
    EXPECT_EQ(intro.printed.find("Movie "), std::string::npos) << "the intro plays: " << intro.printed;
    EXPECT_GT(ShellTest::ColourAt(shots, 240, 4, 4)[0], 100) << "the title follows the intro";
    EXPECT_FALSE(fs::exists(mark)) << FileBytes(mark);

    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ShellTest::VirtualDisplay const display(xvfb);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
    ShellTest::OutsideClient const outside(display.Display());
    ASSERT_TRUE(outside.IsOpen());
    fs::remove_all(prefix / "share/games");
    Child game({(prefix / "games/rux").string(), "--documents", (installed.Folder() / "docs2").string()},
               ShellTest::WindowEnvironment(display), OutputTo("/dev/null", WithErrors{}).Get());
    ASSERT_TRUE(game.Started());
    std::string box;
    bool const shown = ShellTest::WaitFor(
        [&] {
            Window const window = outside.WindowTitled("Rux");
            for (pid_t const child : ShellTest::ChildrenOf(game.Pid())) {
                box = FileBytes("/proc/" + std::to_string(child) + "/cmdline");
            }
            return window != 0 && outside.MappedSize(window) && !box.empty();
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(shown) << "no box was shown";
    EXPECT_EQ(box.substr(0, box.find('\0')), (prefix / "libexec/rux/rux-alert").string());
    EXPECT_THAT(box, testing::HasSubstr("Reinstalling the game brings it back."));
    game.Signal(SIGTERM); // closes the box
    EXPECT_EQ(game.Wait(std::chrono::seconds(60)), 2);
    EXPECT_FALSE(fs::exists(mark)) << FileBytes(mark);
}

// The option names a text lists: each "--name" that opens an entry (a line
// of --help, a tagged paragraph's tag in the manual page).
std::set<std::string> OptionNames(std::string const& text, std::regex const& entry)
{
    std::set<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, entry)) {
            names.insert("--" + match[1].str());
        }
    }
    return names;
}

// The part of `text` from the line `heading` to the next line that starts
// with `next` (a heading of the same level), or to its end.
std::string Section(std::string const& text, std::string const& heading, std::string const& next)
{
    std::size_t const start = text.find(heading + "\n");
    if (start == std::string::npos) {
        ADD_FAILURE() << "no section " << heading;
        return "";
    }
    std::size_t const end = text.find("\n" + next, start + heading.size());
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The installed manual page (section 6) documents exactly the options that
// --help lists, says the version it comes with, and names among its files
// every program the game runs.
TEST(InstallRunTest, TheManualPageNamesEveryOptionHelpListsAndEveryProgramInstalled)
{
    InstalledTree const installed;
    Ran const page = RunToEnd({Tool("gzip"), "-dc", (installed.Prefix() / "share/man/man6/rux.6.gz").string()});
    ASSERT_EQ(page.status, 0) << page.printed;
    Ran const help = RunToEnd({(installed.Prefix() / "games/rux").string(), "--help"});
    std::set<std::string> const helped = OptionNames(help.printed, std::regex("^  --([a-z-]+)"));
    EXPECT_GE(helped.size(), 10u) << help.printed;
    // The page's hyphens are escaped, as roff wants them.
    std::string const unescaped = std::regex_replace(page.printed, std::regex(R"(\\-)"), "-");
    EXPECT_EQ(OptionNames(unescaped, std::regex(R"(^\.B[IR]? --([a-z-]+))")), helped);
    EXPECT_THAT(page.printed, testing::HasSubstr(".TH RUX 6 \"\" \"Rux " + Version + "\""));
    std::string const files = Section(unescaped, ".SH FILES", ".SH ");
    for (auto const& helper : fs::directory_iterator(installed.Prefix() / "libexec/rux")) {
        EXPECT_THAT(files, testing::HasSubstr("\n.B " + helper.path().filename().string() + "\n"));
    }
}

// The reference page on the command line documents exactly the options
// that --help lists, as the manual page does, and names the same exit
// statuses as the manual page.
TEST(InstallRunTest, TheCommandLinePageNamesEveryOptionHelpListsAndTheManualPagesStatuses)
{
    Ran const help = RunToEnd({(Build / "src/rux").string(), "--help"});
    ASSERT_EQ(help.status, 0) << help.printed;
    std::set<std::string> const helped = OptionNames(help.printed, std::regex("^  --([a-z-]+)"));
    EXPECT_GE(helped.size(), 10u) << help.printed;
    std::string const page = FileBytes(fs::path(RUX_SOURCE_DIR) / "docs/command-line.md");
    // An option opens a row of the page's table of options.
    EXPECT_EQ(OptionNames(Section(page, "## Options", "## "), std::regex("^\\| `--([a-z-]+)")), helped);

    std::string const manual = FileBytes(Build / "dist/man/rux.6");
    std::set<std::string> manualStatuses;
    std::istringstream tags(Section(manual, ".SH EXIT STATUS", ".SH "));
    for (std::string line, previous; std::getline(tags, line); previous = line) {
        if (previous == ".TP" && line.rfind(".B ", 0) == 0) {
            manualStatuses.insert(line.substr(3));
        }
    }
    std::set<std::string> pageStatuses;
    std::istringstream rows(Section(page, "## Exit statuses", "## "));
    for (std::string line; std::getline(rows, line);) {
        std::smatch match;
        if (std::regex_search(line, match, std::regex("^\\| `([^`]+)` \\|"))) {
            pageStatuses.insert(match[1].str());
        }
    }
    EXPECT_GE(manualStatuses.size(), 4u) << manual;
    EXPECT_EQ(pageStatuses, manualStatuses);
}

// The warning of an AppStream validator that asks every game for a homepage
// (AppStream 1.0's, Debian 13's): the game has no web address to give yet.
bool AsksForAHomepage(std::string const& printed)
{
    return printed.find(": url-homepage-missing") != std::string::npos;
}

// The errors and warnings of the AppStream validator's report, but for a
// homepage asked for.
std::vector<std::string> AppStreamFaults(std::string const& printed)
{
    std::vector<std::string> faults;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, std::regex("^ *[EW]: ")) && !AsksForAHomepage(line)) {
            faults.push_back(line);
        }
    }
    return faults;
}

// The desktop entry and the AppStream data pass the desktop's validators
// (the tree's too: the data's desktop entry is found beside it), but for
// the homepage a later AppStream asks for, and the entry starts the
// installed program with the installed icon.
TEST(InstallRunTest, ADesktopFindsTheGameThroughItsValidatedEntryAndData)
{
    TestSupport::TempDir dir;
    Install("/usr", dir.Path());
    fs::path const desktop = dir.Path() / "usr/share/applications" / (AppId + ".desktop");
    fs::path const metainfo = dir.Path() / "usr/share/metainfo" / (AppId + ".metainfo.xml");
    Ran const entry = RunToEnd({Tool("desktop-file-validate"), desktop.string()});
    EXPECT_EQ(entry.status, 0) << entry.printed;
    EXPECT_EQ(entry.printed, "");
    for (auto const& [command, what] : {std::pair{std::string("validate"), metainfo.string()},
                                        std::pair{std::string("validate-tree"), dir.Path().string()}}) {
        Ran const data = RunToEnd({Tool("appstreamcli"), command, "--no-net", what});
        EXPECT_EQ(AppStreamFaults(data.printed), std::vector<std::string>{}) << command << ": " << data.printed;
        if (!AsksForAHomepage(data.printed)) {
            EXPECT_EQ(data.status, 0) << command << ": " << data.printed;
            EXPECT_THAT(data.printed, testing::HasSubstr("Validation was successful")) << command;
        }
    }
    std::string const text = FileBytes(desktop);
    EXPECT_THAT(text, testing::HasSubstr("\nExec=rux\n"));
    EXPECT_THAT(text, testing::HasSubstr("\nIcon=" + AppId + "\n"));
    EXPECT_THAT(text, testing::HasSubstr("\nCategories=Game;ArcadeGame;\n"));
    EXPECT_THAT(FileBytes(metainfo), testing::HasSubstr("<release version=\"" + Version + "\""));
}

// A version and the day it was released.
struct Release {
    std::string version;
    std::string date;
    bool operator==(Release const&) const = default;
};

std::ostream& operator<<(std::ostream& out, Release const& release)
{
    return out << release.version << " of " << release.date;
}

// The changelog's entries, newest first, each with the day of its sign-off
// line ("Thu, 17 Dec 2026 12:00:00 +0000") as AppStream writes it
// (2026-12-17).
std::vector<Release> ChangelogEntries(std::string const& changelog)
{
    static char const* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<Release> entries;
    std::regex const line(R"((?:^|\n)(?:rux \(([^)]+)\) | -- .*  [A-Z][a-z]{2}, ([0-9]{1,2}) ([A-Z][a-z]{2}) ([0-9]{4}) ))");
    for (std::sregex_iterator it(changelog.begin(), changelog.end(), line), end; it != end; ++it) {
        std::smatch const& match = *it;
        if (match[1].matched) {
            entries.push_back({match[1].str(), ""});
            continue;
        }
        auto const month = std::find(std::begin(months), std::end(months), match[3].str()) - std::begin(months) + 1;
        char date[16];
        std::snprintf(date, sizeof date, "%s-%02d-%02d", match[4].str().c_str(), static_cast<int>(month),
                      std::stoi(match[2].str()));
        if (!entries.empty() && entries.back().date.empty()) {
            entries.back().date = date;
        }
    }
    return entries;
}

// The version the build is given, the changelog and the AppStream data's
// releases move together: each changelog entry is a release of the same
// version and day, newest first, the newest of the build's version; the
// pages that name the package's file name it with that version.
TEST(InstallRunTest, TheVersionTheChangelogAndTheReleasesMoveTogether)
{
    std::vector<Release> const entries = ChangelogEntries(FileBytes(Source / "dist/changelog"));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().version, Version);
    std::string const metainfo = FileBytes(Source / "dist" / (AppId + ".metainfo.xml"));
    std::vector<Release> releases;
    std::regex const release(R"re(<release version="([^"]+)" date="([^"]+)")re");
    for (std::sregex_iterator it(metainfo.begin(), metainfo.end(), release), end; it != end; ++it) {
        releases.push_back({(*it)[1].str(), (*it)[2].str()});
    }
    EXPECT_EQ(releases, entries);

    for (char const* page : {"README.md", "docs/installing.md"}) {
        std::string const text = FileBytes(Source / page);
        // (A distribution's package adds its own revision: rux_VERSION-1.)
        std::regex const packageFile(R"(rux_([^_ ]+?)(?:-[0-9]+)?_amd64\.deb)");
        int named = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), packageFile), end; it != end; ++it, ++named) {
            EXPECT_EQ((*it)[1].str(), Version) << page;
        }
        EXPECT_GT(named, 0) << page;
    }
}

// The player's pages of an installed tree: its README tells how to play and
// holds nothing of building from the source tree, every link of a page leads
// to a page the tree holds, and the manual page names them as installed.
TEST(InstallRunTest, TheInstalledPagesAreThePlayersAndLeadOnlyToOneAnother)
{
    TestSupport::TempDir dir;
    Install("/usr", dir.Path());
    fs::path const doc = dir.Path() / "usr/share/doc/rux";
    auto const unpacked = [](fs::path const& file) { return RunToEnd({Tool("gzip"), "-dc", file.string()}, {}, false); };
    std::map<fs::path, std::string> pages = {{doc / "README.md.gz", unpacked(doc / "README.md.gz").printed}};
    std::string const& readme = pages.begin()->second;
    EXPECT_THAT(readme, testing::HasSubstr("\n## Playing\n"));
    for (char const* building : {"tools/", "build/", "dist/", "cpack", "ctest"}) {
        EXPECT_THAT(readme, testing::Not(testing::HasSubstr(building))) << "the installed README holds " << building;
    }
    for (auto const& page : fs::directory_iterator(doc / "docs")) {
        Ran const text = unpacked(page.path());
        EXPECT_EQ(text.status, 0) << page.path();
        pages[page.path()] = text.printed;
    }
    EXPECT_GE(pages.size(), 5u);
    std::regex const link(R"(\]\(([^)#:]+)(#[^)]*)?\))");
    for (auto const& [page, text] : pages) {
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
            EXPECT_TRUE(fs::is_regular_file(page.parent_path() / (*it)[1].str()))
                << page.filename() << " links to " << (*it)[1].str();
        }
    }

    Ran const manual = unpacked(dir.Path() / "usr/share/man/man6/rux.6.gz");
    std::string const page = std::regex_replace(std::regex_replace(manual.printed, std::regex(R"(\\%)"), ""),
                                                std::regex(R"(\\-)"), "-");
    std::regex const named(R"((/usr/share/doc/rux/[^ \n]*)|\n\.I ([a-z-]+\.md\.gz)\n)");
    int names = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), named), end; it != end; ++it, ++names) {
        fs::path const file = (*it)[1].matched ? dir.Path() / (*it)[1].str().substr(1) : doc / "docs" / (*it)[2].str();
        EXPECT_TRUE(fs::exists(file)) << "the manual page names " << (*it)[0].str();
    }
    EXPECT_GE(names, 5);
}

// `cpack -G DEB` makes a package of the installed tree under /usr: the
// program among the games, its helpers off the PATH, the game's data, the
// desktop's files, the manual page, the changelog and copyright; only the
// three programs are executable (no test program comes along). Its
// dependencies are the libraries the programs link, as dpkg-shlibdeps names
// their packages. Lintian, pedantic, finds nothing in it but, where the
// release's AppStream validator asks for a homepage (Debian 13's), that the
// validator fails on the data; of its notes none on a program built without
// hardening, a font Debian already has, or a message of the game's that
// reads as misspelt in its programs. Unpacked anywhere, its game finds its
// data.
TEST(InstallRunTest, TheDebianPackageHoldsTheInstalledGameAndDependsOnItsLibraries)
{
    TestSupport::TempDir dir;
    fs::path const package = MakePackage(dir.Path());
    ASSERT_FALSE(package.empty());

    EXPECT_EQ(ControlField(package, "Package"), "rux");
    EXPECT_EQ(ControlField(package, "Version"), Version);
    EXPECT_EQ(ControlField(package, "Section"), "games");
    std::string const depends = ControlField(package, "Depends");
    for (char const* library : {"libsdl2-2.0-0 ", "libavformat", "libavcodec", "libswscale", "libseccomp2 ",
                                "libopenal1 ", "libsndfile1 ", "libsqlite3-0 ", "libfreetype6 ", "libc6 "}) {
        EXPECT_THAT(depends, testing::HasSubstr(library));
    }

    fs::path const root = dir.Path() / "root";
    Ran const unpacked = RunToEnd({Tool("dpkg-deb"), "--extract", package.string(), root.string()});
    ASSERT_EQ(unpacked.status, 0) << unpacked.printed;
    std::set<std::string> expected;
    for (std::string const& file : ExpectedFiles()) {
        expected.insert("usr/" + file);
    }
    EXPECT_EQ(FilesUnder(root), expected);
    ExpectAnInstalledTree(root / "usr", "/usr", Strip::Yes);
    Ran const changelog = RunToEnd({Tool("gzip"), "-dc", (root / "usr/share/doc/rux/changelog.gz").string()});
    EXPECT_THAT(changelog.printed, testing::StartsWith("rux (" + Version + ") "));

    Ran const help = RunToEnd({(root / "usr/games/rux").string(), "--help"});
    EXPECT_THAT(help.printed, testing::HasSubstr("(default " + (root / "usr/share/games/rux").string() + ")\n"));

    if (ShellTest::FindProgram("lintian").empty()) {
        GTEST_SKIP() << "lintian is not installed: the package's check is left out";
    }
    Ran const lintian =
        RunToEnd({ShellTest::FindProgram("lintian"), "--pedantic", "--display-info", package.string()});
    std::string report = lintian.printed;
    if (AsksForAHomepage(RunToEnd({Tool("appstreamcli"), "validate-tree", "--no-net", root.string()}).printed)) {
        report = std::regex_replace(report, std::regex("(^|\n)W: rux: appstream-metadata-validation-failed [^\n]*"),
                                    "$1");
    }
#ifdef RUX_SANITIZED
    // A sanitizer build is not hardened, and not what a packager ships.
    EXPECT_THAT(report, testing::Not(testing::ContainsRegex("(^|\n)E: "))) << lintian.printed;
#else
    EXPECT_THAT(report, testing::Not(testing::ContainsRegex("(^|\n)[EWP]: "))) << lintian.printed;
    EXPECT_THAT(report, testing::Not(testing::HasSubstr(" hardening-"))) << lintian.printed;
#endif
    // Its fonts are the system's.
    EXPECT_THAT(lintian.printed, testing::Not(testing::HasSubstr(" duplicate-font-file"))) << lintian.printed;
    // The message of the system's limit on processes lies whole in the
    // programs (stored as pieces, it once read "processses").
    EXPECT_THAT(lintian.printed, testing::Not(testing::HasSubstr("spelling-error-in-binary processses")))
        << lintian.printed;
}

} // namespace
