/*
 * Tests the key-value dictionary in persistent-data.db: upgrades of older files, commits, failed
 * writes and the exchange with the cloud. A setter changes both a mirror in memory, which the
 * getters read, and an open transaction, which reaches the file at Commit; Commit then begins the
 * next transaction. Each row also has a conflict code and a pending flag: TakePending hands out
 * flagged rows and clears the flags, and Merge settles received pairs by the code of the local
 * row. SqliteProbe reads the file from outside the store, so uncommitted writes do not show there.
 */
#include "persistence/PersistentData.h"
#include "persistence/SQLite3Exception.h"
#include "persistence/SaveFileError.h"

#include "SqliteProbe.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using App::OnConflict;
using App::PersistentData;
using SqliteProbe::Rows;

namespace {

// The layout before version 3, without the conflict code and the pending flag; the upgrade has to
// add both to the rows already there.
std::string const kVersion0Table =
    "CREATE TABLE IF NOT EXISTS persistent_dictionary(key\t\tTEXT\t\tPRIMARY KEY,value\t\tTEXT\t\tNOT NULL);";
// onColflict is the column's name in the file itself, so the queries have to spell it exactly like
// this.
std::string const kVersion3Table = "CREATE TABLE persistent_dictionary(key TEXT PRIMARY KEY, value TEXT NOT NULL, "
                                   "onColflict INT DEFAULT 0, pending INT DEFAULT 1);";

class Dictionary : public ::testing::Test {
protected:
    std::unique_ptr<PersistentData> Open() { return std::make_unique<PersistentData>(m_Dir.Path().string()); }

    // Reads what is committed, not the mirror. All values come back as text in key order: key,
    // value, conflict code, pending flag.
    Rows FileRows()
    {
        return SqliteProbe::Query(m_File, "SELECT key, value, onColflict, pending FROM persistent_dictionary "
                                          "ORDER BY key;");
    }

    TestSupport::TempDir m_Dir;
    std::string m_File = m_Dir.File("persistent-data.db");
};

} // namespace

TEST_F(Dictionary, FreshFolderGetsTheCurrentSchemaCommittedAndAnEmptyMirror)
{
    auto data = Open();
    EXPECT_EQ(SqliteProbe::UserVersion(m_File), 3); // visible to others: committed
    EXPECT_TRUE(FileRows().empty());
    // The default comes back because the mirror has no such key.
    EXPECT_EQ(data->GetInt("sound-volume", 7), 7);
    // A comma and a space before each later column is what ALTER TABLE ADD COLUMN leaves in the
    // stored text. The comparison is exact, so a table created in one statement with other spacing
    // would fail here.
    EXPECT_EQ(SqliteProbe::SqliteProgram(m_File, ".schema persistent_dictionary"),
              "CREATE TABLE persistent_dictionary(key\t\tTEXT\t\tPRIMARY KEY,value\t\tTEXT\t\tNOT NULL, "
              "onColflict\t\tINT\t\tDEFAULT 0, pending\t\tINT\t\tDEFAULT 1);\n");
}

