/*
 * Looks a user up in the password database with the reentrant call, whose strings live in a buffer
 * owned by the caller, and copies them out before that buffer goes away.
 */
#include "shell/files/PasswordEntry.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace App {

std::optional<PasswordEntry> PasswordEntryOf(uid_t uid)
{
    long const suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means the buffer was too small. From 16384 bytes it doubles up to 1048576 in six
    // steps; ERANGE at that size ends as no entry.
    while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (std::size_t{1} << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || found == nullptr) {
        return std::nullopt;
    }
    return PasswordEntry{found->pw_name != nullptr ? found->pw_name : "", found->pw_dir != nullptr ? found->pw_dir : ""};
}

std::string UserName(uid_t uid)
{
    std::optional<PasswordEntry> const entry = PasswordEntryOf(uid);
    return entry && !entry->user.empty() ? entry->user : "uid " + std::to_string(uid);
}

} // namespace App
