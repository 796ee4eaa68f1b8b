/*
 * Captures a connection's error state in an exception. The public constructor taking a handle
 * reads message, codes and file name at once, because a later call on that connection can
 * overwrite them, and the private constructor joins reason and file into the message.
 */
#include "persistence/SQLite3Exception.h"

#include "persistence/Db.h"

#include <sqlite3.h>

namespace SQLite3 {

namespace {

// The main database's file; empty for a connection that has none (in memory,
// or an open that failed).
std::string FileOf(sqlite3* handle)
{
    char const* file = handle != nullptr ? sqlite3_db_filename(handle, "main") : nullptr;
    return file != nullptr ? file : "";
}

} // namespace

SQLite3Exception::SQLite3Exception(sqlite3* handle)
    : SQLite3Exception(sqlite3_errmsg(handle), FileOf(handle), sqlite3_errcode(handle),
                       sqlite3_extended_errcode(handle))
{
}

SQLite3Exception::SQLite3Exception(std::shared_ptr<Db> const& db)
    : SQLite3Exception(db ? db->GetHandle() : nullptr)
{
}

// An extended code given here is kept whole as the error code too, so callers mask it with 0xff
// before comparing.
SQLite3Exception::SQLite3Exception(std::string const& message, int errorCode)
    : ZUtil::Error(message), m_Reason(message), m_ErrorCode(errorCode), m_ExtendedErrorCode(errorCode)
{
}

SQLite3Exception::SQLite3Exception(std::string const& reason, std::string const& file, int errorCode,
                                   int extendedErrorCode)
    : ZUtil::Error(file.empty() ? reason : reason + " (file \"" + file + "\")"), m_Reason(reason),
      m_ErrorCode(errorCode), m_ExtendedErrorCode(extendedErrorCode)
{
}

} // namespace SQLite3
