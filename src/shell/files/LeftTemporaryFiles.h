#pragma once

#include <cstddef>
#include <string>

namespace App {

// Removes from the folder (not below it) the temporary files that writers of
// this game (ReplaceFileAtomically) left when they died mid-write: killed,
// their display lost, the power cut. The folder may be shared with other
// games, on this machine or others, so a file goes only when it is certainly
// a dead writer's of this machine:
// - its name is exactly a temporary file's, naming this machine's host and
//   id (or this host, in a name of the older form that has no id) and a
//   process that no longer runs here (a process of another user's runs);
// - it is a regular file (a link is neither followed nor removed);
// - no process holds it: none has it open, locked (flock or fcntl) or
//   mapped, whoever it runs as and in whatever process namespace (a writer's
//   id may mean nothing here): the kernel drops each as a process dies;
// - the folder is on a local file system (KeepsLocksHere): on a network or
//   user-space one a hold may not be seen from here, and nothing there is
//   removed.
// Anything that cannot be read, checked or removed is left as it is (the
// check takes a lease, which the kernel grants only on a file of this
// user's, or to root). Returns how many files were removed.
std::size_t RemoveLeftTemporaryFiles(std::string const& folder);

// Whether a file system of that type (statfs's f_type) is one whose holds
// the kernel here sees for every process that uses it: disks and memory.
// On any other (NFS, SMB, a FUSE file system such as sshfs) a file may be
// held from another machine, or a hold not kept at all.
bool KeepsLocksHere(long fileSystemType);

} // namespace App
