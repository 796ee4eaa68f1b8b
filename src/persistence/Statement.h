#pragma once

#include <functional>
#include <memory>
#include <string>

struct sqlite3_stmt;

namespace SQLite3 {

class Db;
class Statement;

// Called once per result row with the statement positioned on that row.
using RowCallback = std::function<void(std::shared_ptr<Statement> const&)>;

// A prepared statement, reused as bind, Execute, ClearBindings. Parameter
// indexes count from 1, columns from 0.
class Statement : public std::enable_shared_from_this<Statement> {
public:
    Statement(std::shared_ptr<Db> const& db, std::string const& sql);
    ~Statement();
    Statement(Statement const&) = delete;
    Statement& operator=(Statement const&) = delete;

    void BindInt(int index, int value);
    void BindText(int index, std::string const& value);
    void ClearBindings();

    // Runs to completion; rows are ignored, or handed to onRow when it is set.
    // Returns SQLITE_OK. A failure (of SQLite or of onRow) resets the
    // statement before the exception leaves, so it can be bound and run again.
    int Execute();
    int Execute(RowCallback const& onRow);

    // Readers of the current row for row callbacks. A database file is outside
    // input: a column that does not hold what the schema promises (NULL, a
    // blob, text where a number belongs, a number beyond 32 bits) throws
    // SQLite3Exception rather than being read as something else.
    std::string ColumnText(int column) const;
    int ColumnInt(int column) const;

    std::shared_ptr<Db> const& GetDb() const { return m_Db; }
    sqlite3_stmt* GetHandle() const { return m_Handle; }

private:
    int Run(RowCallback const* onRow);
    void HandRowTo(RowCallback const* onRow);
    [[noreturn]] void ThrowColumnFault(int column, char const* expected) const;

    std::shared_ptr<Db> m_Db;
    sqlite3_stmt* m_Handle = nullptr;
};

} // namespace SQLite3
