#include "persistence/Transaction.h"

#include "persistence/Db.h"
#include "persistence/SQLite3Exception.h"
#include "persistence/Statement.h"
#include "util/EscapedText.h"
#include "util/Exceptions.h"

#include <sqlite3.h>

namespace SQLite3 {

namespace {

// Why a save failed, in the player's words where SQLite's would mislead ("a
// readonly database" for a file that was moved) or say too little.
std::string SaveFailureReason(SQLite3Exception const& error)
{
    switch (error.GetExtendedErrorCode()) {
    case SQLITE_READONLY_DBMOVED:
        return "the file was removed or replaced while the game ran";
    case SQLITE_READONLY_DIRECTORY:
        return "its folder cannot be written";
    default:
        break;
    }
    switch (error.GetErrorCode() & 0xff) {
    case SQLITE_FULL:
        return "the disk is full";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "another game is using it";
    default:
        return error.GetReason();
    }
}

} // namespace

Transaction::Transaction(std::string const& path)
    : m_Path(path),
      m_Db(std::make_shared<Db>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)),
      m_Begin(m_Db->Prepare("BEGIN IMMEDIATE TRANSACTION;")),
      m_Commit(m_Db->Prepare("COMMIT TRANSACTION;")),
      m_Rollback(m_Db->Prepare("ROLLBACK TRANSACTION;"))
{
    m_Begin->Execute();
}

Transaction::~Transaction()
{
    try {
        if (IsOpen()) {
            m_Rollback->Execute();
        }
    } catch (...) {
        // Nothing to do about it here; SQLite rolls back a hot journal when
        // the file is opened next.
    }
    m_Rollback.reset();
    m_Commit.reset();
    m_Begin.reset();
}

int Transaction::Commit()
{
    try {
        EnsureOpen();
    } catch (std::exception const& error) {
        Fail(error, false); // no write is made outside a transaction, so none was lost
        throw;
    }
    // SQLite checks that its file is still there when a transaction's first
    // write opens the journal; a file removed or replaced after that would
    // take this commit into a file no one can open, keeping nothing.
    if (m_Db->HasMoved()) {
        SQLite3Exception const moved("attempt to write a readonly database", SQLITE_READONLY_DBMOVED);
        Fail(moved, true);
        throw moved;
    }
    try {
        m_Commit->Execute();
    } catch (std::exception const& error) {
        // A commit that failed with its transaction still open can be tried
        // again; one that SQLite rolled back took its writes with it.
        Fail(error, !IsOpen());
        throw;
    }
    if (!m_Lost) {
        m_Failure.clear();
    }
    return m_Begin->Execute();
}

void Transaction::Write(std::function<void()> const& write)
{
    try {
        EnsureOpen();
        write();
    } catch (std::exception const& error) {
        Fail(error, true);
        throw;
    }
}

void Transaction::EnsureOpen()
{
    if (!IsOpen()) {
        m_Begin->Execute();
    }
}

bool Transaction::IsOpen() const
{
    return sqlite3_get_autocommit(m_Db->GetHandle()) == 0;
}

void Transaction::Fail(std::exception const& error, bool forGood)
{
    if (m_Lost) {
        return; // the first loss is the one the player needs to hear of
    }
    auto const* sqlite = dynamic_cast<SQLite3Exception const*>(&error);
    m_Failure = "saving to " + ZUtil::ShortenedPath(m_Path) +
                " failed: " + (sqlite != nullptr ? SaveFailureReason(*sqlite) : ZUtil::MessageOf(error));
    m_Lost = forGood;
}

} // namespace SQLite3
