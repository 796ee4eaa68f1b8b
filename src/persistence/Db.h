#pragma once

#include "persistence/Statement.h"

#include <memory>
#include <string>

struct sqlite3;

namespace SQLite3 {

// One open connection. Statements share ownership of it, so it closes only
// after the last of them is finalised; it must itself be owned by a
// shared_ptr to prepare anything (std::bad_weak_ptr otherwise).
class Db : public std::enable_shared_from_this<Db> {
public:
    // Throws SQLite3Exception when SQLite cannot open the file, and before
    // it tries when the file or its journal is there and not a regular file.
    Db(std::string const& path, int flags);
    ~Db();
    Db(Db const&) = delete;
    Db& operator=(Db const&) = delete;

    // Runs one or more statements, ignoring any rows.
    void Execute(std::string const& sql);
    std::shared_ptr<Statement> Prepare(std::string const& sql);
    int Execute(std::string const& sql, RowCallback const& onRow);

    sqlite3* GetHandle() const { return m_Handle; }
    // Whether the main file is no longer at its path (removed, or another
    // file put there) since the connection opened it.
    bool HasMoved() const;

private:
    sqlite3* m_Handle = nullptr;
};

} // namespace SQLite3
