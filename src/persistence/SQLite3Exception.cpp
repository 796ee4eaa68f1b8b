#include "persistence/SQLite3Exception.h"

#include "persistence/Db.h"

#include <sqlite3.h>

namespace SQLite3 {

SQLite3Exception::SQLite3Exception(sqlite3* handle)
    : std::runtime_error(sqlite3_errmsg(handle)), m_ErrorCode(sqlite3_errcode(handle))
{
}

SQLite3Exception::SQLite3Exception(std::shared_ptr<Db> const& db)
    : SQLite3Exception(db ? db->GetHandle() : nullptr)
{
}

SQLite3Exception::SQLite3Exception(std::string const& message, int errorCode)
    : std::runtime_error(message), m_ErrorCode(errorCode)
{
}

} // namespace SQLite3
