#include "shell/files/ClosedFolder.h"

#include "shell/files/PasswordEntry.h"
#include "util/EscapedText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <filesystem>

namespace App {

namespace fs = std::filesystem;

std::string ClosedFolder::Refusal() const
{
    return "\"" + ZUtil::ShortenedPath(folder) + "\" cannot be entered by user " + ZUtil::Shortened(user) +
           " (permission denied)";
}

std::string ClosedFolder::Remedy() const
{
    std::string const who = owner == "root" ? "root, its owner," : "its owner, " + ZUtil::Shortened(owner) + ", or root";
    return who + " can open it to that user";
}

namespace {

// The kernel's bound on the links followed in one path (ELOOP past it).
constexpr int MostLinks = 40;

// The names of a path, less the root and the empty and "." names, which
// name the folder they are in.
std::deque<fs::path> NamesOf(fs::path const& path)
{
    std::deque<fs::path> names;
    for (fs::path const& name : path.relative_path()) {
        if (!name.empty() && name != ".") {
            names.push_back(name);
        }
    }
    return names;
}

// A path looked up as the kernel looks it up, a name at a time from the
// root, in the folders its links lead to: each folder is asked for the
// search its next name takes, as the effective user, as an open asks.
class PathWalk {
public:
    explicit PathWalk(fs::path const& absolute) : m_Folder(absolute.root_path()), m_Left(NamesOf(absolute)) {}

    std::optional<ClosedFolder> FirstClosed()
    {
        for (;;) {
            if (::faccessat(AT_FDCWD, m_Folder.c_str(), X_OK, AT_EACCESS) != 0) {
                return errno == EACCES ? Closed() : std::nullopt;
            }
            if (m_Left.empty() || !Step()) {
                return std::nullopt;
            }
        }
    }

private:
    // Takes the next name; false where the path ends short of a folder
    // there, whatever the permissions: missing, a file, a loop of links.
    bool Step()
    {
        fs::path const name = m_Left.front();
        m_Left.pop_front();
        if (name == "..") {
            // m_Folder holds no link: its parent is the one the kernel goes to.
            m_Folder = m_Folder.parent_path();
            return true;
        }
        fs::path const next = m_Folder / name;
        struct stat entry {};
        if (::lstat(next.c_str(), &entry) != 0) {
            return false;
        }
        if (S_ISDIR(entry.st_mode)) {
            m_Folder = next;
            return true;
        }
        return S_ISLNK(entry.st_mode) && Follow(next);
    }

    // The link's target takes its place: its names come next, looked up
    // from the link's folder, or from the root for an absolute target.
    bool Follow(fs::path const& link)
    {
        std::error_code error;
        fs::path const target = fs::read_symlink(link, error);
        if (error || ++m_Links > MostLinks) {
            return false;
        }
        if (target.is_absolute()) {
            m_Folder = target.root_path();
        }
        std::deque<fs::path> const names = NamesOf(target);
        m_Left.insert(m_Left.begin(), names.begin(), names.end());
        return true;
    }

    std::optional<ClosedFolder> Closed() const
    {
        struct stat folder {};
        if (::stat(m_Folder.c_str(), &folder) != 0) {
            return std::nullopt;
        }
        return ClosedFolder{m_Folder.string(), UserName(folder.st_uid), UserName(::geteuid())};
    }

    fs::path m_Folder; // the real folder reached: no link on its way
    std::deque<fs::path> m_Left;
    int m_Links = 0;
};

} // namespace

std::optional<ClosedFolder> FirstClosedFolder(std::string const& path)
{
    std::error_code error;
    fs::path const absolute = fs::absolute(fs::path(path), error);
    if (error) {
        return std::nullopt;
    }
    return PathWalk(absolute).FirstClosed();
}

} // namespace App
