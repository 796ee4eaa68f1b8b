/*
 * Keeps string values in a folder of one file per key and works out which of them another writer
 * changed. m_Seen holds, by file name, the stat signature and string last met. Snapshot rebuilds
 * it from the whole folder, TakeExternalChanges reads just the files whose signature differs from
 * it, and SetString enters its own writes there so that they do not come back as changes. Reading
 * goes through Read, which logs a bad file through Report and returns no value for it. SetString
 * does not flush the folder itself, so a batch of writes should end with Synchronize.
 */
#include "shell/cloud/CloudStore.h"

#include "shell/files/AtomicFile.h"
#include "shell/files/BoundedRead.h"
#include "util/EscapedText.h"
#include "util/Exceptions.h"
#include "util/Log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace App {

namespace {

std::string ErrorText() { return std::strerror(errno); }

} // namespace

CloudStore::CloudStore(std::string folder) : m_Folder(std::move(folder)) {}

std::vector<std::string> CloudStore::ListFileNames()
{
    std::vector<std::string> names;
    std::vector<std::string> misnamed;
    DIR* const dir = ::opendir(m_Folder.c_str());
    // A folder that cannot be opened looks like an empty one, so TakeExternalChanges then forgets
    // all it had seen.
    if (dir == nullptr) {
        return names;
    }
    while (dirent const* entry = ::readdir(dir)) {
        // Copied at once, because the next readdir may overwrite the entry.
        std::string name = entry->d_name;
        if (CloudKeyFromFileName(name)) {
            names.push_back(std::move(name));
        } else if (HasCloudFileSuffix(name)) {
            misnamed.push_back(std::move(name));
        }
    }
    ::closedir(dir);
    // readdir promises no order, and TakeExternalChanges searches this list with binary_search.
    std::sort(names.begin(), names.end());
    std::sort(misnamed.begin(), misnamed.end());
    for (std::string const& name : misnamed) {
        if (std::optional<Signature> const signature = Look(name)) {
            Report(name, *signature, "its name is not the file name of any key");
        }
    }
    return names;
}

namespace {

// Signature is private to CloudStore, so this free function cannot name the type; the member
// functions pass it in as the template argument.
template <typename Signature>
Signature SignatureOf(struct stat const& st)
{
    Signature signature;
    signature.device = static_cast<std::uint64_t>(st.st_dev);
    signature.inode = static_cast<std::uint64_t>(st.st_ino);
    signature.size = static_cast<std::int64_t>(st.st_size);
    signature.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // The change time catches a rewrite of equal size whose modification time was set back, as
    // copying tools may do.
    signature.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return signature;
}

} // namespace

std::optional<CloudStore::Signature> CloudStore::Look(std::string const& fileName) const
{
    struct stat st {};
    // lstat looks at a link itself, in keeping with Read, which does not follow one; a link thus
    // has a signature of its own to be reported under.
    if (::lstat((m_Folder + "/" + fileName).c_str(), &st) != 0) {
        return std::nullopt;
    }
    return SignatureOf<Signature>(st);
}

