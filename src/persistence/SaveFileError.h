#pragma once

#include "persistence/SQLite3Exception.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace SQLite3 {
class Db;
class Transaction;
}

namespace App {

// A save file (the progress or achievements database) the game cannot start
// with, explained for the player: the message names the file and its folder,
// says what is wrong (damaged, locked by another game, read-only, from a
// newer game, not the game's) and what can be done. The file is left as it
// was. Keeps the SQLite result code of the cause, and the file with what is
// wrong with it in a few words for the run's closing line.
class SaveFileError : public SQLite3::SQLite3Exception {
public:
    using SQLite3::SQLite3Exception::SQLite3Exception;
    SaveFileError(std::string const& message, int errorCode, std::string path, std::string fault,
                  bool nothingSaved = false);

    // The file at fault and what is wrong with it ("it is damaged (...)");
    // empty when the error was made without them.
    std::string const& GetPath() const { return m_Path; }
    std::string const& GetFault() const { return m_Fault; }
    // The file was being made (the game's first start): nothing had been
    // saved in it, so nothing was lost.
    bool IsNothingSaved() const { return m_NothingSaved; }

    // What a SQLite failure while opening or preparing the file means; the
    // file was not changed.
    static SaveFileError Explain(std::string const& path, SQLite3::SQLite3Exception const& cause);
    // What a save refused while the game runs means, and what became of the
    // progress: what the file held at the last save is still there.
    static SaveFileError ExplainWhilePlaying(std::string const& path, SQLite3::SQLite3Exception const& cause);
    // A file whose schema version is not one this game knows (a newer game's).
    static SaveFileError UnknownVersion(std::string const& path, int version, int current);
    // A SQLite file that holds none of the game's tables but others.
    static SaveFileError Foreign(std::string const& path);

private:
    std::string m_Path;
    std::string m_Fault;
    bool m_NothingSaved = false;
};

// The game's save files in the documents folder.
inline constexpr char const* ProgressFileName = "/persistent-data.db";
inline constexpr char const* AchievementsFileName = "/achievements-data.db";

// The longest path SQLite opens a save file at: it takes paths of at most
// 512 bytes, and a file's journal is named by its path and "-journal".
inline constexpr std::size_t MaxSaveFilePathBytes = 512 - 8;

// Why the documents folder cannot hold the game's save files, in words: the
// full path of one, as given or as SQLite resolves it through symbolic links
// (whichever is longer), would be longer than SQLite opens; nothing when
// they fit. Asks nothing of the folder but where it leads: it need not exist
// yet.
std::optional<std::string> FolderTooLongForSaveFiles(std::string const& documentsPath);

// The path of the save file name ("/persistent-data.db") in the documents
// folder, once the folder is known to take the file and its journal: throws
// SaveFileError saying the folder is read-only (or unusable), or its path too
// long for the file, otherwise, so
// that the game does not start only to fail at its first save.
std::string SaveFileIn(std::string const& documentsPath, char const* name);

// Commits the transaction of a save file and returns what Commit returns. A
// commit refused for a fault of the file the player can act on (another
// program holds it, the disk is full, it or its folder cannot be written any
// more, the file was removed or replaced while the game ran) throws
// SaveFileError saying so, what became of the progress and what the player
// can do; any other failure passes unchanged.
int CommitSaveFile(SQLite3::Transaction& transaction);
// Runs one write in the transaction of a save file; its failures are told as
// CommitSaveFile tells them.
void WriteSaveFile(SQLite3::Transaction& transaction, std::function<void()> const& write);

// Refuses a connection SQLite could open only for reading (a read-only file).
void CheckWritable(std::string const& path, std::shared_ptr<SQLite3::Db> const& db);

// The schema version of a save file as the game may use it: 0 for a new or
// empty file, up to current for one of its own. Throws SaveFileError for a
// version the game does not know, and for a version-0 file that holds tables
// none of which is ownTable (another program's database).
int CheckedSchemaVersion(std::string const& path, std::shared_ptr<SQLite3::Db> const& db, int version, int current,
                         char const* ownTable);

} // namespace App