TEST_F(Dictionary, OlderFilesMigrateStepByStep)
{
    // Rows of the first releases: statistics under the old level ids, two of
    // which collide with rows already under the new id.
    std::string const oldRows =
        "INSERT INTO persistent_dictionary VALUES "
        "('tobo-stats/4e1691c109638/finished', '1'),"
        "('tobo-stats/1065014185637269516/coin-count', '9'),"
        "('tobo-stats/4e1691c455e67/coin-count', '3'),"
        "('tobo-stats/4e1691c3824b6/jump-count', '12'),"
        "('tobo-stats/4412182657474862604/unlocked', '0'),"
        "('tobo-stats/4e1691c3824b6/unlocked', '1'),"
        "('tobo-stats/0ac2a044756b0a5a207c629fbe075d22-1311641347776-724-20-d0918418-237f-499b-7499-0c46aa7cb3c8"
        "/got-salamander', '1'),"
        "('tobo-stats/123/version-finished', '1'),"
        "('sound-volume', '0.5'),"
        "('input/0/jump', '32');";
    // From version 1 the old level ids are replaced: 4e1691c109638 becomes 6838399004045653085.
    // Where both ids have a row, the one under the old id wins, so coin-count ends as 3 and not 9,
    // and unlocked as 1 and not 0; ten rows become eight. The code follows the end of the key: 1
    // for jump-count, 2 for coin-count and version-finished, 6 for finished, unlocked and
    // got-salamander, 0 for keys outside the statistics. Every row starts out pending.
    Rows const fromVersion1 = {
        {"input/0/jump", "32", "0", "1"},
        {"sound-volume", "0.5", "0", "1"},
        {"tobo-stats/1065014185637269516/coin-count", "3", "2", "1"},
        {"tobo-stats/123/version-finished", "1", "2", "1"},
        {"tobo-stats/3442460187460865148/got-salamander", "1", "6", "1"},
        {"tobo-stats/4412182657474862604/jump-count", "12", "1", "1"},
        {"tobo-stats/4412182657474862604/unlocked", "1", "6", "1"},
        {"tobo-stats/6838399004045653085/finished", "1", "6", "1"},
    };
    // From version 2 the ids are left alone, so all ten rows survive side by side, the old id's
    // coin-count 3 next to the new id's 9. Only the codes and flags are added.
    Rows const fromVersion2 = {
        {"input/0/jump", "32", "0", "1"},
        {"sound-volume", "0.5", "0", "1"},
        {"tobo-stats/0ac2a044756b0a5a207c629fbe075d22-1311641347776-724-20-d0918418-237f-499b-7499-0c46aa7cb3c8"
         "/got-salamander",
         "1", "6", "1"},
        {"tobo-stats/1065014185637269516/coin-count", "9", "2", "1"},
        {"tobo-stats/123/version-finished", "1", "2", "1"},
        {"tobo-stats/4412182657474862604/unlocked", "0", "6", "1"},
        {"tobo-stats/4e1691c109638/finished", "1", "6", "1"},
        {"tobo-stats/4e1691c3824b6/jump-count", "12", "1", "1"},
        {"tobo-stats/4e1691c3824b6/unlocked", "1", "6", "1"},
        {"tobo-stats/4e1691c455e67/coin-count", "3", "2", "1"},
    };
    // The first row has code 0 and flag 0, where an upgrade would give this key 6 and 1, so it
    // shows whether a current file is wrongly upgraded again.
    std::string const currentRows = "INSERT INTO persistent_dictionary VALUES "
                                    "('tobo-stats/4e1691c109638/finished', '1', 0, 0), ('x', 'y', 4, 1);";
    Rows const untouched = {{"tobo-stats/4e1691c109638/finished", "1", "0", "0"}, {"x", "y", "4", "1"}};

    struct Case {
        char const* name;
        std::string setUp;
        Rows expected;
        int version;
        // This key is read through the store before the file is examined: the mirror has to hold
        // the rows as they are after the upgrade, under their new ids.
        char const* mirroredKey;
        int mirroredValue;
    } const cases[] = {
        {"version 0 with a table", kVersion0Table + "INSERT INTO persistent_dictionary VALUES ('a', '5');",
         {{"a", "5", "0", "1"}}, 3, "a", 5},
        {"version 1", kVersion0Table + oldRows + "PRAGMA user_version = 1;", fromVersion1, 3,
         "tobo-stats/4412182657474862604/jump-count", 12},
        {"version 2", kVersion0Table + oldRows + "PRAGMA user_version = 2;", fromVersion2, 3,
         "tobo-stats/4e1691c3824b6/jump-count", 12},
        {"version 3", kVersion3Table + currentRows + "PRAGMA user_version = 3;", untouched, 3,
         "tobo-stats/4e1691c109638/finished", 1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        std::string const file = dir.File("persistent-data.db");
        SqliteProbe::Exec(file, c.setUp);
        {
            PersistentData data(dir.Path().string());
            // The default -1 is none of the expected values, so a key absent from the mirror
            // cannot pass.
            EXPECT_EQ(data.GetInt(c.mirroredKey, -1), c.mirroredValue);
        }
        EXPECT_EQ(SqliteProbe::UserVersion(file), c.version);
        EXPECT_EQ(SqliteProbe::Query(file, "SELECT key, value, onColflict, pending FROM persistent_dictionary "
                                           "ORDER BY key;"),
                  c.expected);
        // The integrity check also covers the primary key's index, which has to agree with the
        // rewritten keys. For version 1 the whole output is "ok" and then 8.
        EXPECT_EQ(SqliteProbe::SqliteProgram(file, "PRAGMA integrity_check; SELECT count(*) FROM persistent_dictionary;"),
                  "ok\n" + std::to_string(c.expected.size()) + "\n");
    }
}

TEST_F(Dictionary, EveryOldLevelIdInTheKeysGivesWayToItsNewId)
{
    // Some new ids, such as 17830145214697761354, are above 9223372036854775807, the largest
    // signed 64-bit integer, so they must not pass through a signed type on the way.
    struct IdChange {
        char const* oldId;
        char const* newId;
    } const changes[] = {
        {"4e1691c109638", "6838399004045653085"},
        {"4e1691c455e67", "1065014185637269516"},
        {"4e1691c246491", "5100914154076244783"},
        {"4e1691c1edbc2", "1897451970646878057"},
        {"4e1691c292558", "1066389851804853660"},
        {"4e1691c2e0915", "11666231891817675739"},
        {"4e1691c3360fb", "13151310487044325505"},
        {"4e1691c3824b6", "4412182657474862604"},
        {"4e2e711229c024e2e711229c5d", "15974012089803411243"},
        {"0ac2a044756b0a5a207c629fbe075d22-1311641347776-724-20-d0918418-237f-499b-7499-0c46aa7cb3c8",
         "3442460187460865148"},
        {"a7c5805ca957668f75633ec30e4cb8d9-1310967448376-702-0-f8704b59-83a6-8997-a932-d31f67284680",
         "3682577195148464396"},
        {"0ac2a044756b0a5a207c629fbe075d22-1310964945546-792-19-e054b4e7-a14a-2d66-59d2-10bef099c832",
         "17830145214697761354"},
        {"a7c5805ca957668f75633ec30e4cb8d9-1311563268953-44-93-ecd3d8e6-dbed-fe8f-54b6-ae3f17a012eb",
         "13052395652604067555"},
        {"a7c5805ca957668f75633ec30e4cb8d9-1311055199294-83-0-204aea69-4747-b05a-1d1f-c53211ef3a44",
         "5687107557475985288"},
        {"4e2e7112457ab4e2e7112457ff", "10756198405680061017"},
        {"4e2e711260c454e2e711260c99", "8315980062923458623"},
        {"4e2e71127c45c4e2e71127c4b1", "11491836511846746094"},
    };
    std::string setUp = kVersion0Table;
    Rows expected;
    for (auto const& change : changes) {
        setUp += "INSERT INTO persistent_dictionary VALUES ('tobo-stats/" + std::string(change.oldId) +
                 "/coin-count', '1');";
        // One column per row, as the query below selects the key alone.
        expected.push_back({"tobo-stats/" + std::string(change.newId) + "/coin-count"});
    }
    // Version 1 is what makes the renaming run; a file marked 2 keeps its old ids.
    SqliteProbe::Exec(m_File, setUp + "PRAGMA user_version = 1;");
    // The store is dropped at once and Commit is never called, so the upgrade has to commit by
    // itself.
    Open();
    // The table above is not in key order. Sorting strings by their bytes gives the same order as
    // SQLite's default text comparison.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SqliteProbe::Query(m_File, "SELECT key FROM persistent_dictionary ORDER BY key;"), expected);
}

TEST_F(Dictionary, SettersStoreTheTextFormsAndGettersFallBackOnWhatDoesNotRead)
{
    auto data = Open();
    // The last two arguments are the conflict policy and the pending flag, which end up in the
    // row's last two columns.
    data->SetBool("flag", true, OnConflict::BoolOr, true);
    data->SetInt("count", -7, OnConflict::MaxInt, true);
    data->SetFloat("volume", 0.5f, OnConflict::KeepLocal, false);
    data->SetString("name", "abc", OnConflict::KeepLocal, true);
    // The mirror shows writes at once; the file only after the commit.
    EXPECT_TRUE(data->GetBool("flag", false));
    EXPECT_EQ(data->GetInt("count", 0), -7);
    // 0.5 has an exact binary form, so comparing floats for equality holds even after the trip
    // through text.
    EXPECT_EQ(data->GetFloat("volume", 1.0f), 0.5f);
    EXPECT_TRUE(FileRows().empty());
    data->Commit();
    // The codes are 2 for MaxInt, 6 for BoolOr and 0 for KeepLocal. Only volume was set with a
    // false flag, so it alone ends in 0.
    EXPECT_EQ(FileRows(), (Rows{{"count", "-7", "2", "1"},
                                {"flag", "1", "6", "1"},
                                {"name", "abc", "0", "1"},
                                {"volume", "0.5", "0", "0"}}));

    // "abc" is there but reads neither as an int nor as a float, so the caller's default comes
    // back as if the key were missing.
    EXPECT_EQ(data->GetInt("name", 7), 7);
    EXPECT_EQ(data->GetFloat("name", 2.5f), 2.5f);
    EXPECT_EQ(data->GetInt("missing", 7), 7);

    // A text reads as a bool when it is one optional sign and digits that amount to 0 or 1: "+000"
    // is false and "0001" true. A second sign, a space or any other figure makes it unreadable.
    struct BoolText {
        char const* text;
        int read; // -1: not read, the default comes back
    } const bools[] = {{"1", 1},    {"0", 0},     {"+1", 1},    {"0001", 1}, {"-0", 0},   {"+000", 0},
                       {"", -1},    {"true", -1}, {"2", -1},    {"-1", -1},  {"10", -1},  {"+", -1},
                       {"1 ", -1},  {" 1", -1},   {"+-0", -1}};
    for (auto const& b : bools) {
        data->SetString("b", b.text, OnConflict::KeepLocal, true);
        // Each text is read with both defaults, because one call could not tell a value from a
        // default that happens to equal it: "2" has to give true and then false, "0" false both
        // times.
        bool const expectTrue = b.read == -1 ? true : b.read == 1;
        bool const expectFalse = b.read == -1 ? false : b.read == 1;
        EXPECT_EQ(data->GetBool("b", true), expectTrue) << '"' << b.text << '"';
        EXPECT_EQ(data->GetBool("b", false), expectFalse) << '"' << b.text << '"';
    }
}

TEST_F(Dictionary, OnlyCommittedWritesSurviveTheObject)
{
    {
        auto data = Open();
        data->SetInt("kept", 1, OnConflict::KeepLocal, true);
        data->SetInt("cleared", 2, OnConflict::KeepLocal, true);
        data->Commit();
        // Overwrites a committed value without a commit, so the next object has to find 1 again
        // and not 5.
        data->SetInt("kept", 5, OnConflict::KeepLocal, true);
        data->SetInt("lost", 3, OnConflict::KeepLocal, true);
    }
    {
        auto data = Open();
        EXPECT_EQ(data->GetInt("kept", 0), 1);
        EXPECT_EQ(data->GetInt("lost", 0), 0);
        data->Clear();
        EXPECT_EQ(data->GetInt("kept", 0), 0); // the mirror empties at once
    }
    // The second object went away with its Clear uncommitted, so both rows are back; the same
    // Clear followed by Commit then empties the file for good.
    auto data = Open(); // the clear was never committed
    EXPECT_EQ(data->GetInt("kept", 0), 1);
    EXPECT_EQ(data->GetInt("cleared", 0), 2);
    data->Clear();
    data->Commit();
    EXPECT_TRUE(FileRows().empty());
}

TEST_F(Dictionary, ProcessKilledBeforeItsCommitLosesOnlyTheUncommittedWrites)
{
    // The child sends one byte through this pipe when its uncommitted writes are done, so that the
    // kill comes while the transaction is open.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    // The child must never return from this block, or it would go on as a second test runner. The
    // catch-all keeps exceptions in, and _exit ends the process without running the parent's
    // cleanup, such as removing the shared folder.
    if (child == 0) {
        close(ready[0]);
        try {
            PersistentData data(m_Dir.Path().string());
            data.SetInt("committed", 1, OnConflict::MaxInt, true);
            data.SetString("text", "kept", OnConflict::KeepLocal, true);
            data.Commit();
            // Changes a committed row inside the open transaction, so the checks below also cover
            // an overwrite being undone and not only added rows.
            data.SetInt("committed", 2, OnConflict::MaxInt, true);
            // Enough uncommitted data that SQLite spills pages into the file.
            std::string const filler(400, 'x');
            // 20000 values of 400 characters are 8000000 bytes, well above the 4 MiB the parent
            // asks for below.
            for (int i = 0; i < 20000; ++i) {
                data.SetString("uncommitted/" + std::to_string(i), filler, OnConflict::KeepLocal, true);
            }
            char const signal = 1;
            if (write(ready[1], &signal, 1) == 1) {
                for (;;) {
                    pause(); // killed here, with the transaction open
                }
            }
        } catch (...) {
        }
        _exit(1);
    }
    // The parent has to close its own write end: while one stays open, read would wait forever for
    // a child that died early, instead of returning 0.
    close(ready[1]);
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1) << "the child failed before its writes";
    close(ready[0]);
    // SIGKILL cannot be caught, so no destructor and no rollback runs in the child.
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, and with it its locks on the file.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // 4u << 20 is 4194304 bytes. If nothing uncommitted had reached the file, there would be
    // nothing to undo and the checks below would prove nothing.
    ASSERT_GT(std::filesystem::file_size(m_File), 4u << 20) << "no uncommitted page reached the file";

    // This is the first access after the kill, so here SQLite finds the unfinished transaction and
    // undoes it before the rows are read.
    EXPECT_EQ(SqliteProbe::SqliteProgram(m_File, "PRAGMA integrity_check; SELECT key, value FROM persistent_dictionary "
                                                 "ORDER BY key;"),
              "ok\ncommitted|1\ntext|kept\n");
    auto data = Open();
    EXPECT_EQ(data->GetInt("committed", 0), 1);
    EXPECT_EQ(data->GetInt("uncommitted/0", -1), -1);
}