// A result without a signature means that there was no file to look at; a signature without a
// value means that the file was refused and logged. The open uses O_NONBLOCK because opening a
// FIFO for reading would otherwise hang the main thread until a writer came.
CloudStore::ReadResult CloudStore::Read(std::string const& fileName)
{
    ReadResult result;
    // Not followed: a link in a shared folder could point anywhere.
    FileDescriptor fd(::open((m_Folder + "/" + fileName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        // Saved first, since the lstat in Look may overwrite errno.
        int const error = errno;
        result.signature = Look(fileName);
        if (result.signature) {
            Report(fileName, *result.signature, error == ELOOP ? "it is a link" : std::strerror(error));
        }
        return result;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        return result;
    }
    // Taken from the open descriptor, so it describes the file being read even if another one is
    // renamed over the name meanwhile. Taken from the name, it could mark a newer file as seen
    // without its having been read.
    result.signature = SignatureOf<Signature>(st);
    std::string bytes;
    if (std::optional<std::string> const why = ReadBoundedOpenFile(fd.Get(), st, MaxCloudFileBytes, bytes)) {
        Report(fileName, *result.signature, *why);
        return result;
    }
    try {
        CloudValue value = ParseCloudFile(bytes);
        // The checksum cannot catch this: "a.value" copied to "b.value" is intact, but would give
        // the value of key "a" under the wrong name.
        if (CloudFileName(value.key) != fileName) {
            throw CloudFileError("it holds the value of another key");
        }
        if (!value.IsString()) {
            // Still returned (the store's callers see every kind); only
            // strings reach the game.
            Report(fileName, *result.signature, "its value is of kind " + value.kind + " (only strings are taken)");
        }
        result.value = std::move(value);
    } catch (CloudFileError const& error) {
        Report(fileName, *result.signature, ZUtil::MessageOf(error));
    }
    return result;
}

void CloudStore::Report(std::string const& fileName, Signature const& signature, std::string const& why)
{
    // The emplace succeeds just once for a name and signature, so polling does not repeat the
    // line, while a changed file is reported anew.
    if (m_Reported.emplace(fileName, signature).second) {
        // A name from the folder may hold any byte but '/' and NUL.
        std::string const name = ZUtil::Shortened(fileName, MaxCloudFileNameBytes);
        ZUtil::Log("Cloud file \"" + m_Folder + "/" + name + "\" skipped: " + why + ".");
    }
}

std::vector<CloudValue> CloudStore::Snapshot()
{
    std::vector<CloudValue> values;
    m_Seen.clear();
    for (std::string const& name : ListFileNames()) {
        ReadResult read = Read(name);
        if (!read.signature) {
            continue;
        }
        Seen& seen = m_Seen[name];
        // Recorded even when the value was refused, so the next look does not read the same bad
        // file again.
        seen.signature = *read.signature;
        if (read.value) {
            if (read.value->IsString()) {
                // Copied, because the value itself is moved into the result below.
                seen.string = read.value->value;
            }
            values.push_back(std::move(*read.value));
        }
    }
    return values;
}

std::vector<std::string> CloudStore::TakeExternalChanges()
{
    std::vector<std::string> changed;
    std::vector<std::string> const names = ListFileNames();
    for (std::string const& name : names) {
        std::optional<Signature> const now = Look(name);
        auto const known = m_Seen.find(name);
        if (!now || (known != m_Seen.end() && known->second.signature == *now)) {
            continue;
        }
        ReadResult read = Read(name);
        if (!read.signature) {
            continue; // gone in between
        }
        Seen& seen = m_Seen[name];
        seen.signature = *read.signature;
        if (!read.value) {
            continue; // damaged: the last good value stays what we compare with
        }
        std::optional<std::string> string;
        if (read.value->IsString()) {
            string = std::move(read.value->value);
        }
        // A new signature alone is no change: a file rewritten with the same "5" updates the
        // signature and is not passed on, while "6" is.
        if (string && string != seen.string) {
            changed.push_back(read.value->key);
        }
        // Another kind leaves nothing here, so a later return to a string counts as a change even
        // if it is the old string.
        seen.string = std::move(string);
    }
    // A key whose file went away is forgotten, so the same value coming back later is passed on as
    // a change.
    std::erase_if(m_Seen, [&names](auto const& entry) {
        return !std::binary_search(names.begin(), names.end(), entry.first);
    });
    return changed;
}

// Leaves m_Seen alone, so reading a key here does not hide another writer's change from
// TakeExternalChanges.
std::optional<std::string> CloudStore::StringForKey(std::string const& key)
{
    std::string const name = CloudFileName(key);
    if (name.empty()) {
        return std::nullopt;
    }
    ReadResult read = Read(name);
    if (!read.value || !read.value->IsString()) {
        return std::nullopt;
    }
    return std::move(read.value->value);
}

namespace {

// Why a pair whose key has this file name can never be stored; null when it can.
char const* Refusal(std::string const& fileName, std::string const& value)
{
    if (fileName.empty()) {
        return "the key cannot name a file (empty or too long)";
    }
    return value.size() > MaxCloudValueBytes ? "the value is too long" : nullptr;
}

} // namespace

// Shares Refusal with SetString, so a caller can tell a pair that can never be stored from a write
// that failed for now; CloudSync::WriteQueued queues just the latter again.
bool CloudStore::Accepts(std::string const& key, std::string const& value)
{
    return Refusal(CloudFileName(key), value) == nullptr;
}

bool CloudStore::SetString(std::string const& key, std::string const& value)
{
    std::string const name = CloudFileName(key);
    if (char const* const why = Refusal(name, value)) {
        ZUtil::Log("Cloud value for \"" + key + "\" not stored: " + why + ".");
        return false;
    }
    std::string const bytes = FormatCloudFile({key, "string", value});
    // The temporary file has a dot name: never a key's file.
    struct stat st {};
    if (std::optional<std::string> const why = ReplaceFileAtomically(m_Folder + "/" + name, bytes, &st)) {
        if (m_FailingWrites.insert(name).second) {
            ZUtil::Log("Cloud value for \"" + key + "\" not written to " + m_Folder + ": " + *why + ".");
        }
        return false;
    }
    m_FailingWrites.erase(name);
    // Our own write is no change by another writer. The signature comes from
    // the file we wrote, so another writer's rename after ours still shows.
    m_Seen[name] = Seen{SignatureOf<Signature>(st), value};
    return true;
}

bool CloudStore::Synchronize()
{
    ++m_SynchronizeCount;
    // A rename changes the folder, not the file, so flushing the file's own bytes does not make it
    // last through a power cut; the folder needs its own fsync.
    FileDescriptor dir(::open(m_Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0 || ::fsync(dir.Get()) != 0) {
        ZUtil::Log("Cloud folder " + m_Folder + " could not be flushed: " + ErrorText() + ".");
        return false;
    }
    return true;
}

} // namespace App
