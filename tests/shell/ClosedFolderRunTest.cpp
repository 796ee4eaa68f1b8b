// Game data, or a folder the game keeps progress in, that is there but lies
// behind a folder the player may not enter: told as such, never as missing,
// naming that folder and who can open it.
#include "UserRun.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::NotStarted;
using ShellTest::ProgramRun;

// A folder the runs' user may not enter: as root the runs are nobody's and
// the folder root's at 0700; as anyone else it is the user's own at 0000.
struct ClosedTo {
    std::optional<uid_t> user; // whom the runs run as, when not this process's user
    std::string userName;
    std::string remedy; // who can open a folder closed so
};

std::optional<ClosedTo> Closing()
{
    if (::geteuid() != 0) {
        passwd const* const self = ::getpwuid(::getuid());
        if (self == nullptr) {
            return std::nullopt;
        }
        std::string const name = self->pw_name;
        return ClosedTo{{}, name, "its owner, " + name + ", or root can open it to that user"};
    }
    passwd const* const nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        return std::nullopt;
    }
    return ClosedTo{nobody->pw_uid, "nobody", "root, its owner, can open it to that user"};
}

void Close(fs::path const& folder) { ASSERT_EQ(::chmod(folder.c_str(), ::geteuid() == 0 ? 0700 : 0), 0) << folder; }

} // namespace

// The installed program's data (its tree's share/games closed, as a package
// built under umask 077 leaves it), the build's sample game closed, a game
// folder given whose Media/ is closed, one given inside a closed folder, and
// a documents folder given inside one: each run is refused with status 2,
// making nothing, and its line names the folder that cannot be entered and
// who can open it; none says missing, nor that reinstalling or building
// brings anything back. --help says the default cannot be read.
TEST(ClosedFolderRunTest, DataBehindAFolderThePlayerMayNotEnterIsToldAsUnreadableNotMissing)
{
    std::optional<ClosedTo> const closing = Closing();
    if (!closing) {
        GTEST_SKIP() << "no user to run the game as";
    }
    TestSupport::TempDir dir;
    fs::path const top = dir.Path();
    ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
    // Copies of the two programs in the layouts they look in, where the
    // runs' user can reach them: the build's folder may be closed to it.
    fs::path const installed = top / "tree/games/rux";
    fs::path const built = top / "build/src/rux";
    fs::create_directories(installed.parent_path());
    fs::create_directories(built.parent_path());
    fs::copy_file(fs::path(RUX_BINARY_DIR) / "src/installed/rux", installed);
    fs::copy_file(fs::path(RUX_BINARY_DIR) / "src/rux", built);
    fs::path const installedData = top / "tree/share/games/rux";
    fs::path const builtData = top / "build/bundle";
    fs::path const open = top / "open-game";
    fs::path const closed = top / "closed";
    for (fs::path const& folder : {installedData / "Media", builtData / "Media", open / "Media", closed / "game"}) {
        fs::create_directories(folder);
    }
    fs::create_directory_symlink(closed / "game", top / "link");
    Close(top / "tree/share/games");
    Close(builtData);
    Close(open / "Media");
    Close(closed);
    fs::path const docs = top / "docs";
    std::string const user = " cannot be entered by user " + closing->userName + " (permission denied); " +
                             closing->remedy + "\n";
    auto const shown = [](fs::path const& path) { return "\"" + path.string() + "\""; };

    struct Case {
        char const* what;
        fs::path program;
        std::vector<std::string> arguments; // besides --documents DOCS, unless they give one
        std::string line;
    };
    std::vector<Case> const cases = {
        {"the installed game's default", installed, {},
         "rux: the game's data cannot be read: it was looked for in " + shown(installedData) + ", and " +
             shown(top / "tree/share/games") + user},
        {"the build's default", built, {},
         "rux: the game's data cannot be read: it was looked for in " + shown(builtData) + ", and " +
             shown(builtData) + user},
        {"a game folder given whose Media/ is closed", installed, {"--bundle", open.string()},
         "rux: the game folder " + shown(open) + " given with --bundle cannot be read: " + shown(open / "Media") +
             user},
        {"a game folder given inside a closed folder", built, {"--bundle", (closed / "game").string()},
         "rux: the game folder " + shown(closed / "game") + " given with --bundle cannot be read: " +
             shown(closed) + user},
        {"a game folder given through a link into a closed folder", built, {"--bundle", (top / "link").string()},
         "rux: the game folder " + shown(top / "link") + " given with --bundle cannot be read: " + shown(closed) +
             user},
        {"a documents folder given inside a closed folder", installed,
         {"--bundle", top.string(), "--documents", (closed / "docs").string()},
         "rux: --documents folder " + shown(closed / "docs") + " cannot be used: " + shown(closed) + user},
    };
    std::string const output = (top / "output.txt").string();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"--headless", "--frames", "1"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        if (std::find(arguments.begin(), arguments.end(), "--documents") == arguments.end()) {
            arguments.insert(arguments.end(), {"--documents", docs.string()});
        }
        std::string printed;
        int const status = ProgramRun{arguments, {"HOME=" + top.string()}, top, closing->user, c.program.string()}.Do(
            output, printed);
        if (status == NotStarted || status == 127) {
            GTEST_SKIP() << "the program cannot be started as " << closing->userName << " here";
        }
        EXPECT_EQ(status, 2);
        EXPECT_EQ(printed, c.line);
        EXPECT_FALSE(fs::exists(docs)) << "a refused run makes nothing";
    }

    std::string help;
    EXPECT_EQ((ProgramRun{{"--help"}, {"HOME=" + top.string()}, top, closing->user, installed.string()}.Do(output, help)),
              0);
    EXPECT_THAT(help, testing::HasSubstr("(default " + installedData.string() + ", which this user cannot read)\n"));
    for (fs::path const& folder : {top / "tree/share/games", builtData, open / "Media", closed}) {
        ::chmod(folder.c_str(), 0755);
    }
}
