// The folder check walks a path as the kernel does when the game opens it:
// a link's target in its place, ".." after a link from the target's folder,
// a loop of links given up on, and the effective user asked for.
#include "shell/files/ClosedFolder.h"
#include "shell/files/PasswordEntry.h"

#include "support/InAChild.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uid_t Nobody = 65534;

// What the check says of the path, in a child whose real and effective user
// ids are those given (as root; the process's own otherwise): "FOLDER
// (owner OWNER, user USER)", or "none"; how the child ended where it did
// not end so.
std::string CheckedAs(fs::path const& path, std::optional<std::pair<uid_t, uid_t>> ids)
{
    return TestSupport::InAChild([&]() -> std::string {
        if (ids && (::setgroups(0, nullptr) != 0 || ::setresgid(Nobody, Nobody, Nobody) != 0 ||
                    ::setresuid(ids->first, ids->second, 0) != 0)) {
            return "the ids cannot be taken";
        }
        std::optional<App::ClosedFolder> const closed = App::FirstClosedFolder(path.string());
        return closed ? closed->folder + " (owner " + closed->owner + ", user " + closed->user + ")" : "none";
    });
}

// A closed folder, and paths to it and past it: each path is checked by a
// user it is closed to (as root: nobody, the folder root's at 0700; as
// anyone else: the user, the folder its own at 0000), unless the case gives
// its real and effective ids (root only).
TEST(ClosedFolderTest, APathIsWalkedAsTheKernelWalksItForTheEffectiveUser)
{
    bool const root = ::geteuid() == 0;
    TestSupport::TempDir dir;
    fs::path const top = dir.Path();
    ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
    fs::path const closed = top / "closed";
    fs::create_directories(closed / "game/Media");
    fs::create_directories(top / "open/inner");
    fs::create_directory_symlink(closed / "game", top / "link");
    fs::create_directory_symlink("closed/game", top / "deep");
    fs::create_directory_symlink("open/inner", top / "up");
    fs::create_symlink("closed/../loop", top / "loop");
    fs::create_symlink("open/../loop-in-the-open", top / "loop-in-the-open");
    ASSERT_EQ(::chmod(closed.c_str(), root ? 0700 : 0), 0);
    std::string const self = App::UserName(::geteuid());
    std::string const user = root ? "nobody" : self;
    std::optional<std::pair<uid_t, uid_t>> const closedTo =
        root ? std::optional<std::pair<uid_t, uid_t>>({Nobody, Nobody}) : std::nullopt;
    auto const named = [&](std::string const& user) {
        return closed.string() + " (owner " + self + ", user " + user + ")";
    };

    struct Case {
        char const* what;
        fs::path path;
        std::string said;
        std::optional<std::pair<uid_t, uid_t>> ids; // real and effective, where not closedTo
    };
    std::vector<Case> cases = {
        {"the closed folder", closed, named(user), closedTo},
        {"a folder in it", closed / "game/Media", named(user), closedTo},
        {"a link into it", top / "link/Media", named(user), closedTo},
        {"\"..\" after a link into it, from the link's target", top / "deep/../Media", named(user), closedTo},
        {"\"..\" after a link out of it, from the link's target", top / "up/../closed/x", "none", closedTo},
        {"a loop of links through it", top / "loop/Media", named(user), closedTo},
        {"a loop of links in the open", top / "loop-in-the-open/Media", "none", closedTo},
        {"a path that is missing", top / "missing/Media", "none", closedTo},
    };
    if (root) {
        cases.push_back({"a loop through it for root", top / "loop/Media", "none", std::pair<uid_t, uid_t>{0, 0}});
        cases.push_back({"the real user nobody, the effective root", closed / "game/Media", "none",
                         std::pair<uid_t, uid_t>{Nobody, 0}});
        cases.push_back({"the real user root, the effective nobody", closed / "game/Media", named("nobody"),
                         std::pair<uid_t, uid_t>{0, Nobody}});
    }
    for (Case const& c : cases) {
        EXPECT_EQ(CheckedAs(c.path, c.ids), c.said) << c.what;
    }
    ::chmod(closed.c_str(), 0755);
}

} // namespace
