#pragma once

#include "util/Exceptions.h"

#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;

namespace SQLite3 {

class Db;

// A failed SQLite call: SQLite's own message and result code at the moment of
// the failure. The message names the database file when the connection has
// one, so that an error told to the player says which file failed.
class SQLite3Exception : public ZUtil::Error {
public:
    explicit SQLite3Exception(sqlite3* handle);
    explicit SQLite3Exception(std::shared_ptr<Db> const& db);
    // For faults found by our own checks (a row that does not hold what the
    // schema promises), with the SQLite result code that fits them.
    SQLite3Exception(std::string const& message, int errorCode);

    int GetErrorCode() const { return m_ErrorCode; }
    // The extended result code, which tells some failures of one primary
    // code apart (a file moved away is one kind of read-only database).
    int GetExtendedErrorCode() const { return m_ExtendedErrorCode; }
    // SQLite's message alone, without the file ("database or disk is full").
    std::string const& GetReason() const { return m_Reason; }

private:
    SQLite3Exception(std::string const& reason, std::string const& file, int errorCode, int extendedErrorCode);

    std::string m_Reason;
    int m_ErrorCode;
    int m_ExtendedErrorCode;
};

} // namespace SQLite3
