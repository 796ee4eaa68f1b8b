#pragma once

#include <optional>
#include <string>

namespace App {

// A folder this user may not enter: whatever lies beneath it is there but
// out of reach, which is never to be told as missing.
struct ClosedFolder {
    std::string folder; // the first folder of the path, from the root down, that cannot be entered
    std::string owner;  // its owner's name ("root"), or "uid N"
    std::string user;   // this process's effective user's name, or "uid N"

    // What is wrong, as a clause: "\"/srv/games\" cannot be entered by user
    // alice (permission denied)".
    std::string Refusal() const;
    // Who can change that, as a clause: "its owner, bob, or root can open
    // it to that user" ("root, its owner, can ..." for a folder of root's).
    std::string Remedy() const;
};

// The first folder of the path (the path itself included) that this user
// may not enter, as the kernel walks it when the game opens it: as the
// effective user, a link on the way followed to its target (".." after it
// goes to the target's parent), and no more than the kernel's 40 links in
// all. Nothing when each folder of it that exists may be entered, and
// where the walk ends for another cause (a name missing or a file, a loop
// of links).
// Names are written as they are: the line they go into is written out.
std::optional<ClosedFolder> FirstClosedFolder(std::string const& path);

} // namespace App
