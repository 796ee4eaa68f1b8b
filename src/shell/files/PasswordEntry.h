#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace App {

// What the password database says of a user.
struct PasswordEntry {
    std::string user; // the login name
    std::string home; // as written there: possibly empty, relative or gone
};

// The user's entry (getpwuid_r); none when there is no entry.
std::optional<PasswordEntry> PasswordEntryOf(uid_t uid);

// The user's login name, or "uid N" where the database has none.
std::string UserName(uid_t uid);

} // namespace App