// A write SQLite refused (the file may not grow: a full disk) is undone, and
// no later commit brings it back: the store says so from then on, naming the
// file, and so does the error the write threw, which tells the player what
// became of the progress and what to do.
TEST_F(Dictionary, AWriteThatFailedOnAFullDiskIsReportedAsALostSaveEvenAfterLaterCommits)
{
    std::unique_ptr<PersistentData> data;
    // The test needs the store's own connection, because max_page_count applies to the connection
    // that sets it.
    sqlite3* const connection = SqliteProbe::ConnectionOpenedBy([&] { data = Open(); });
    ASSERT_NE(connection, nullptr);
    data->SetInt("before", 1, OnConflict::KeepLocal, false);
    data->Commit();
    EXPECT_TRUE(data->LastCommitSucceeded());
    EXPECT_EQ(data->GetSaveFailure(), "");

    // The file keeps the pages it has (the limit cannot go below them).
    ASSERT_EQ(sqlite3_exec(connection, "PRAGMA max_page_count = 1;", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        // 65536 characters cannot fit in the few pages of this small database, so SQLite answers
        // SQLITE_FULL, the same code as for a full disk.
        data->SetString("lost", std::string(64 * 1024, 'x'), OnConflict::KeepLocal, false);
        FAIL() << "a write past the file's last page succeeded";
    } catch (App::SaveFileError const& error) {
        EXPECT_EQ(error.GetErrorCode(), SQLITE_FULL);
        EXPECT_EQ(error.GetPath(), m_File);
        EXPECT_THAT(error.what(), testing::HasSubstr("is full, so the game could not save its progress in \"" +
                                                     m_File + "\": what was saved before is kept in the file"));
    }
    // The last Commit went well, yet the answer is already false: a refused write counts as a
    // failed save without waiting for the next commit.
    EXPECT_FALSE(data->LastCommitSucceeded());

    data->SetInt("after", 2, OnConflict::KeepLocal, false); // fits in the pages there are
    data->Commit();
    EXPECT_FALSE(data->LastCommitSucceeded()) << "the lost write is not on disk";
    // The message outlasts the commit of "after", which itself went through, as the two rows in
    // the file show.
    EXPECT_EQ(data->GetSaveFailure(), "saving to " + m_File + " failed: the disk is full");
    EXPECT_EQ(SqliteProbe::Query(m_File, "SELECT key FROM persistent_dictionary ORDER BY key;"),
              (Rows{{"after"}, {"before"}}));
}

TEST_F(Dictionary, WritesAfterACommitWhoseNewBeginFailedWaitForTheNextCommit)
{
    // Static, so the lambdas below can use it without a capture.
    static char const* const kKey = "tobo-stats/1/coin-count"; // a key the cloud may bring
    struct Case {
        char const* name;
        std::function<void(PersistentData&)> write;
    } const cases[] = {
        {"set", [](PersistentData& data) { data.SetInt(kKey, 2, OnConflict::MaxInt, true); }},
        {"merge", [](PersistentData& data) { data.Merge({{kKey, "9"}}); }},
        {"clear", [](PersistentData& data) { data.Clear(); }},
        {"take pending", [](PersistentData& data) {
             PersistentData::Pairs pairs;
             data.TakePending(pairs);
         }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        std::string const file = dir.File("persistent-data.db");
        {
            std::unique_ptr<PersistentData> data;
            sqlite3* const connection = SqliteProbe::ConnectionOpenedBy(
                [&] { data = std::make_unique<PersistentData>(dir.Path().string()); });
            ASSERT_NE(connection, nullptr);
            data->SetInt(kKey, 1, OnConflict::MaxInt, true);
            // Commit both ends one transaction and begins the next. Refusing the begin leaves the
            // first part done and the store with no open transaction.
            SqliteProbe::DenyBegin(connection, true);
            EXPECT_THROW(data->Commit(), SQLite3::SQLite3Exception); // committed, then no new begin
            SqliteProbe::DenyBegin(connection, false);
            // The write has to open a transaction of its own first. Without one, SQLite would
            // commit each statement by itself and the change would be on disk although Commit was
            // not called again.
            c.write(*data);
        } // gone without another commit
        // The row as first committed. A write that slipped through would show: set gives value 2,
        // merge gives 9, clear leaves no row and take pending turns the flag to 0.
        EXPECT_EQ(SqliteProbe::Query(file, "SELECT key, value, onColflict, pending FROM persistent_dictionary;"),
                  (Rows{{kKey, "1", "2", "1"}}));
    }
}

TEST_F(Dictionary, TakePendingHandsOutPendingKeysWithAPolicyAndClearsEveryFlag)
{
    auto data = Open();
    data->SetInt("a", 1, OnConflict::MaxInt, true);
    data->SetInt("b", 2, OnConflict::KeepLocal, true); // never pushed
    data->SetInt("c", 3, OnConflict::MinInt, false);
    // Code -1 is what a row taken from the cloud carries. It does not stop the push: only b, with
    // KeepLocal, is held back among the flagged rows.
    data->SetInt("d", 4, static_cast<OnConflict>(-1), true);

    PersistentData::Pairs pairs{{"earlier", "kept"}};
    data->TakePending(pairs);
    // Sorting starts after the first entry, which was there before the call and has to stay in
    // front.
    std::sort(pairs.begin() + 1, pairs.end());
    EXPECT_EQ(pairs, (PersistentData::Pairs{{"earlier", "kept"}, {"a", "1"}, {"d", "4"}}));

    PersistentData::Pairs again;
    data->TakePending(again);
    EXPECT_TRUE(again.empty());
    data->Commit();
    // b was not handed out, but its flag has to be cleared with the others.
    EXPECT_EQ(SqliteProbe::Query(m_File, "SELECT count(*) FROM persistent_dictionary WHERE pending <> 0;"),
              Rows{{"0"}});
}

TEST_F(Dictionary, MergeDecidesEachPairByTheLocalPolicyAndSkipsUnreadableTexts)
{
    // A winner from the cloud is stored with flag 0, and a local winner gets flag 1 so that it is
    // pushed back. On a tie, such as local "007" against "7" under max-int, the received text is
    // stored and nothing is pushed.
    struct Case {
        char const* suffix; // of a statistics key: what the cloud brings
        int policy;         // local policy; kNoRow: the key has no local row
        char const* local;
        char const* received;
        char const* stored;  // value after the merge
        char const* pending; // "0" unless a local winner must go back to the cloud
    };
    // Has to differ from all the codes in the table, which run from -1 to 9.
    int const kNoRow = -100;
    Case const cases[] = {
        {"coin-count", 2, "5", "7", "7", "0"},             // max-int higher received
        {"jump-count", 1, "5", "7", "5", "1"},             // min-int lower local
        {"coin-count", 2, "70", "7", "70", "1"},           // max-int higher local
        {"coin-count", 2, "007", "7", "7", "0"},           // max-int tie
        {"coin-count", 3, "1.5", "2", "1.5", "1"},         // min-float lower local
        {"coin-count", 4, "1.5", "2", "2", "0"},           // max-float higher received
        {"coin-count", 3, "1.0", "1", "1", "0"},           // min-float tie
        {"finished", 5, "1", "0", "0", "0"},               // and false received
        {"finished", 5, "0", "1", "0", "1"},               // and false local
        {"finished", 6, "1", "0", "1", "1"},               // or true local
        {"got-salamander", 6, "0", "1", "1", "0"},         // or true received
        {"unlocked", 6, "+1", "1", "1", "0"},              // or tie
        {"coin-count", 0, "3", "4", "3", "1"},             // keep local
        {"coin-count", -1, "3", "4", "4", "0"},            // none
        {"version-finished", 9, "3", "4", "4", "0"},       // unknown code
        {"jump-count", 1, "5", "5", "5", "0"},             // equal texts
        {"coin-count", 2, "abc", "7", "abc", "0"},         // local not an int
        {"coin-count", kNoRow, "", "12", "12", "0"},       // no local row
        {"coin-count", kNoRow, "", "", nullptr, nullptr},  // no local row, empty received
    };
    auto data = Open();
    PersistentData::Pairs received;
    Rows expected;
    int level = 0;
    for (auto const& c : cases) {
        // Each case gets a level number of its own, so the cases share one merge without touching
        // each other's rows, and the number in a printed line gives the case's place in the table.
        std::string const key = "tobo-stats/" + std::to_string(++level) + "/" + c.suffix;
        if (c.policy != kNoRow) {
            // Stored with flag 0, so a 1 after the merge can only come from the merge.
            data->SetString(key, c.local, static_cast<OnConflict>(c.policy), false);
        }
        received.emplace_back(key, c.received);
        if (c.stored != nullptr) {
            // A key without a local row is added with code -1.
            int const storedPolicy = c.policy == kNoRow ? -1 : c.policy;
            expected.push_back({key, c.stored, std::to_string(storedPolicy), c.pending});
        }
    }
    // Key order is text order, in which tobo-stats/10 comes before tobo-stats/2.
    std::sort(expected.begin(), expected.end());

    testing::internal::CaptureStdout();
    data->Merge(received);
    std::string const output = testing::internal::GetCapturedStdout();
    // Just these pairs are reported: an unreadable local value keeps its row unchanged, and an
    // empty text for a key without a row adds none.
    EXPECT_EQ(output, "Cloud value for \"tobo-stats/17/coin-count\" skipped: \"abc\" does not read as int.\n"
                      "Cloud value for \"tobo-stats/19/coin-count\" skipped: \"\" is not a count from 0 to 1000000.\n");
    EXPECT_EQ(data->GetInt("tobo-stats/2/jump-count", 0), 5);
    EXPECT_EQ(data->GetInt("tobo-stats/1/coin-count", 0), 7);
    data->Commit();
    EXPECT_EQ(FileRows(), expected);

    // A later local write with a policy replaces the cloud's -1.
    data->SetInt("tobo-stats/18/coin-count", 13, OnConflict::MaxInt, true);
    PersistentData::Pairs pending;
    data->TakePending(pending);
    std::sort(pending.begin(), pending.end());
    // tobo-stats/13/coin-count is flagged as a local winner too, but its code is 0 and so it is
    // not handed out.
    EXPECT_EQ(pending, (PersistentData::Pairs{{"tobo-stats/10/finished", "1"},
                                              {"tobo-stats/18/coin-count", "13"},
                                              {"tobo-stats/2/jump-count", "5"},
                                              {"tobo-stats/3/coin-count", "70"},
                                              {"tobo-stats/5/coin-count", "1.5"},
                                              {"tobo-stats/9/finished", "0"}}));
}

// The cloud folder is outside input: it may bring only what the game pushes.
TEST_F(Dictionary, MergeTakesOnlyTheLevelStatisticsTheGamePushesWithValuesOfTheirKind)
{
    auto data = Open();
    data->SetInt("last-world", 1, OnConflict::KeepLocal, true);
    data->Commit();
    // 1 << 20 is 1048576 characters, the size the shortened message has to name further down.
    std::string const huge(1 << 20, '1');
    PersistentData::Pairs const received = {
        {"turbo-mode", "1"},
        {"last-world", "99999"},
        {"sound-volume", "nan"},
        {"control-scheme", "-2147483648"},
        {"input/0/jump", "32"},
        {"tobo-stats/5/coin-count", "1000001"},
        {"tobo-stats/5/jump-count", "-3"},
        {"tobo-stats/5/version-finished", "12abc"},
        {"tobo-stats/5/finished", "2"},
        {"tobo-stats/5/unlocked", huge},
        {"tobo-stats/x5/finished", "1"},
        {"tobo-stats/5/finished/more", "1"},
        {"\x1b[2Jtobo-stats/5/finished", "1"},
        {"tobo-stats/77/coin-count", "3"}, // not one of the game's levels
        {"tobo-stats/5/coin-count", "12"},
        {"tobo-stats/5/got-salamander", "1"},
    };
    testing::internal::CaptureStdout();
    // The second argument decides which level ids exist. Here it accepts level 5 alone, which is
    // why level 77 is refused although its key is well formed.
    data->Merge(received, [](std::uint64_t level) { return level == 5; });
    std::string const output = testing::internal::GetCapturedStdout();
    data->Commit();
    // Two of the sixteen pairs get through. The refused 1000001 for level 5's coin-count does not
    // keep the later 12 for the same key from being taken, and last-world keeps its local 1.
    EXPECT_EQ(FileRows(), (Rows{{"last-world", "1", "0", "1"},
                                {"tobo-stats/5/coin-count", "12", "-1", "0"},
                                {"tobo-stats/5/got-salamander", "1", "-1", "0"}}));

    std::istringstream lines(output);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_LT(line.size(), 200u) << "a skipped value is shown shortened: " << line.substr(0, 200);
        // Nothing outside printable ASCII may be printed, so a received escape byte has to appear
        // as the four characters \x1b and cannot steer the terminal.
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c < 0x7f; })) << line;
    }
    // Sixteen pairs less the two taken: one line for each refusal.
    EXPECT_EQ(count, 14);
    EXPECT_NE(output.find("Cloud value for \"turbo-mode\" skipped: the game shares no such key (only the levels' "
                          "statistics travel).\n"),
              std::string::npos);
    EXPECT_NE(output.find("Cloud value for \"tobo-stats/5/jump-count\" skipped: \"-3\" is not a count from 0 to "
                          "1000000.\n"),
              std::string::npos);
    EXPECT_NE(output.find("Cloud value for \"tobo-stats/5/unlocked\" skipped: \"" + std::string(40, '1') +
                          "... (1048576 bytes)\" is not a bool (0 or 1).\n"),
              std::string::npos);
    EXPECT_NE(output.find("Cloud value for \"\\x1b[2Jtobo-stats/5/finished\" skipped"), std::string::npos);
    EXPECT_NE(output.find("Cloud value for \"tobo-stats/77/coin-count\" skipped: level 77 is not one of this "
                          "game's.\n"),
              std::string::npos);
}

