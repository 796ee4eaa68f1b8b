#include "persistence/Transaction.h"

#include "persistence/Db.h"
#include "persistence/Statement.h"

#include <sqlite3.h>

namespace SQLite3 {

Transaction::Transaction(std::string const& path)
    : m_Db(std::make_shared<Db>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)),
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
    m_CommitFailed = true; // until the commit below returns
    EnsureOpen();
    m_Commit->Execute();
    m_CommitFailed = false;
    return m_Begin->Execute();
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

} // namespace SQLite3
