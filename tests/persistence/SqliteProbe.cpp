/*
 * Runs SQL on a database file and returns what it holds as text, opening a fresh connection for
 * each such call and closing it on return. One function goes through the sqlite3 program in a
 * child process instead. The last two work on a connection that other code opened: one catches its
 * handle with an auto-extension hook, the other makes its BEGIN fail through an authorizer. The
 * catch goes through one global pointer, so captures must not nest or run at once.
 */
#include "SqliteProbe.h"

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace SqliteProbe {

namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

Connection Open(std::string const& path)
{
    sqlite3* db = nullptr;
    int const result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owned before the result is checked: SQLite usually hands out a handle even when opening
    // fails, and it must be closed too.
    Connection connection(db);
    if (result != SQLITE_OK) {
        throw std::runtime_error("probe cannot open " + path);
    }
    return connection;
}

int Collect(void* out, int columns, char** values, char**)
{
    auto& rows = *static_cast<Rows*>(out);
    rows.emplace_back();
    for (int i = 0; i < columns; ++i) {
        rows.back().push_back(values[i] != nullptr ? values[i] : "NULL");
    }
    // Zero lets sqlite3_exec go on to the next row; another value would abort the query.
    return 0;
}

sqlite3* g_FirstOpened = nullptr;

int RememberFirstOpened(sqlite3* connection, char**, sqlite3_api_routines const*)
{
    // The hook runs for every connection opened while it is registered, so later ones must not
    // replace the first.
    if (g_FirstOpened == nullptr) {
        g_FirstOpened = connection;
    }
    return SQLITE_OK;
}

int RefuseBegin(void*, int action, char const* operation, char const*, char const*, char const*)
{
    // The operation is read for transaction actions alone, since other actions may pass null
    // there. COMMIT and ROLLBACK still go through.
    return action == SQLITE_TRANSACTION && std::string(operation) == "BEGIN" ? SQLITE_DENY : SQLITE_OK;
}

} // namespace

int TryExec(std::string const& path, std::string const& sql)
{
    auto db = Open(path);
    return sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr);
}

void Exec(std::string const& path, std::string const& sql)
{
    auto db = Open(path);
    if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error("probe: " + std::string(sqlite3_errmsg(db.get())) + " in " + sql);
    }
}

Rows Query(std::string const& path, std::string const& sql)
{
    auto db = Open(path);
    Rows rows;
    if (sqlite3_exec(db.get(), sql.c_str(), &Collect, &rows, nullptr) != SQLITE_OK) {
        throw std::runtime_error("probe: " + std::string(sqlite3_errmsg(db.get())) + " in " + sql);
    }
    return rows;
}

int UserVersion(std::string const& path)
{
    return std::stoi(Query(path, "PRAGMA user_version;").at(0).at(0));
}

std::string SqliteProgram(std::string const& path, std::string const& sql)
{
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t const child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execlp("sqlite3", "sqlite3", "-batch", path.c_str(), sql.c_str(), static_cast<char*>(nullptr));
        // Reached when exec fails. _exit skips the exit handlers and stdio buffers copied from the
        // parent; the caller then sees "exit 127".
        _exit(127);
    }
    // The read loop ends when no write end is open, so the parent must drop its own copy first.
    close(fds[1]);
    std::string output;
    std::array<char, 4096> buffer;
    ssize_t count;
    while ((count = read(fds[0], buffer.data(), buffer.size())) > 0) {
        output.append(buffer.data(), static_cast<std::size_t>(count));
    }
    close(fds[0]);
    int status = 0;
    // Waiting comes after the output is drained, as a child blocked on a full pipe would never
    // exit.
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        output += "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return output;
}

sqlite3* ConnectionOpenedBy(std::function<void()> const& open)
{
    auto const entryPoint = reinterpret_cast<void (*)()>(&RememberFirstOpened);
    g_FirstOpened = nullptr;
    sqlite3_auto_extension(entryPoint);
    try {
        open();
    } catch (...) {
        // Left registered, the hook would also run for connections opened later in the process.
        sqlite3_cancel_auto_extension(entryPoint);
        throw;
    }
    sqlite3_cancel_auto_extension(entryPoint);
    return g_FirstOpened;
}

void DenyBegin(sqlite3* connection, bool deny)
{
    // Setting an authorizer expires the prepared statements, so even an
    // already prepared BEGIN meets it on its next run.
    sqlite3_set_authorizer(connection, deny ? &RefuseBegin : nullptr, nullptr);
}

} // namespace SqliteProbe
