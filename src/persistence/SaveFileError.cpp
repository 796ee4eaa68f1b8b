/*
 * Turns SQLite failures on a save file into messages the player can act on, and checks folder and
 * file before the game relies on them. SaveFileIn runs before the file is opened; CheckWritable
 * and CheckedSchemaVersion need an open connection. Explain words failures met at the start, while
 * ExplainWhilePlaying words those of a running game and hands some cases back to Explain. Commits
 * and writes pass through one wrapper, which rewords four kinds of SQLite failure and lets others
 * through unchanged.
 */
#include "persistence/SaveFileError.h"

#include "persistence/Db.h"
#include "persistence/Statement.h"
#include "persistence/Transaction.h"
#include "util/EscapedText.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

namespace App {

namespace {

// Gives "/a" for "/a/b.db", "/" for "/b.db" and "." for "b.db". The root needs its own case
// because cutting at position 0 would leave an empty path.
std::string FolderOf(std::string const& path)
{
    std::string::size_type const slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string Quoted(std::string const& path) { return "\"" + ZUtil::ShortenedPath(path) + "\""; }

// What the player can do with a file the game will not touch.
std::string MoveAway(std::string const& path)
{
    return " The game leaves it as it is: to start with fresh progress, move it out of " +
           Quoted(FolderOf(path)) + " (or start the game with another documents folder).";
}

// A file refused at start was not changed: the progress saved in it waits.
std::string const KeptAsItWas = " The progress saved in it is left as it is.";

// A save refused costs what was played since the last one (nothing, when the
// game has only just started); the file still holds what that one saved.
std::string const LostSinceLastSave =
    "what was saved before is kept in the file, and anything played since the last save is lost.";

// A file that is not there yet, or still empty (the game was making it),
// holds no save: a save refused there costs nothing played before.
bool HoldsNoSave(std::string const& path)
{
    struct stat file {};
    // Only a missing file counts as holding no save here. When stat fails for another reason the
    // answer is false, so the player is not told that nothing was lost when that is unknown.
    if (::stat(path.c_str(), &file) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(file.st_mode) && file.st_size == 0;
}

// Why this user may not make files in the folder, in words ("is read-only");
// nothing when it may.
std::optional<std::string> FolderUnwritable(std::string const& folder)
{
    // Making a file in a folder takes both write and search permission, and SQLite needs this for
    // the journal as well as for the database.
    if (::access(folder.c_str(), W_OK | X_OK) == 0) {
        return std::nullopt;
    }
    // Copied at once, since building the strings below may change errno.
    int const error = errno;
    return error == EROFS || error == EACCES ? "is read-only" : "cannot be used (" + std::string(std::strerror(error)) + ")";
}

// Why a save file of the folder would lie too deep for SQLite, as the middle
// of a sentence; nothing when it fits. SQLite takes the path it is given
// (made absolute) and the path its links lead to: the longer must fit.
std::optional<std::string> TooLongForSaveFile(std::string const& documentsPath, std::string const& name)
{
    std::error_code error;
    std::string const given = std::filesystem::absolute(documentsPath, error).string();
    std::filesystem::path const resolved = std::filesystem::weakly_canonical(documentsPath, error);
    // Falls back to the path as given when the links cannot be resolved. Otherwise the longer one
    // counts: 20 bytes given that lead to 40 resolved are measured as 40.
    std::string const folder = error || resolved.string().size() < given.size() ? given : resolved.string();
    // The name brings its own leading slash, so the sum is the length of the full path. With
    // "/persistent-data.db" (19 bytes) the folder may take 504 - 19 = 485 bytes.
    if (folder.size() + name.size() <= MaxSaveFilePathBytes) {
        return std::nullopt;
    }
    return "is too long for the save files: its path is " + std::to_string(folder.size()) +
           " bytes, and SQLite opens a save file only at a path of at most " + std::to_string(MaxSaveFilePathBytes) +
           " bytes (\"" + name.substr(1) + "\" in it leaves the folder at most " +
           std::to_string(MaxSaveFilePathBytes - name.size()) + ")";
}

} // namespace

std::optional<std::string> FolderTooLongForSaveFiles(std::string const& documentsPath)
{
    // The longer name comes first, so a folder too long for both files is reported with the
    // tighter limit: 504 - 21 = 483 bytes for the achievements file, against 485 for the progress
    // file.
    for (char const* const name : {AchievementsFileName, ProgressFileName}) {
        if (std::optional<std::string> why = TooLongForSaveFile(documentsPath, name)) {
            return "the documents folder " + Quoted(documentsPath) + " " + *why;
        }
    }
    return std::nullopt;
}

// The base constructor used here stores the whole player message as the reason and the one code as
// both codes. Explaining such an error a second time would therefore nest one message in another
// and could miss the moved-file case.
SaveFileError::SaveFileError(std::string const& message, int errorCode, std::string path, std::string fault,
                             bool nothingSaved)
    : SQLite3::SQLite3Exception(message, errorCode)
    , m_Path(std::move(path))
    , m_Fault(std::move(fault))
    , m_NothingSaved(nothingSaved)
{
}

SaveFileError SaveFileError::Explain(std::string const& path, SQLite3::SQLite3Exception const& cause)
{
    int const code = cause.GetErrorCode();
    std::string const folder = Quoted(FolderOf(path));
    std::string const file = Quoted(path);
    std::string const why = cause.GetReason();
    std::error_code error;
    // Must come before the switch: SQLITE_READONLY_DBMOVED is 1032, and 1032 & 0xff is 8,
    // SQLITE_READONLY, so a moved file would otherwise be told as a read-only one.
    if (cause.GetExtendedErrorCode() == SQLITE_READONLY_DBMOVED) {
        return SaveFileError("The save file " + file + " was removed or replaced while the game ran, so the game "
                                 "could not save its progress: what was played since the last save is lost, and the "
                                 "game does not touch the file now at that place. Start the game again to go on with "
                                 "the progress in that file (or with fresh progress if there is none).",
                             code, path, "it was removed or replaced while the game ran");
    }
    // The low byte is the primary result code, so an extended code picks the same case as its
    // primary one.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return SaveFileError("Another game is using " + folder + ": its save file " + file +
                                 " is locked. Close the other game first, or start this one with another documents "
                                 "folder." + KeptAsItWas,
                             code, path, "another game is using it");
    case SQLITE_READONLY:
        return SaveFileError("The save file " + file + " is read-only, so the game cannot keep progress in it. Make "
                                 "it writable again, or start the game with another documents folder." + KeptAsItWas,
                             code, path, "it is read-only");
    case SQLITE_FULL:
        // Told alike whenever the disk fills, at start or in play; only a
        // file being made (the first start) had nothing in it to lose.
        if (HoldsNoSave(path)) {
            // The one place that sets the nothing-saved flag. The text must not speak of an
            // earlier save, as the file is absent or empty.
            return SaveFileError("The disk that holds " + folder + " is full, so the game could not make its save "
                                     "file " + file + ": nothing could be saved, so no progress is being kept. Free "
                                     "some space, then start the game again.",
                                 code, path, "the disk is full", true);
        }
        return SaveFileError("The disk that holds " + folder + " is full, so the game could not save its progress in " +
                                 file + ": " + LostSinceLastSave +
                                 " Free some space, then start the game again to go on from there.",
                             code, path, "the disk is full");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return SaveFileError("The save file " + file + " is damaged (" + why + ")." + MoveAway(path), code, path,
                             "it is damaged (" + why + ")");
    // SQLite gives this one code for several causes, so the path itself is examined, from the most
    // specific cause to the least: a folder in the file's place, then missing permission, then
    // SQLite's own reason. The error_code overload keeps a failed folder test from throwing; it
    // counts as "not a folder".
    case SQLITE_CANTOPEN:
        if (std::filesystem::is_directory(path, error)) {
            return SaveFileError("The save file " + file + " is a folder, not a file." + MoveAway(path), code, path,
                                 "it is a folder, not a file");
        }
        // The file is there but this user may not open it (its mode, say):
        // the file is at fault, not the folder.
        if (::access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
            return SaveFileError("The save file " + file + " cannot be opened (permission denied): its permissions "
                                     "do not let the game read and write it. Make it readable and writable again, or "
                                     "start the game with another documents folder." + KeptAsItWas,
                                 code, path, "it cannot be opened (permission denied)");
        }
        return SaveFileError("The save file " + file + " cannot be opened (" + why + "). Check that " + folder +
                                 " can be read and written.",
                             code, path, why);
    // Takes the remaining codes, such as SQLITE_ERROR, or the SQLITE_MISMATCH that Statement
    // raises for a column of the wrong type.
    default:
        return SaveFileError("The save file " + file + " is not one this game can use (" + why + ")." +
                                 MoveAway(path),
                             code, path, "it is not one this game can use (" + why + ")");
    }
}

// No SQLite call failed in this case, so the general SQLITE_ERROR is stored as the code.
SaveFileError SaveFileError::UnknownVersion(std::string const& path, int version, int current)
{
    return SaveFileError("The save file " + Quoted(path) + " has schema version " + std::to_string(version) +
                             ", which this game does not know (it writes version " + std::to_string(current) +
                             "): a newer game made it. Play with that game, or start this one with another "
                             "documents folder; the file is left as it is.",
                         SQLITE_ERROR, path, "a newer game made it (schema version " + std::to_string(version) + ")");
}

SaveFileError SaveFileError::Foreign(std::string const& path)
{
    return SaveFileError("The save file " + Quoted(path) + " is a database of another program, not of this game." +
                             MoveAway(path),
                         SQLITE_ERROR, path, "it is a database of another program");
}

SaveFileError SaveFileError::ExplainWhilePlaying(std::string const& path, SQLite3::SQLite3Exception const& cause)
{
    int const code = cause.GetErrorCode();
    // Kept unquoted, unlike in Explain, because FolderUnwritable needs the real path; it is quoted
    // where it enters a message.
    std::string const folder = FolderOf(path);
    std::string const file = Quoted(path);
    // A file moved away (a read-only fault to SQLite) and a full disk are
    // told as Explain tells them, whenever they are met.
    if (cause.GetExtendedErrorCode() == SQLITE_READONLY_DBMOVED) {
        return Explain(path, cause);
    }
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return SaveFileError("Another game is using " + Quoted(folder) + ": its save file " + file +
                                 " is locked, so the game could not save its progress: " + LostSinceLastSave +
                                 " Close the other game, then start this one again to go on from there.",
                             code, path, "another game is using it");
    case SQLITE_READONLY:
        // The folder is tested at the moment of the failure, since its permissions may have
        // changed after SaveFileIn accepted it. A folder that refuses the journal stops a save
        // even when the database file itself is writable, so it is looked at before the file is
        // blamed.
        if (std::optional<std::string> const why = FolderUnwritable(folder)) {
            return SaveFileError("The documents folder " + Quoted(folder) + " " + *why + " now, so the game could not "
                                     "save its progress in " + file + ": " + LostSinceLastSave +
                                     " Make the folder writable, then start the game again to go on from there.",
                                 code, path, "its folder " + *why);
        }
        return SaveFileError("The save file " + file + " cannot be written now, so the game could not save its "
                                 "progress: " + LostSinceLastSave +
                                 " Make it writable, then start the game again to go on from there.",
                             code, path, "it cannot be written");
    // Of the four codes the wrapper below passes on, only SQLITE_FULL gets here; Explain then
    // decides whether there was an earlier save to speak of.
    default:
        return Explain(path, cause);
    }
}

