#pragma once

#include <functional>
#include <string>

namespace TestSupport {

// Makes the calling process bound by file modes as any user is, even when it
// runs as root: it gives up, for good and for whatever it executes, the
// capabilities that let root read, write and search past them. Meant for a
// forked child that tests an unreadable or read-only file; switching to
// another user instead would also lock it out of a checkout that only its
// owner may enter. False when root keeps them (nothing could drop them).
bool ObeyFileModes();

// Runs fn in a forked child bound by file modes and returns what fn returned,
// or a line that says why it could not run.
std::string ObeyingFileModes(std::function<std::string()> const& fn);

} // namespace TestSupport
