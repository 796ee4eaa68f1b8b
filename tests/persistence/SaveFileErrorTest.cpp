// Faults of the player's save files at start, and those the player can act on
// while the game runs: each is reported as a fault of that file, naming it and
// its folder and saying what the player can do; the file is left as it was.
#include "persistence/Achievements.h"
#include "persistence/PersistentData.h"
#include "persistence/SaveFileError.h"

#include "SqliteProbe.h"
#include "support/FileModes.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

std::string const kDictionaryV3 = "CREATE TABLE persistent_dictionary(key TEXT PRIMARY KEY, value TEXT NOT NULL, "
                                  "onColflict INT DEFAULT 0, pending INT DEFAULT 1);"
                                  "INSERT INTO persistent_dictionary VALUES ('sound-volume', '0.5', 0, 0);"
                                  "PRAGMA user_version = 3;";

std::string Bytes(std::string const& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The message of the error that opening the dictionary in folder gives.
std::string OpeningError(std::string const& folder)
{
    try {
        App::PersistentData data(folder);
    } catch (App::SaveFileError const& error) {
        return error.what();
    }
    return "opened";
}

class SaveFileErrors : public testing::Test {
protected:
    TestSupport::TempDir m_Dir;
    std::string const m_Docs = m_Dir.File("docs");
    std::string const m_File = m_Docs + "/persistent-data.db";

    SaveFileErrors() { fs::create_directories(m_Docs); }
};

} // namespace

