#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace TestSupport {

// The first two columns of every row of a query, as "first:second", read
// through a connection of the test's own.
inline std::vector<std::string> Rows(std::string const& file, char const* sql)
{
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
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
