#include "shell/files/ClosedFolder.h"

#include "shell/files/PasswordEntry.h"
#include "util/EscapedText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace App {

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

std::optional<ClosedFolder> FirstClosedFolder(std::string const& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path const absolute = fs::absolute(fs::path(path), error);
    if (error) {
        return std::nullopt;
    }
    // From the root down: the first folder that refuses the search is the
    // one at fault, as every folder above it let this user through.
    fs::path part;
    for (fs::path const& name : absolute.lexically_normal()) {
        if (name.empty()) {
            continue; // the empty name a trailing separator leaves
        }
        part /= name;
        struct stat folder {};
        if (::stat(part.c_str(), &folder) != 0) {
            // A link into a closed folder: the fault lies on the link's way.
            struct stat link {};
            if (errno == EACCES && ::lstat(part.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
                fs::path const target = fs::read_symlink(part, error);
                return error ? std::nullopt : FirstClosedFolder((part.parent_path() / target).string());
            }
            return std::nullopt; // missing: not a permission
        }
        if (!S_ISDIR(folder.st_mode)) {
            return std::nullopt;
        }
        if (::access(part.c_str(), X_OK) != 0) {
            if (errno != EACCES) {
                return std::nullopt;
            }
            return ClosedFolder{part.string(), UserName(folder.st_uid), UserName(::getuid())};
        }
    }
    return std::nullopt;
}

} // namespace App