std::string SaveFileIn(std::string const& documentsPath, char const* name)
{
    std::string const path = documentsPath + name;
    // Taken from the joined path rather than from documentsPath, so the folder checked is the one
    // the file will lie in. For "/" the joined path is "//persistent-data.db" and the folder comes
    // out as "/".
    std::string const folder = FolderOf(path);
    if (std::optional<std::string> const why = TooLongForSaveFile(folder, name)) {
        throw SaveFileError("The documents folder " + Quoted(folder) + " " + *why + ". Start the game with a shorter "
                                "folder (--documents DIR). Nothing in the folder was changed.",
                            SQLITE_CANTOPEN, path, "its folder's path is too long");
    }
    // Like the length test above, this only looks and creates nothing, which is why both messages
    // can say that the folder was not changed.
    if (std::optional<std::string> const why = FolderUnwritable(folder)) {
        throw SaveFileError("The documents folder " + Quoted(folder) + " " + *why + ", so the save file " +
                                Quoted(path) + " cannot be written. Make the folder writable, or start the game "
                                "with another documents folder. Nothing in the folder was changed.",
                            SQLITE_READONLY, path, "its folder " + *why);
    }
    return path;
}

namespace {

// Runs an operation on a save file, telling the faults of the file the player
// can act on as CommitSaveFile says.
template <typename Operation>
auto ExplainedSaveFileFaults(SQLite3::Transaction& transaction, Operation operation)
{
    try {
        // Also serves an operation that returns nothing: the return type is then deduced as void,
        // as for WriteSaveFile.
        return operation();
    } catch (SaveFileError const&) {
        // This handler has to stand first. SaveFileError derives from SQLite3Exception, so the
        // next one would catch it and explain it again.
        throw;
    } catch (SQLite3::SQLite3Exception const& error) {
        int const code = error.GetErrorCode() & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_FULL || code == SQLITE_READONLY) {
            throw SaveFileError::ExplainWhilePlaying(transaction.GetPath(), error);
        }
        // Rethrows the same object with its full type and codes. A damaged file (SQLITE_CORRUPT),
        // for example, leaves this way, unexplained.
        throw;
    }
}

} // namespace

