/*
 * Runs the SQLite wrapper against a real database file, so locking, rollback and error codes come
 * from SQLite itself. The earlier tests prepare a statement, bind, execute and read rows through a
 * callback, then check that it can be reused, how long its connection lives and which column
 * values it refuses. The later ones drive a transaction that begins on construction, begins again
 * after a commit and discards uncommitted work on destruction. What reached the file is judged
 * through SqliteProbe or a second connection, since the writing connection would see its own
 * uncommitted changes.
 */
#include "persistence/Db.h"
#include "persistence/SQLite3Exception.h"
#include "persistence/Statement.h"
#include "persistence/Transaction.h"

#include "SqliteProbe.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

using SQLite3::Db;
using SQLite3::SQLite3Exception;
using SQLite3::Statement;
using SQLite3::Transaction;

namespace {

using StatementPtr = std::shared_ptr<Statement>;

class SQLite3Wrapper : public ::testing::Test {
protected:
    // Returns a shared pointer because Prepare throws std::bad_weak_ptr on a connection that no
    // shared pointer owns. A call opens a new connection to the same file, which lets a test set a
    // reader against a writer.
    std::shared_ptr<Db> OpenDb()
    {
        return std::make_shared<Db>(m_Path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    }

    // Runs the statement with whatever is bound at the time and collects column 0 in row order.
    // Bindings are left alone, so the caller clears them before binding again.
    std::vector<int> ReadInts(StatementPtr const& statement)
    {
        std::vector<int> values;
        statement->Execute([&values](StatementPtr const& row) { values.push_back(row->ColumnInt(0)); });
        return values;
    }

    // Must stay declared before m_Path, whose initializer calls File on it; members are
    // initialized in declaration order.
    TestSupport::TempDir m_Dir;
    std::string m_Path = m_Dir.File("test.db");
};

} // namespace

TEST_F(SQLite3Wrapper, StatementRunsAgainAfterRowsWereDiscardedOrAFailure)
{
    auto db = OpenDb();
    db->Execute("CREATE TABLE t(a INT UNIQUE NOT NULL); INSERT INTO t VALUES (1), (2), (3);");

    auto select = db->Prepare("SELECT a FROM t WHERE a >= ?;");
    select->BindInt(1, 1);
    EXPECT_EQ(select->Execute(), SQLITE_OK); // rows discarded
    select->ClearBindings();
    select->BindInt(1, 2);
    EXPECT_EQ(ReadInts(select), (std::vector<int>{2, 3}));

    auto insert = db->Prepare("INSERT INTO t VALUES (?);");
    insert->BindInt(1, 1);
    try {
        insert->Execute();
        // FAIL returns from the test body, so a duplicate that was accepted also skips the steps
        // below.
        FAIL() << "a duplicate went in";
    } catch (SQLite3Exception const& error) {
        EXPECT_EQ(error.GetErrorCode(), SQLITE_CONSTRAINT);
        EXPECT_NE(std::string(error.what()).find("UNIQUE"), std::string::npos) << error.what();
    }
    insert->ClearBindings();
    insert->BindInt(1, 4);
    insert->Execute();

    // A callback that throws mid-run leaves the statement usable too.
    select->BindInt(1, 1);
    // The exception leaves on the first of four matching rows. If the statement were not reset
    // then, the next bind would fail, because SQLite refuses to bind on a statement that is
    // mid-run.
    EXPECT_THROW(select->Execute([](StatementPtr const&) { throw std::runtime_error("stop"); }), std::runtime_error);
    select->ClearBindings();
    select->BindInt(1, 4);
    EXPECT_EQ(ReadInts(select), (std::vector<int>{4}));
}

TEST_F(SQLite3Wrapper, TextsWithoutAStatementDoNotPrepare)
{
    auto db = OpenDb();
    // SQLite reports success with a null statement for such texts, so the exception has to come
    // from the wrapper's own check. The misspelled SELECT further down is an error from SQLite
    // itself.
    for (std::string const sql : {"", "   ", "-- only a comment", "/* nothing */"}) {
        EXPECT_THROW(db->Prepare(sql), SQLite3Exception) << '"' << sql << '"';
    }
    EXPECT_THROW(db->Prepare("SELEC 1;"), SQLite3Exception);
}

TEST_F(SQLite3Wrapper, ConnectionNotOwnedBySharedPointerCannotPrepare)
{
    Db onStack(m_Path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    EXPECT_THROW(onStack.Prepare("SELECT 1;"), std::bad_weak_ptr);
    onStack.Execute("CREATE TABLE t(a);"); // plain execution needs no statement object
}

TEST_F(SQLite3Wrapper, StatementKeepsItsConnectionAlive)
{
    auto db = OpenDb();
    db->Execute("CREATE TABLE t(a INT); INSERT INTO t VALUES (7);");
    auto select = db->Prepare("SELECT a FROM t;");
    // A weak pointer observes the connection without owning it, so after db.reset() the statement
    // is what keeps it alive.
    std::weak_ptr<Db> watch = db;
    db.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(ReadInts(select), (std::vector<int>{7}));
    select.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(SQLite3Wrapper, ColumnReadersRejectWhatTheSchemaDoesNotPromise)
{
    auto db = OpenDb();
    // The column has no declared type, so values keep the storage class they were inserted with.
    // Rowids run from 1 to 7 in the order listed; 5000000000 at rowid 5 exceeds the 32-bit maximum
    // of 2147483647.
    db->Execute("CREATE TABLE t(v);"
                "INSERT INTO t VALUES (NULL), (x'00ff'), ('abc'), (1.5), (5000000000), (42), ('txt');");
    auto select = db->Prepare("SELECT v FROM t WHERE rowid = ?;");
    // When a read throws, ClearBindings is skipped and the next call binds over the old value.
    // That works only if the failed Execute left the statement reset.
    auto readAs = [&select](int rowid, bool asInt) {
        std::string text;
        select->BindInt(1, rowid);
        select->Execute([&](StatementPtr const& row) {
            text = asInt ? std::to_string(row->ColumnInt(0)) : row->ColumnText(0);
        });
        select->ClearBindings();
        return text;
    };
    // The integer 42 may be read as text, giving "42", while NULL and the blob are refused in both
    // forms. The text, the fraction and the oversized integer are refused as int.
    struct Case {
        int rowid;
        bool asInt;
        char const* expected; // nullptr: SQLite3Exception
    } const cases[] = {
        {1, true, nullptr}, {1, false, nullptr}, {2, true, nullptr}, {2, false, nullptr},
        {3, true, nullptr}, {4, true, nullptr},  {5, true, nullptr}, {6, true, "42"},
        {6, false, "42"},   {7, false, "txt"},
    };
    for (auto const& c : cases) {
        if (c.expected == nullptr) {
            try {
                readAs(c.rowid, c.asInt);
                ADD_FAILURE() << "row " << c.rowid << " was read";
            } catch (SQLite3Exception const& error) {
                EXPECT_EQ(error.GetErrorCode(), SQLITE_MISMATCH);
                EXPECT_NE(std::string(error.what()).find("Column \"v\""), std::string::npos) << error.what();
            }
        } else {
            EXPECT_EQ(readAs(c.rowid, c.asInt), c.expected) << "row " << c.rowid;
        }
    }
}

TEST_F(SQLite3Wrapper, OpeningWhereNoFileCanBeGivesSQLiteError)
{
    try {
        // The create flag makes a missing file but not a missing folder, so the constructor itself
        // throws.
        Transaction transaction(m_Dir.File("missing-folder/test.db"));
        FAIL() << "opened";
    } catch (SQLite3Exception const& error) {
        EXPECT_EQ(error.GetErrorCode(), SQLITE_CANTOPEN);
        EXPECT_STREQ(error.what(), "unable to open database file");
    }
}

TEST_F(SQLite3Wrapper, WritesBecomeVisibleToOthersOnlyOnCommit)
{
    Transaction transaction(m_Path);
    transaction.GetDb()->Execute("CREATE TABLE t(a INT);");
    transaction.Commit();
    // Commit has already begun the next transaction, so this insert stays pending until the commit
    // after the probe.
    transaction.GetDb()->Execute("INSERT INTO t VALUES (1);");
    EXPECT_TRUE(SqliteProbe::Query(m_Path, "SELECT a FROM t;").empty());
    transaction.Commit();
    transaction.Commit(); // an empty transaction commits too
    EXPECT_EQ(SqliteProbe::Query(m_Path, "SELECT a FROM t;"), SqliteProbe::Rows{{"1"}});
    EXPECT_TRUE(transaction.IsOpen());
}

TEST_F(SQLite3Wrapper, DestructionWithoutCommitDiscardsEverySinceTheLast)
{
    {
        Transaction transaction(m_Path);
        transaction.GetDb()->Execute("CREATE TABLE kept(a INT);");
        transaction.Commit();
        transaction.GetDb()->Execute("CREATE TABLE dropped(a INT); INSERT INTO kept VALUES (1);");
    }
    // Creating a table is transactional in SQLite, so the rollback removes the table "dropped"
    // along with the inserted row.
    EXPECT_EQ(SqliteProbe::Query(m_Path, "SELECT name FROM sqlite_master;"), SqliteProbe::Rows{{"kept"}});
    EXPECT_TRUE(SqliteProbe::Query(m_Path, "SELECT a FROM kept;").empty());
}

TEST_F(SQLite3Wrapper, OtherWritersGetBusyWhileTheTransactionStands)
{
    Transaction transaction(m_Path);
    transaction.GetDb()->Execute("CREATE TABLE t(a INT);");
    transaction.Commit();
    // Nothing has been written since the commit, yet the probe is refused: the new transaction
    // holds the write lock from its beginning, not from its first write. A second Transaction
    // therefore fails while being constructed.
    EXPECT_EQ(SqliteProbe::TryExec(m_Path, "INSERT INTO t VALUES (1);"), SQLITE_BUSY);
    EXPECT_THROW(Transaction second(m_Path), SQLite3Exception);
}

TEST_F(SQLite3Wrapper, FailedBeginAfterCommitNeverLetsAWriteAutocommit)
{
    {
        Transaction transaction(m_Path);
        auto const& db = transaction.GetDb();
        db->Execute("CREATE TABLE t(a INT);");
        transaction.Commit();

        SqliteProbe::DenyBegin(db->GetHandle(), true);
        EXPECT_THROW(transaction.Commit(), SQLite3Exception); // the commit went through, the begin did not
        EXPECT_FALSE(transaction.IsOpen());
        SqliteProbe::DenyBegin(db->GetHandle(), false);

        // With no transaction open, SQLite would commit the following insert at once. EnsureOpen
        // begins one first, so the row is discarded at the end of the scope and the table is found
        // empty.
        transaction.EnsureOpen(); // what owners call before each write
        EXPECT_TRUE(transaction.IsOpen());
        db->Execute("INSERT INTO t VALUES (1);");
    }
    EXPECT_TRUE(SqliteProbe::Query(m_Path, "SELECT a FROM t;").empty());
    EXPECT_EQ(SqliteProbe::Query(m_Path, "SELECT name FROM sqlite_master;"), SqliteProbe::Rows{{"t"}});
}

TEST_F(SQLite3Wrapper, CommitBlockedByAReaderKeepsTheWritesForTheNextCommit)
{
    Transaction transaction(m_Path);
    transaction.GetDb()->Execute("CREATE TABLE t(a INT); INSERT INTO t VALUES (1);");
    transaction.Commit();
    transaction.GetDb()->Execute("INSERT INTO t VALUES (2);");

    auto reader = OpenDb();
    auto select = reader->Prepare("SELECT a FROM t;");
    // Stepped by hand because Execute would run to the end and release the read lock. One step
    // returns the first row and keeps the lock that blocks the commit.
    ASSERT_EQ(sqlite3_step(select->GetHandle()), SQLITE_ROW); // holds a read lock mid-query
    try {
        transaction.Commit();
        FAIL() << "committed under a reader";
    } catch (SQLite3Exception const& error) {
        EXPECT_EQ(error.GetErrorCode(), SQLITE_BUSY);
    }
    // A COMMIT that returns busy leaves the SQLite transaction open, so row 2 is still pending and
    // the same commit can be retried.
    EXPECT_TRUE(transaction.IsOpen());
    EXPECT_FALSE(transaction.LastCommitSucceeded()) << "the writes are not on disk yet";
    // Ends the query, which releases the read lock and lets ReadInts later run the statement from
    // its first row.
    sqlite3_reset(select->GetHandle());

    transaction.Commit();
    EXPECT_TRUE(transaction.LastCommitSucceeded());
    EXPECT_EQ(ReadInts(select), (std::vector<int>{1, 2}));
}