// Values are taken only as the game itself writes them: all it pushes comes
// back, and any other spelling, even of the same figure, is refused.
TEST_F(Dictionary, MergeTakesEachValueOnlyInTheSpellingTheGameWrites)
{
    PersistentData::Pairs pushed;
    {
        // A second store in a folder of its own plays the sending game. Both are gone after this
        // block; only the pairs are kept.
        TestSupport::TempDir otherGame;
        PersistentData other(otherGame.Path().string());
        other.SetBool("tobo-stats/1/finished", true, OnConflict::BoolOr, true);
        other.SetBool("tobo-stats/2/unlocked", false, OnConflict::BoolOr, true);
        other.SetBool("tobo-stats/3/got-salamander", true, OnConflict::BoolOr, true);
        // 0 here and 1000000 on the next line are the two ends of the accepted range, so both have
        // to come through.
        other.SetInt("tobo-stats/4/coin-count", 0, OnConflict::MaxInt, true);
        other.SetInt("tobo-stats/5/coin-count", 1000000, OnConflict::MaxInt, true);
        other.SetInt("tobo-stats/6/jump-count", 999, OnConflict::MinInt, true);
        other.SetInt("tobo-stats/7/version-finished", 10, OnConflict::MaxInt, true);
        other.TakePending(pushed);
    }
    ASSERT_EQ(pushed.size(), 7u);
    auto data = Open();
    testing::internal::CaptureStdout();
    data->Merge(pushed);
    // No output means that no pair was refused.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    data->Commit();
    for (auto const& [key, value] : pushed) {
        EXPECT_EQ(SqliteProbe::Query(m_File, "SELECT value FROM persistent_dictionary WHERE key = '" + key + "';"),
                  Rows{{value}})
            << key;
    }

    // Level 8 has no row yet: a refused spelling must leave none.
    std::string const notBool = "is not a bool (0 or 1)";
    std::string const notCount = "is not a count from 0 to 1000000";
    struct Refused {
        char const* suffix;
        // A reference, so notBool and notCount have to outlive the table.
        std::string const& why;
        std::vector<std::string> spellings;
    };
    // Merge is stricter than the getters: GetBool reads "+1" and "0001" as true, yet both are
    // refused here.
    Refused const refused[] = {
        {"finished", notBool, {"+1", "0001", "-0", "-1", "00000000000000001", "01", "+0", " 1", "1\n", "true"}},
        {"got-salamander", notBool, {"00", "1.0", ""}},
        // Past seven digits a figure is refused by its length before it is read, as
        // no int holds some of them.
        {"coin-count", notCount,
         {"0001", "+1", "-0", "00", "-1", "1000001", "00000000000000001", "99999999999", "18446744073709551616"}},
        {"jump-count", notCount, {"007", "1e3", "0x10"}},
        {"version-finished", notCount, {"1 ", "+0"}},
    };
    for (Refused const& r : refused) {
        std::string const key = std::string("tobo-stats/8/") + r.suffix;
        for (std::string const& spelling : r.spellings) {
            SCOPED_TRACE(key + " = " + spelling);
            testing::internal::CaptureStdout();
            EXPECT_NO_THROW(data->Merge({{key, spelling}}));
            std::string const output = testing::internal::GetCapturedStdout();
            // Finding the text at position 0 means the line starts with it. Only the start and the
            // end are compared, since the value between them may be shown in a changed form.
            EXPECT_EQ(output.rfind("Cloud value for \"" + key + "\" skipped: \"", 0), 0u) << output;
            EXPECT_TRUE(output.ends_with("\" " + r.why + ".\n")) << output;
            // One line even for the spelling "1\n", whose line break must not be printed as it is.
            EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        }
    }
    data->Commit();
    EXPECT_EQ(SqliteProbe::Query(m_File, "SELECT count(*) FROM persistent_dictionary WHERE key LIKE "
                                         "'tobo-stats/8/%';"),
              Rows{{"0"}});
}

TEST_F(Dictionary, FailedWriteLeavesTheMirrorAndLaterWritesWork)
{
    // The CHECK lets SQLite refuse a chosen value: "1" has one character and passes, "123456" has
    // six and fails. Version 3 makes the store take the table as it stands.
    SqliteProbe::Exec(m_File, "CREATE TABLE persistent_dictionary(key TEXT PRIMARY KEY, "
                              "value TEXT NOT NULL CHECK (length(value) < 5), onColflict INT DEFAULT 0, "
                              "pending INT DEFAULT 1); PRAGMA user_version = 3;");
    auto data = Open();
    data->SetInt("k", 1, OnConflict::KeepLocal, true);
    EXPECT_THROW(data->SetInt("k", 123456, OnConflict::KeepLocal, true), SQLite3::SQLite3Exception);
    // Still 1, so the mirror may change only once the database has accepted the write.
    EXPECT_EQ(data->GetInt("k", 0), 1);
    // The refused statement must not end the transaction or block it: this write and the commit
    // after it have to work as usual.
    data->SetInt("k", 2, OnConflict::KeepLocal, true);
    data->Commit();
    EXPECT_EQ(FileRows(), (Rows{{"k", "2", "0", "1"}}));
}