// Transaction::Commit also begins the next transaction and returns the result of that, so a
// failure to begin is reworded here too.
int CommitSaveFile(SQLite3::Transaction& transaction)
{
    return ExplainedSaveFileFaults(transaction, [&transaction] { return transaction.Commit(); });
}

// Transaction::Write has already recorded the failure for good when the exception gets here, so a
// later successful commit does not clear it.
void WriteSaveFile(SQLite3::Transaction& transaction, std::function<void()> const& write)
{
    ExplainedSaveFileFaults(transaction, [&] { transaction.Write(write); });
}

void CheckWritable(std::string const& path, std::shared_ptr<SQLite3::Db> const& db)
{
    if (sqlite3_db_readonly(db->GetHandle(), "main") == 1) {
        // The error is built by hand because no call has failed, so the connection has no message
        // or code of its own to read.
        throw SaveFileError::Explain(path, SQLite3::SQLite3Exception("attempt to write a readonly database", SQLITE_READONLY));
    }
}

int CheckedSchemaVersion(std::string const& path, std::shared_ptr<SQLite3::Db> const& db, int version, int current,
                         char const* ownTable)
{
    // Version 0 passes on to the next check, versions 1 to current are accepted as they are, and
    // negative or higher ones are refused.
    if (version < 0 || version > current) {
        throw SaveFileError::UnknownVersion(path, version, current);
    }
    if (version == 0) {
        int tables = 0;
        int own = 0;
        // CASE without ELSE yields NULL, which count skips, so the second column counts just the
        // entries named ownTable. Two foreign tables give 2 and 0 and are refused; a new file
        // gives 0 and 0, and a file holding ownTable has at least 1 in both, so these two pass as
        // version 0.
        auto const count = db->Prepare("SELECT count(*), count(CASE WHEN name = ? THEN 1 END) FROM sqlite_master;");
        count->BindText(1, ownTable);
        // An aggregate without GROUP BY yields exactly one row, so this runs once, even for an
        // empty database.
        count->Execute([&](std::shared_ptr<SQLite3::Statement> const& row) {
            tables = row->ColumnInt(0);
            own = row->ColumnInt(1);
        });
        if (tables > 0 && own == 0) {
            throw SaveFileError::Foreign(path);
        }
    }
    return version;
}

} // namespace App
