#pragma once

#include <memory>
#include <string>

namespace SQLite3 {

class Db;
class Statement;

// Opens a connection and keeps one write transaction open on it for its whole
// life: every write of its owner stays provisional until Commit, and
// destruction rolls back whatever was not committed.
//
// Owners call EnsureOpen before each write. Normally it does nothing; after a
// Commit whose new begin failed it begins again, so that no write can slip
// into the file outside a transaction.
class Transaction {
public:
    explicit Transaction(std::string const& path);
    ~Transaction();
    Transaction(Transaction const&) = delete;
    Transaction& operator=(Transaction const&) = delete;

    std::shared_ptr<Db> const& GetDb() const { return m_Db; }

    // Commits, then begins the next transaction; returns begin's result.
    int Commit();
    void EnsureOpen();
    bool IsOpen() const;
    // False after a Commit that failed, until one succeeds: what was written
    // meanwhile may be lost.
    bool LastCommitSucceeded() const { return !m_CommitFailed; }

private:
    std::shared_ptr<Db> m_Db;
    std::shared_ptr<Statement> m_Begin;
    std::shared_ptr<Statement> m_Commit;
    std::shared_ptr<Statement> m_Rollback;
    bool m_CommitFailed = false;
};

} // namespace SQLite3
