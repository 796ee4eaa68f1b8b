#include "persistence/SaveFileError.h"

#include "persistence/Db.h"
#include "persistence/Statement.h"
#include "persistence/Transaction.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace App {

namespace {

std::string FolderOf(std::string const& path)
{
    std::string::size_type const slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string Quoted(std::string const& path) { return "\"" + path + "\""; }

// What the player can do with a file the game will not touch.
std::string MoveAway(std::string const& path)
{
    return " The game leaves it as it is: to start with fresh progress, move it out of " +
           Quoted(FolderOf(path)) + " (or start the game with another documents folder).";
}

} // namespace

SaveFileError::SaveFileError(std::string const& message, int errorCode, std::string path, std::string fault)
    : SQLite3::SQLite3Exception(message, errorCode), m_Path(std::move(path)), m_Fault(std::move(fault))
{
}

SaveFileError SaveFileError::Explain(std::string const& path, SQLite3::SQLite3Exception const& cause)
{
    int const code = cause.GetErrorCode();
    std::string const folder = Quoted(FolderOf(path));
    std::string const file = Quoted(path);
    std::string const why = cause.GetReason();
    std::error_code error;
    if (cause.GetExtendedErrorCode() == SQLITE_READONLY_DBMOVED) {
        return SaveFileError("The save file " + file + " was removed or replaced while the game ran, so the game "
                                 "could not save its progress: what was played since the last save is lost, and the "
                                 "game does not touch the file now at that place. Start the game again to go on with "
                                 "the progress in that file (or with fresh progress if there is none).",
                             code, path, "it was removed or replaced while the game ran");
    }
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return SaveFileError("Another game is using " + folder + ": its save file " + file +
                                 " is locked. Close the other game first, or start this one with another documents "
                                 "folder.",
                             code, path, "another game is using it");
    case SQLITE_READONLY:
        return SaveFileError("The save file " + file + " is read-only, so the game cannot keep progress in it. Make "
                                 "it writable again, or start the game with another documents folder.",
                             code, path, "it is read-only");
    case SQLITE_FULL:
        return SaveFileError("The disk that holds " + folder + " is full, so the save file " + file +
                                 " cannot be written. Free some space and start the game again.",
                             code, path, "the disk is full");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return SaveFileError("The save file " + file + " is damaged (" + why + ")." + MoveAway(path), code, path,
                             "it is damaged (" + why + ")");
    case SQLITE_CANTOPEN:
        if (std::filesystem::is_directory(path, error)) {
            return SaveFileError("The save file " + file + " is a folder, not a file." + MoveAway(path), code, path,
                                 "it is a folder, not a file");
        }
        return SaveFileError("The save file " + file + " cannot be opened (" + why + "). Check that " + folder +
                                 " can be read and written.",
                             code, path, why);
    default:
        return SaveFileError("The save file " + file + " is not one this game can use (" + why + ")." +
                                 MoveAway(path),
                             code, path, "it is not one this game can use (" + why + ")");
    }
}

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

std::string SaveFileIn(std::string const& documentsPath, char const* name)
{
    std::string const path = documentsPath + name;
    std::string const folder = FolderOf(path);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        int const error = errno;
        std::string const why = error == EROFS || error == EACCES ? "is read-only"
                                                                  : "cannot be used (" + std::string(std::strerror(error)) + ")";
        throw SaveFileError("The documents folder " + Quoted(folder) + " " + why + ", so the save file " +
                                Quoted(path) + " cannot be written. Make the folder writable, or start the game "
                                "with another documents folder.",
                            SQLITE_READONLY, path, "its folder " + why);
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
        return operation();
    } catch (SaveFileError const&) {
        throw;
    } catch (SQLite3::SQLite3Exception const& error) {
        int const code = error.GetErrorCode() & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_FULL ||
            error.GetExtendedErrorCode() == SQLITE_READONLY_DBMOVED) {
            throw SaveFileError::Explain(transaction.GetPath(), error);
        }
        throw;
    }
}

} // namespace

int CommitSaveFile(SQLite3::Transaction& transaction)
{
    return ExplainedSaveFileFaults(transaction, [&transaction] { return transaction.Commit(); });
}

void WriteSaveFile(SQLite3::Transaction& transaction, std::function<void()> const& write)
{
    ExplainedSaveFileFaults(transaction, [&] { transaction.Write(write); });
}

void CheckWritable(std::string const& path, std::shared_ptr<SQLite3::Db> const& db)
{
    if (sqlite3_db_readonly(db->GetHandle(), "main") == 1) {
        throw SaveFileError::Explain(path, SQLite3::SQLite3Exception("attempt to write a readonly database", SQLITE_READONLY));
    }
}

int CheckedSchemaVersion(std::string const& path, std::shared_ptr<SQLite3::Db> const& db, int version, int current,
                         char const* ownTable)
{
    if (version < 0 || version > current) {
        throw SaveFileError::UnknownVersion(path, version, current);
    }
    if (version == 0) {
        int tables = 0;
        int own = 0;
        auto const count = db->Prepare("SELECT count(*), count(CASE WHEN name = ? THEN 1 END) FROM sqlite_master;");
        count->BindText(1, ownTable);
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
