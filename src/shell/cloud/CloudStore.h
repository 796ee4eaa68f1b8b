#pragma once

#include "shell/cloud/CloudFile.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace App {

// The cloud key-value store as a folder that the player may sync between
// machines (or that several games on one machine share): one file per key
// (CloudFile.h). Writes are atomic: a temporary file in the same folder,
// flushed to disk, then renamed over the key's file, so a reader sees the old
// value or the new one, never a mix. A file that is torn or damaged anyway
// (by a sync tool, a disk), holds a value of another kind than a string, or
// ends in ".value" without being the name of a key, is reported once per
// version and skipped.
// Main thread only.
class CloudStore {
public:
    // The folder must exist.
    explicit CloudStore(std::string folder);

    std::string const& GetFolder() const { return m_Folder; }

    // Every value the folder holds, in file-name order. What this returns
    // becomes the state TakeExternalChanges compares against.
    std::vector<CloudValue> Snapshot();
    // The keys whose string value was changed by another writer since the
    // last look, in file-name order. A removed key, or a value of another
    // kind, is no change to pass on.
    std::vector<std::string> TakeExternalChanges();

    // The key's value when it is a string; nothing when the key has no file,
    // holds another kind or cannot be read.
    std::optional<std::string> StringForKey(std::string const& key);
    // Whether SetString can ever store this pair: the key names a file and
    // the value is not too long.
    static bool Accepts(std::string const& key, std::string const& value);
    // Replaces the key's value; false (with a log line) when the key cannot be
    // a file name or the file cannot be written. A key whose writes keep
    // failing is logged once, until a write of it succeeds.
    bool SetString(std::string const& key, std::string const& value);
    // Makes the renames of the writes so far durable; false (logged) when the
    // folder cannot be flushed.
    bool Synchronize();
    // How many times Synchronize ran: one per batch of writes.
    int GetSynchronizeCount() const { return m_SynchronizeCount; }

private:
    struct Signature {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified = 0; // nanoseconds
        std::int64_t changed = 0;  // nanoseconds
        auto operator<=>(Signature const&) const = default;
    };
    // What this store last saw of one file.
    struct Seen {
        Signature signature;
        std::optional<std::string> string;
    };
    struct ReadResult {
        std::optional<Signature> signature; // nothing: no such file
        std::optional<CloudValue> value;    // nothing: damaged (already reported)
    };

    // The names of the keys' files, in order; misnamed entries are reported.
    std::vector<std::string> ListFileNames();
    std::optional<Signature> Look(std::string const& fileName) const;
    ReadResult Read(std::string const& fileName);
    void Report(std::string const& fileName, Signature const& signature, std::string const& why);

    std::string const m_Folder;
    std::map<std::string, Seen> m_Seen;
    std::set<std::pair<std::string, Signature>> m_Reported;
    std::set<std::string> m_FailingWrites; // file names
    int m_SynchronizeCount = 0;
};

} // namespace App