TEST_F(SaveFileErrors, ADamagedOrForeignProgressFileIsNamedWithWhatToDoAndKeptByteForByte)
{
    struct Case {
        char const* name;
        std::function<void(std::string const& file)> make;
        std::string says;
    };
    Case const cases[] = {
        {"random bytes", [](std::string const& f) { std::ofstream(f, std::ios::binary) << std::string(5000, '\x9c'); },
         "is damaged (file is not a database)"},
        {"truncated",
         [](std::string const& f) {
             SqliteProbe::Exec(f, kDictionaryV3 + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                                                  "i < 400) INSERT INTO persistent_dictionary SELECT 'k' || i, "
                                                  "hex(randomblob(60)), 0, 0 FROM n;");
             fs::resize_file(f, fs::file_size(f) / 2);
         },
         "is damaged"},
        {"a folder in its place", [](std::string const& f) { fs::create_directory(f); }, "is a folder, not a file"},
        {"wrong columns",
         [](std::string const& f) {
             SqliteProbe::Exec(f, "CREATE TABLE persistent_dictionary(k, v); PRAGMA user_version = 3;");
         },
         "is not one this game can use (no such column"},
        {"a newer game's", [](std::string const& f) { SqliteProbe::Exec(f, kDictionaryV3 + "PRAGMA user_version = 4;"); },
         "has schema version 4, which this game does not know (it writes version 3): a newer game made it"},
        {"another program's",
         [](std::string const& f) { SqliteProbe::Exec(f, "CREATE TABLE invoices(id INTEGER PRIMARY KEY, total REAL);"); },
         "is a database of another program, not of this game"},
        // SQLite reads a write-ahead log beside the file as its own: a fifo there would block it.
        {"a fifo as its write-ahead log", [](std::string const& f) { ASSERT_EQ(::mkfifo((f + "-wal").c_str(), 0644), 0); },
         "is not one this game can use (its journal \"" + m_File + "-wal\" is not a regular file)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_File);
        fs::remove(m_File + "-wal");
        c.make(m_File);
        std::string const before = fs::is_regular_file(m_File) ? Bytes(m_File) : "";
        std::string const message = OpeningError(m_Docs);
        EXPECT_THAT(message, HasSubstr("The save file \"" + m_File + "\" " + c.says));
        if (std::string(c.name) != "a newer game's") {
            EXPECT_THAT(message, HasSubstr("move it out of \"" + m_Docs + "\""));
        }
        EXPECT_THAT(message, testing::Not(HasSubstr("project.pgame")));
        if (fs::is_regular_file(m_File)) {
            EXPECT_EQ(Bytes(m_File), before) << "the file is kept as it was";
        }
        EXPECT_FALSE(fs::exists(m_File + "-journal"));
    }
}

TEST_F(SaveFileErrors, ASecondGameOnTheSameFolderIsToldAnotherGameIsUsingIt)
{
    App::PersistentData first(m_Docs);
    EXPECT_THAT(OpeningError(m_Docs), HasSubstr("Another game is using \"" + m_Docs + "\": its save file \"" + m_File +
                                                "\" is locked. Close the other game first, or start this one with "
                                                "another documents folder. The progress saved in it is left as it "
                                                "is."));
    App::Achievements achievements(nullptr, m_Docs, [] {});
    try {
        App::Achievements second(nullptr, m_Docs, [] {});
        ADD_FAILURE() << "a second store opened the achievements file";
    } catch (App::SaveFileError const& error) {
        EXPECT_THAT(error.what(), HasSubstr("Another game is using \"" + m_Docs + "\": its save file \"" + m_Docs +
                                            "/achievements-data.db\" is locked"));
    }
}

// A file or folder whose mode stops the game: the message names the one at
// fault and says why, and that the progress in the file was left alone.
TEST_F(SaveFileErrors, AFileOrFolderWhoseModeStopsTheGameIsNamedWithWhy)
{
    SqliteProbe::Exec(m_File, kDictionaryV3);
    std::string const before = Bytes(m_File);
    struct Case {
        char const* name;
        mode_t file;
        mode_t folder;
        std::string says;
    };
    Case const cases[] = {
        {"a read-only file", 0444, 0755,
         "The save file \"" + m_File + "\" is read-only, so the game cannot keep progress in it. Make it writable "
         "again, or start the game with another documents folder. The progress saved in it is left as it is."},
        {"a file no one may read", 0000, 0755,
         "The save file \"" + m_File + "\" cannot be opened (permission denied): its permissions do not let the game "
         "read and write it. Make it readable and writable again, or start the game with another documents folder. "
         "The progress saved in it is left as it is."},
        {"a read-only folder", 0666, 0555,
         "The documents folder \"" + m_Docs + "\" is read-only, so the save file \"" + m_File + "\" cannot be "
         "written. Make the folder writable, or start the game with another documents folder. Nothing in the folder "
         "was changed."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(m_File.c_str(), c.file);
        ::chmod(m_Docs.c_str(), c.folder);
        EXPECT_EQ(TestSupport::ObeyingFileModes([this] { return OpeningError(m_Docs); }), c.says);
        ::chmod(m_Docs.c_str(), 0755);
        ::chmod(m_File.c_str(), 0644);
        EXPECT_EQ(Bytes(m_File), before);
    }
}

// A save refused while the game runs, for a fault the player can mend (a full
// disk, another game holding the file, the folder made read-only): the
// message names the folder and the file, says why, and what became of the
// progress, which holds: what the last save wrote is still in the file. The
// store's closing reason says why in words too.
TEST_F(SaveFileErrors, ASaveRefusedWhileTheGameRunsSaysWhyAndThatEarlierSavesAreKept)
{
    struct Case {
        char const* name;
        // Makes the fault on the store's connection and folder; what the
        // store writes next then fails. Returns what undoes it.
        std::function<std::function<void()>(sqlite3* connection, std::string const& docs)> fault;
        std::string says; // the folder and the file go at the bars, in that order
        std::string closingReason;
    };
    std::string const lost = "what was saved before is kept in the file, and anything played since the last save is "
                             "lost.";
    Case const cases[] = {
        // The file may not grow past the pages it has, as on a disk with no room left.
        {"a full disk",
         [](sqlite3* connection, std::string const&) {
             sqlite3_exec(connection, "PRAGMA max_page_count = 1;", nullptr, nullptr, nullptr);
             return std::function<void()>([] {});
         },
         "The disk that holds | is full, so the game could not save its progress in |: " + lost +
             " Free some space, then start the game again to go on from there.",
         "the disk is full"},
        {"another game reading the file",
         [](sqlite3*, std::string const& docs) {
             auto other = std::make_shared<sqlite3*>(nullptr);
             sqlite3_open((docs + "/persistent-data.db").c_str(), other.get());
             sqlite3_exec(*other, "BEGIN; SELECT count(*) FROM persistent_dictionary;", nullptr, nullptr, nullptr);
             return std::function<void()>([other] { sqlite3_close_v2(*other); });
         },
         "Another game is using |: its save file | is locked, so the game could not save its progress: " + lost +
             " Close the other game, then start this one again to go on from there.",
         "another game is using it"},
        {"the folder made read-only",
         [](sqlite3*, std::string const& docs) {
             ::chmod(docs.c_str(), 0555);
             return std::function<void()>([docs] { ::chmod(docs.c_str(), 0755); });
         },
         "The documents folder | is read-only now, so the game could not save its progress in |: " + lost +
             " Make the folder writable, then start the game again to go on from there.",
         "its folder cannot be written"},
    };
    // Each store runs bound by file modes (a folder made read-only stops no
    // root otherwise) and makes its own folder.
    std::string const play = m_Dir.File("play");
    fs::create_directory(play);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const docs = play + "/" + c.name;
        std::string const file = docs + "/persistent-data.db";
        std::string const told = TestSupport::ObeyingFileModes([&]() -> std::string {
            fs::create_directory(docs);
            std::optional<App::PersistentData> data;
            sqlite3* const connection = SqliteProbe::ConnectionOpenedBy([&] { data.emplace(docs); });
            data->SetInt("level", 1, App::OnConflict::KeepLocal, false);
            data->Commit();
            std::function<void()> const undo = c.fault(connection, docs);
            std::string out = "saved";
            try {
                data->SetString("played", std::string(20000, 'x'), App::OnConflict::KeepLocal, false);
                data->Commit();
            } catch (App::SaveFileError const& error) {
                out = std::string(error.what()) + "\n" + data->GetSaveFailure();
            } catch (std::exception const& error) {
                out = std::string("not told as a fault of the save file: ") + error.what();
            }
            data.reset();
            undo();
            return out;
        });
        std::string says = c.says;
        says.replace(says.find('|'), 1, "\"" + docs + "\"");
        says.replace(says.find('|'), 1, "\"" + file + "\"");
        EXPECT_EQ(told, says + "\nsaving to " + file + " failed: " + c.closingReason);
        EXPECT_EQ(SqliteProbe::Query(file, "SELECT value FROM persistent_dictionary WHERE key = 'level';"),
                  SqliteProbe::Rows{{"1"}})
            << "the last save is kept";
    }
    // A disk found full while a file of earlier saves is opened, before this
    // run saved anything, is told alike.
    SqliteProbe::Exec(m_File, kDictionaryV3);
    std::string says = cases[0].says;
    says.replace(says.find('|'), 1, "\"" + m_Docs + "\"");
    says.replace(says.find('|'), 1, "\"" + m_File + "\"");
    App::SaveFileError const full =
        App::SaveFileError::Explain(m_File, SQLite3::SQLite3Exception("database or disk is full", SQLITE_FULL));
    EXPECT_EQ(full.what(), says);
    EXPECT_FALSE(full.IsNothingSaved());
}

// A disk found full as the save file is made (the game's first start, the
// file not there yet or still empty): nothing could be saved, and nothing
// was lost; the message does not claim a loss. A folder's name from outside
// is named as it is (the line it goes into is written out).
TEST_F(SaveFileErrors, AFullDiskAsTheSaveFileIsMadeSaysNothingCouldBeSaved)
{
    std::string const docs = m_Dir.File("home\n\xff");
    std::string const file = docs + "/persistent-data.db";
    fs::create_directories(docs);
    for (bool const made : {false, true}) {
        SCOPED_TRACE(made ? "an empty file" : "no file");
        if (made) {
            std::ofstream(file, std::ios::binary);
        }
        App::SaveFileError const full =
            App::SaveFileError::Explain(file, SQLite3::SQLite3Exception("database or disk is full", SQLITE_FULL));
        EXPECT_EQ(full.what(), "The disk that holds \"" + docs + "\" is full, so the game could not make its save "
                               "file \"" + file + "\": nothing could be saved, so no progress is being kept. "
                               "Free some space, then start the game again.");
        EXPECT_TRUE(full.IsNothingSaved());
        EXPECT_EQ(full.GetFault(), "the disk is full");
    }
}

// The save file removed, or another put in its place, while the game runs:
// the next save, whether a write or the commit of writes made before, is
// refused saying so and what became of the progress, never as a read-only
// database; the store says the progress was not kept, and a file put there
// is left as it was.
TEST_F(SaveFileErrors, ASaveFileRemovedOrReplacedWhileTheGameRunsIsToldSo)
{
    struct Case {
        char const* name;
        bool replaced;
        bool writtenBefore; // the commit meets the change, not the write
    };
    Case const cases[] = {
        {"removed, then written", false, false},
        {"replaced, then written", true, false},
        {"removed after a write", false, true},
        {"replaced after a write", true, true},
    };
    std::string const other = m_Dir.File("other.db");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_File);
        App::PersistentData data(m_Docs);
        data.SetInt("level", 1, App::OnConflict::KeepLocal, false);
        data.Commit();
        if (c.writtenBefore) {
            data.SetInt("level", 2, App::OnConflict::KeepLocal, false);
        }
        SqliteProbe::Exec(other, kDictionaryV3);
        std::string const replacement = Bytes(other);
        if (c.replaced) {
            fs::rename(other, m_File);
        } else {
            fs::remove(m_File);
            fs::remove(other);
        }
        try {
            if (!c.writtenBefore) {
                data.SetInt("level", 2, App::OnConflict::KeepLocal, false);
            }
            data.Commit();
            ADD_FAILURE() << "saved";
        } catch (App::SaveFileError const& error) {
            EXPECT_THAT(error.what(), HasSubstr("The save file \"" + m_File + "\" was removed or replaced while the "
                                                "game ran, so the game could not save its progress: what was played "
                                                "since the last save is lost"));
            EXPECT_THAT(error.what(), testing::Not(HasSubstr("readonly")));
        }
        EXPECT_FALSE(data.LastCommitSucceeded());
        EXPECT_EQ(data.GetSaveFailure(),
                  "saving to " + m_File + " failed: the file was removed or replaced while the game ran");
        if (c.replaced) {
            EXPECT_EQ(Bytes(m_File), replacement) << "the file put there is left as it was";
        } else {
            EXPECT_FALSE(fs::exists(m_File));
        }
    }
}

