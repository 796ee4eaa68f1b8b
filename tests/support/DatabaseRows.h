#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace TestSupport {

// How the test's connection opens the file.
enum class Opened {
    ReadOnly,
    // As the game's next start opens it: a commit that an abrupt end left
    // half made (its hot journal) is rolled back first, which a read-only
    // connection cannot do, and so reads nothing.
    AsTheGameDoes,
};

// The first two columns of every row of a query, as "first:second", read
// through a connection of the test's own.
inline std::vector<std::string> Rows(std::string const& file, char const* sql, Opened opened = Opened::ReadOnly)
{
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    int const flags = opened == Opened::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                rows.push_back(reinterpret_cast<char const*>(sqlite3_column_text(statement, 0)) + std::string(":") +
                               reinterpret_cast<char const*>(sqlite3_column_text(statement, 1)));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

} // namespace TestSupport
