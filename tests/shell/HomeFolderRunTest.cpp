// Where the real program keeps progress when no folder is named: under the
// home folder, which an unset, empty or relative HOME leaves to the user's
// entry in the password database, and never the folder the program was
// started in. Paths from the environment are written out in its lines.
#include "ProcessHelpers.h"
#include "UserRun.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

using ShellTest::NotStarted;
using ShellTest::ProgramRun;
using ShellTest::ProgramsAnyoneCanRun;
using ShellTest::Rux;

fs::path const SampleBundle = fs::path(RUX_BINARY_DIR) / "bundle";

// The --help line that names the default documents folder.
std::string DocumentsLine(std::string const& help)
{
    std::size_t const at = help.find("  --documents DIR");
    return at == std::string::npos ? "" : help.substr(at, help.find('\n', at) - at);
}

std::vector<std::vector<std::string>> const HomeNamesNone = {{}, {"HOME="}, {"HOME=relative"}, {"HOME=."}};

} // namespace

// HOME unset, empty or relative: the test user's own entry names the home.
TEST(HomeFolderRunTest, AHomeThatNamesNoFolderGivesWayToThePasswordDatabase)
{
    passwd const* const entry = ::getpwuid(::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/' || !fs::is_directory(entry->pw_dir)) {
        GTEST_SKIP() << "the test user's password entry names no home folder";
    }
    std::string const home = fs::path(entry->pw_dir).lexically_normal().string();
    std::string const expected = (home == "/" ? "" : home) + "/.local/share/rux";
    TestSupport::TempDir dir;
    for (std::vector<std::string> const& variables : HomeNamesNone) {
        SCOPED_TRACE(variables.empty() ? "HOME unset" : variables[0]);
        std::string printed;
        EXPECT_EQ((ProgramRun{{"--help"}, variables, dir.Path(), {}}.Do(dir.File("output.txt"), printed)), 0);
        EXPECT_EQ(DocumentsLine(printed), "  --documents DIR      where progress is kept (default " + expected + ")");
    }
}

// A user whose entry names a home that is not there (nobody's /nonexistent):
// a run that names no documents folder is refused with status 2, saying why
// and what to do, and writes nothing, least of all in the folder it was
// started in. Naming one, it runs; --help says why there is no default.
TEST(HomeFolderRunTest, WithNoHomeFolderAnywhereARunIsRefusedAndWritesNothing)
{
    if (::getuid() != 0) {
        GTEST_SKIP() << "only root can run the game as another user";
    }
    passwd const* const nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_dir == nullptr || fs::exists(nobody->pw_dir)) {
        GTEST_SKIP() << "no user nobody whose home folder is missing";
    }
    uid_t const user = nobody->pw_uid;
    std::string const home = nobody->pw_dir;
    TestSupport::TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    // A copy of the game that nobody can reach.
    fs::path const game = dir.Path() / "game";
    std::string const rux = ProgramsAnyoneCanRun(game);
    fs::create_directories(game / "bundle");
    fs::copy(SampleBundle, game / "bundle", fs::copy_options::recursive);
    std::string const bundle = (game / "bundle").string();
    fs::path const started = dir.Path() / "started-here";
    fs::path const docs = dir.Path() / "docs";
    for (fs::path const& folder : {started, docs}) {
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
    }
    std::string const output = dir.File("output.txt");
    std::string printed;
    std::string const why = "there is no home folder to keep progress in: ";
    std::string const names = ", and the password database names for user nobody the home folder \"" + home +
                              "\", which does not exist; give a folder with --documents DIR, or set HOME";
    std::vector<std::string> const homeSays = {"HOME is not set", "HOME is empty",
                                               "HOME (\"relative\") is not an absolute path",
                                               "HOME (\".\") is not an absolute path"};
    for (std::size_t i = 0; i < HomeNamesNone.size(); ++i) {
        SCOPED_TRACE(homeSays[i]);
        int const status =
            ProgramRun{{"--headless", "--frames", "1", "--bundle", bundle}, HomeNamesNone[i], started, user, rux}.Do(
                output, printed);
        if (status == NotStarted || status == 127) {
            GTEST_SKIP() << "the program cannot be started as nobody here";
        }
        EXPECT_EQ(status, 2);
        EXPECT_EQ(printed, "rux: " + why + homeSays[i] + names + "\n");
        EXPECT_TRUE(fs::is_empty(started)) << "written in the folder the run was started in";
        EXPECT_FALSE(fs::exists(home));
    }
    EXPECT_EQ((ProgramRun{{"--help"}, {}, started, user, rux}.Do(output, printed)), 0);
    EXPECT_EQ(DocumentsLine(printed),
              "  --documents DIR      where progress is kept (default none: " + why + "HOME is not set" + names + ")");
    EXPECT_EQ((ProgramRun{{"--headless", "--frames", "1", "--bundle", bundle, "--documents", docs.string()},
                   {},
                   started,
                   user,
                   rux}
                   .Do(output, printed)),
              0)
        << printed;
    EXPECT_THAT(ShellTest::LastLine(printed), HasSubstr("progress kept in " + docs.string() + "."));
    EXPECT_TRUE(fs::is_empty(started));
}