// SQLite opens a file at a path of at most 504 bytes (its journal's path is 8
// bytes longer, and 512 bytes the most it takes), resolved through symbolic
// links: a documents folder deeper than that leaves for a save file's name
// is named as too long, not as one that cannot be read or written, and
// nothing is made in it. The longest that fits is used.
TEST_F(SaveFileErrors, ADocumentsFolderTooLongForTheSaveFileIsNamedAsSuch)
{
    fs::path const base = fs::canonical(m_Dir.Path());
    auto const folderOf = [&base](std::string const& name, std::size_t bytes) {
        fs::path folder = base / name;
        while (folder.string().size() + 1 < bytes) {
            folder /= std::string(std::min<std::size_t>(bytes - folder.string().size() - 1, 200), 'd');
        }
        fs::create_directories(folder);
        return folder.string();
    };
    std::string const longest = folderOf("fits", 504 - 19);
    EXPECT_EQ(OpeningError(longest), "opened");
    EXPECT_TRUE(fs::exists(longest + "/persistent-data.db"));

    std::string const deep = folderOf("deep", 504 - 18);
    std::string const link = base / "link";
    fs::create_directory_symlink(deep, link);
    for (std::string const& folder : {deep, link}) {
        EXPECT_EQ(OpeningError(folder),
                  "The documents folder \"" + folder + "\" is too long for the save files: its path is 486 bytes, and "
                  "SQLite opens a save file only at a path of at most 504 bytes (\"persistent-data.db\" in it leaves "
                  "the folder at most 485). Start the game with a shorter folder (--documents DIR). Nothing in the "
                  "folder was changed.");
        EXPECT_TRUE(fs::is_empty(deep));
    }
    EXPECT_EQ(App::FolderTooLongForSaveFiles(longest).value_or(""),
              "the documents folder \"" + longest + "\" is too long for the save files: its path is 485 bytes, and "
              "SQLite opens a save file only at a path of at most 504 bytes (\"achievements-data.db\" in it leaves "
              "the folder at most 483)");
    EXPECT_FALSE(App::FolderTooLongForSaveFiles(folderOf("achievements", 504 - 21)));
}
