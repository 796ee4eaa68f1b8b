#pragma once

#include <functional>
#include <memory>
#include <string>

namespace SQLite3 {

class Db;
class Statement;

// Opens a connection and keeps one write transaction open on it for its whole
// life: every write of its owner stays provisional until Commit, and
// destruction rolls back whatever was not committed.
//
// Owners make each write through Write. It opens the transaction again first
// when a Commit's new begin failed, so that no write can slip into the file
// outside a transaction, and it keeps account of a write that failed.
class Transaction {
public:
    explicit Transaction(std::string const& path);
    ~Transaction();
    Transaction(Transaction const&) = delete;
    Transaction& operator=(Transaction const&) = delete;

    std::shared_ptr<Db> const& GetDb() const { return m_Db; }
    std::string const& GetPath() const { return m_Path; }

    // Commits, then begins the next transaction; returns begin's result. A
    // file removed or replaced since it was opened is refused for good, as
    // SQLite refuses a write to it: SQLite3Exception with the extended code
    // SQLITE_READONLY_DBMOVED.
    int Commit();
    // Runs one write of the owner in the transaction; its failure is rethrown.
    void Write(std::function<void()> const& write);
    void EnsureOpen();
    bool IsOpen() const;
    // Whether everything written is on disk as of the last commit. False
    // after a Commit that failed, until one succeeds; false for good after a
    // write that failed, or a failed Commit that ended the transaction or
    // found the file gone: SQLite has undone that write (or all since the
    // last commit), and no later commit brings it back.
    bool LastCommitSucceeded() const { return m_Failure.empty(); }
    // Why not, naming the file ("saving to FILE failed: REASON"); empty while
    // LastCommitSucceeded.
    std::string const& GetSaveFailure() const { return m_Failure; }

private:
    void Fail(std::exception const& error, bool forGood);

    std::string m_Path;
    std::shared_ptr<Db> m_Db;
    std::shared_ptr<Statement> m_Begin;
    std::shared_ptr<Statement> m_Commit;
    std::shared_ptr<Statement> m_Rollback;
    std::string m_Failure;
    bool m_Lost = false;
};

} // namespace SQLite3
