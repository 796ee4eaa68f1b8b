#pragma once

#include <functional>
#include <string>
#include <vector>

struct sqlite3;

// Looks at a database file through a connection of its own, independent of
// the wrapper under test: builds fixtures and reads back what was stored.
namespace SqliteProbe {

using Rows = std::vector<std::vector<std::string>>;

// Runs SQL (several statements allowed); throws std::runtime_error on failure.
void Exec(std::string const& path, std::string const& sql);
// Every row of a query, each column as text ("NULL" for NULL).
Rows Query(std::string const& path, std::string const& sql);
// The result code of running sql on a fresh connection (SQLITE_OK on success).
int TryExec(std::string const& path, std::string const& sql);
int UserVersion(std::string const& path);
// What the sqlite3 command-line program prints for sql on the file (its
// standard output; "exit N" appended when it does not exit with 0).
std::string SqliteProgram(std::string const& path, std::string const& sql);

// Runs open and returns the first SQLite connection it opened (nullptr when
// none), so that a test can reach the connection inside an object under test.
sqlite3* ConnectionOpenedBy(std::function<void()> const& open);
// While deny is set, every BEGIN on the connection fails (SQLITE_AUTH).
void DenyBegin(sqlite3* connection, bool deny);

} // namespace SqliteProbe