// A home folder, a game folder and a screenshot folder named with a newline
// and bytes that are not UTF-8: --help and the closing line each stay one
// whole line, those bytes written out.
TEST(HomeFolderRunTest, HelpAndTheClosingLineWriteOutTheBytesOfPathsFromOutside)
{
    if (!fs::exists(SampleBundle / "Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    TestSupport::TempDir dir;
    std::string const odd = "a\nb\xff";
    std::string const shown = "a\\x0ab\\xff";
    fs::path const home = dir.Path() / ("home-" + odd);
    fs::create_directory(home);
    fs::path const game = dir.Path() / ("game-" + odd);
    fs::create_directory_symlink(SampleBundle, game);
    fs::path const shots = dir.Path() / ("shots-" + odd);
    std::string const output = dir.File("output.txt");
    std::vector<std::string> const variables = {"HOME=" + home.string()};
    std::string const documents = (dir.Path() / ("home-" + shown)).string() + "/.local/share/rux";

    std::string printed;
    EXPECT_EQ((ProgramRun{{"--help"}, variables, dir.Path(), {}}.Do(output, printed)), 0);
    EXPECT_EQ(DocumentsLine(printed), "  --documents DIR      where progress is kept (default " + documents + ")");
    EXPECT_EQ(printed.find('\xff'), std::string::npos) << printed;

    EXPECT_EQ((ProgramRun{{"--headless", "--frames", "2", "--bundle", game.string(), "--screenshot", shots.string() + "@1"},
                   variables,
                   dir.Path(),
                   {}}
                   .Do(output, printed)),
              0)
        << printed;
    EXPECT_EQ(ShellTest::LastLine(printed),
              "Headless run of " + (dir.Path() / ("game-" + shown)).string() +
                  " ended after 2 frames (exit status 0); 2 frames written to " +
                  (dir.Path() / ("shots-" + shown)).string() + "; progress kept in " + documents + ".");
    EXPECT_EQ(printed.find('\xff'), std::string::npos) << printed;
    EXPECT_TRUE(fs::exists(home / ".local/share/rux/persistent-data.db"));
}

// A documents folder the player did not name, which cannot be made (its home
// cannot be written): the line names it as the default, says where it comes
// from and what to do, and calls no option given; one given with --documents
// is named by its option. Each is refused with status 2, making nothing.
TEST(HomeFolderRunTest, ADocumentsFolderThePlayerDidNotNameIsRefusedAsTheDefault)
{
    TestSupport::TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    fs::path const closed = dir.Path() / "closed";
    fs::path const started = dir.Path() / "started-here";
    fs::path const bundle = dir.Path() / "bundle"; // the folder is all the start checks of it
    for (fs::path const& folder : {closed, started, bundle}) {
        fs::create_directory(folder);
    }
    // Root may write anywhere: as root the runs are nobody's, whom a folder
    // of root's refuses; as anyone else, the folder is closed to writes.
    std::optional<uid_t> user;
    std::string rux = Rux;
    if (::geteuid() == 0) {
        passwd const* const nobody = ::getpwnam("nobody");
        if (nobody == nullptr) {
            GTEST_SKIP() << "no user nobody to run the game as";
        }
        user = nobody->pw_uid;
        rux = ProgramsAnyoneCanRun(dir.Path() / "game");
        ASSERT_EQ(::chown(started.c_str(), *user, *user), 0);
    } else {
        ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
    }
    std::string const shown = "\"" + closed.string() + "\"";
    std::string const remedy = "cannot be written; make " + shown + " writable, or give another folder with "
                               "--documents DIR\n";
    struct Case {
        std::vector<std::string> variables;
        std::vector<std::string> documents; // the option, if given
        std::string line;
    };
    std::vector<Case> const cases = {
        {{"HOME=" + closed.string()},
         {},
         "rux: the documents folder \"" + closed.string() + "/.local/share/rux\", where progress is kept by default "
         "(HOME/.local/share/rux), cannot be made: " + shown + " " + remedy},
        {{"HOME=" + started.string(), "XDG_DATA_HOME=" + closed.string()},
         {},
         "rux: the documents folder \"" + closed.string() + "/rux\", where progress is kept by default "
         "(XDG_DATA_HOME/rux), cannot be made: " + shown + " " + remedy},
        {{"HOME=" + started.string()},
         {"--documents", (closed / "docs").string()},
         "rux: --documents folder \"" + (closed / "docs").string() + "\" cannot be made: " + shown +
             " cannot be written\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> arguments = {"--headless", "--frames", "1", "--bundle", bundle.string()};
        arguments.insert(arguments.end(), c.documents.begin(), c.documents.end());
        std::string printed;
        int const status = ProgramRun{arguments, c.variables, started, user, rux}.Do(dir.File("output.txt"), printed);
        if (status == NotStarted || status == 127) {
            GTEST_SKIP() << "the program cannot be started as nobody here";
        }
        EXPECT_EQ(status, 2);
        EXPECT_EQ(printed, c.line);
        EXPECT_TRUE(fs::is_empty(closed));
        EXPECT_TRUE(fs::is_empty(started));
    }
    ::chmod(closed.c_str(), 0755);
}
