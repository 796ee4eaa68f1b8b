// The pages an installed game ships speak of the installed game: none names
// the source tree's folders or commands, which an installed game does not
// have, and the build that writes them stops where one would.
#include "InstallRun.h"
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace InstallTest;

// A folder of the source tree starting a path (`build/src/rux`, not the
// `src/` of `/usr/src/`), a script of it, the commands they are, a checkout.
std::regex const SourceTreeName(
    R"((^|[^A-Za-z0-9_./~$-])(bench|build|dist|fuzz|media|src|tests|tools)/|[A-Za-z0-9_-]+\.sh([^A-Za-z0-9_]|$)|[Tt]he (run|test) command|checkout|CMakeLists\.txt)");

// The lines of the text that name the source tree, each after `where`.
std::vector<std::string> SourceTreeLines(std::string const& where, std::string const& text)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (std::regex_search(line, SourceTreeName)) {
            found.push_back(where + ":" + std::to_string(number) + ": " + line);
        }
    }
    return found;
}

// A page as a reader gets it: a compressed one uncompressed.
std::string PageText(fs::path const& page)
{
    if (page.extension() != ".gz") {
        return ShellTest::FileBytes(page);
    }
    Ran const read = RunToEnd({Tool("gzip"), "-dc", page.string()}, {}, false);
    EXPECT_EQ(read.status, 0) << page;
    return read.printed;
}

// PlayerDocs.cmake run on a source tree of the test's.
Ran WritePages(fs::path const& source, fs::path const& output, fs::path const& checked)
{
    return RunToEnd({RUX_CMAKE_COMMAND, "-DSOURCE=" + source.string(), "-DOUTPUT=" + output.string(),
                     "-DGZIP=" + Tool("gzip"), "-DDEVELOPER_PAGES=building.md", "-DDEVELOPER_SECTIONS=Commands",
                     "-DSOURCE_FOLDERS=build,tools", "-DCHECKED=" + checked.string(), "-P",
                     (Source / "dist/PlayerDocs.cmake").string()});
}

} // namespace

// Installed as a package installs it, every page of the game's documentation
// and its manual page name nothing of the source tree, and the installed
// program's --help sends the player to the script format's page where it was
// installed.
TEST(InstalledPagesRunTest, TheInstalledPagesAndHelpNameOnlyWhatIsInstalled)
{
    TestSupport::TempDir dir;
    Install("/usr", dir.Path());
    fs::path const usr = dir.Path() / "usr";
    std::vector<fs::path> pages = {usr / "share/man/man6/rux.6.gz"};
    for (std::string const& file : FilesUnder(usr / "share/doc/rux")) {
        if (file != "copyright" && file != "changelog.gz") {
            pages.push_back(usr / "share/doc/rux" / file);
        }
    }
    ASSERT_GE(pages.size(), 5u);
    std::vector<std::string> named;
    for (fs::path const& page : pages) {
        std::vector<std::string> const lines = SourceTreeLines(page.lexically_relative(usr).string(), PageText(page));
        named.insert(named.end(), lines.begin(), lines.end());
    }
    EXPECT_THAT(named, testing::IsEmpty());
    EXPECT_FALSE(fs::exists(usr / "share/doc/rux/docs/installing.md.gz")) << "building from source is no player's page";

    Ran const help = RunToEnd({(usr / "games/rux").string(), "--help"});
    EXPECT_EQ(help.status, 0) << help.printed;
    fs::path const scripts = usr / "share/doc/rux/docs/scripts.md.gz";
    EXPECT_THAT(help.printed, testing::HasSubstr("(its format is in\n                       " + scripts.string() + ")\n"));
    EXPECT_TRUE(fs::is_regular_file(scripts));
}

// The pages' writer leaves out a paragraph of prose that names a folder of
// the source tree (a remark for developers), and stops the build, naming
// each line, where the tree is named anywhere else: in a command, a list
// item, a table, a prose line naming the run command, the manual page.
TEST(InstalledPagesRunTest, ThePagesWriterLeavesOutDevelopersRemarksAndStopsOnAnyOtherNameOfTheSourceTree)
{
    TestSupport::TempDir dir;
    fs::path const source = dir.Path() / "source";
    fs::create_directories(source / "docs");
    std::ofstream(source / "README.md") << "# Game\n\nPlay it.\n\n## Commands\n\n`bash tools/run.sh` builds it.\n\n"
                                           "## Playing\n\nKeys.\n\nIn a checkout, `build/src/rux` is the program.\n";
    std::ofstream(source / "docs/building.md") << "# Building\n\n`bash tools/build.sh`\n";
    std::string const remark = "A remark: `build/bench/bench` measures it\n(see the benchmarks).\n";
    std::ofstream(source / "docs/play.md") << "# Play\n\nRecord a game:\n\n```sh\nrux --record play.txt\n\nrux --help\n"
                                              "```\n\n"
                                           << remark << "\n- a list item\n";
    fs::path const manual = dir.Path() / "rux.6";
    std::ofstream(manual) << ".TH RUX 6\n.SH FILES\n.I games/rux\n";
    fs::path const output = dir.Path() / "pages";

    Ran const clean = WritePages(source, output, manual);
    ASSERT_EQ(clean.status, 0) << clean.printed;
    EXPECT_EQ(PageText(output / "README.md.gz"), "# Game\n\nPlay it.\n\n## Playing\n\nKeys.\n");
    EXPECT_EQ(PageText(output / "docs/play.md.gz"),
              "# Play\n\nRecord a game:\n\n```sh\nrux --record play.txt\n\nrux --help\n```\n\n- a list item\n");
    EXPECT_FALSE(fs::exists(output / "docs/building.md.gz"));

    std::ofstream(source / "docs/play.md") << "# Play\n\nRecord a game:\n\n```sh\nbuild/src/rux --record play.txt\n\n"
                                              "rux --help\n```\n\n"
                                           << remark
                                           << "\n- a list item that names `tools/test.sh`\n\n| a | table |\n|---|---|\n"
                                              "| `build/bundle/` | the game |\n\nOnce the run command has built it.\n";
    std::ofstream(manual) << ".TH RUX 6\n.SH FILES\n.I build/src/rux\n";
    Ran const refused = WritePages(source, output, manual);
    EXPECT_NE(refused.status, 0);
    for (char const* const line : {"rux.6, line 3: .I build/src/rux", "docs/play.md, line 6: build/src/rux --record play.txt",
                                    "docs/play.md, line 11: - a list item that names `tools/test.sh`",
                                    "docs/play.md, line 15: | `build/bundle/` | the game |",
                                    "docs/play.md, line 17: Once the run command has built it."}) {
        EXPECT_THAT(refused.printed, testing::HasSubstr(line));
    }
    EXPECT_THAT(refused.printed, testing::Not(testing::HasSubstr("bench")));
    EXPECT_FALSE(fs::exists(output / "docs/play.md.gz")) << "no pages are left from a refused build";
}
