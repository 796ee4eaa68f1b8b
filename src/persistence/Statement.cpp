/*
 * Wraps one prepared statement from compiling to finalizing. Both Execute forms go through Run,
 * which steps to the end, hands rows to the callback and resets the statement on success and
 * failure alike, so that it can be bound again. The column readers are valid only inside the
 * callback, while the statement stands on a row.
 */
#include "persistence/Statement.h"

#include "persistence/Db.h"
#include "persistence/SQLite3Exception.h"

#include <sqlite3.h>

#include <limits>

namespace SQLite3 {

Statement::Statement(std::shared_ptr<Db> const& db, std::string const& sql) : m_Db(db)
{
    // The length counts the closing zero, which spares SQLite a copy of the text. Only the first
    // statement in the text is compiled.
    int const result = sqlite3_prepare_v2(m_Db->GetHandle(), sql.c_str(), static_cast<int>(sql.size() + 1),
                                          &m_Handle, nullptr);
    if (result != SQLITE_OK) {
        throw SQLite3Exception(m_Db);
    }
    // SQLite reports success with a null handle for text that is empty or just a comment.
    if (m_Handle == nullptr) {
        throw SQLite3Exception("No SQL statement in \"" + sql + "\"", SQLITE_MISUSE);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_Handle);
}

void Statement::BindInt(int index, int value)
{
    if (sqlite3_bind_int(m_Handle, index, value) != SQLITE_OK) {
        throw SQLite3Exception(m_Db);
    }
}

void Statement::BindText(int index, std::string const& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so value may be gone before the statement runs.
    if (sqlite3_bind_text(m_Handle, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
        throw SQLite3Exception(m_Db);
    }
}

void Statement::ClearBindings()
{
    if (sqlite3_clear_bindings(m_Handle) != SQLITE_OK) {
        throw SQLite3Exception(m_Db);
    }
}

int Statement::Execute()
{
    return Run(nullptr);
}

int Statement::Execute(RowCallback const& onRow)
{
    return Run(&onRow);
}

int Statement::Run(RowCallback const* onRow)
{
    for (;;) {
        int const result = sqlite3_step(m_Handle);
        if (result == SQLITE_ROW) {
            HandRowTo(onRow);
            continue;
        }
        if (result != SQLITE_DONE) {
            // Built before the reset, so that it holds the error as the step left it.
            SQLite3Exception const error(m_Db);
            sqlite3_reset(m_Handle);
            throw error;
        }
        if (sqlite3_reset(m_Handle) != SQLITE_OK) {
            throw SQLite3Exception(m_Db);
        }
        return SQLITE_OK;
    }
}

// shared_from_this needs the statement to be owned by a shared_ptr; otherwise it throws
// std::bad_weak_ptr.
void Statement::HandRowTo(RowCallback const* onRow)
{
    if (onRow == nullptr || !*onRow) {
        return;
    }
    try {
        (*onRow)(shared_from_this());
    } catch (...) {
        // A statement left mid-run refuses every later bind; reset it so its
        // owner can reuse it after the failure.
        sqlite3_reset(m_Handle);
        throw;
    }
}

std::string Statement::ColumnText(int column) const
{
    // Asked first, since the text conversion below may change the type. Numbers are accepted: 42
    // reads as "42".
    int const type = sqlite3_column_type(m_Handle, column);
    if (type == SQLITE_NULL || type == SQLITE_BLOB) {
        ThrowColumnFault(column, "text");
    }
    auto const* text = reinterpret_cast<char const*>(sqlite3_column_text(m_Handle, column));
    if (text == nullptr) {
        throw SQLite3Exception(m_Db); // out of memory while converting
    }
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_Handle, column)));
}

int Statement::ColumnInt(int column) const
{
    if (sqlite3_column_type(m_Handle, column) != SQLITE_INTEGER) {
        ThrowColumnFault(column, "an integer");
    }
    // Read as 64 bits so the range check sees the true value; cut to 32 bits, 4294967297 would
    // pass as 1.
    sqlite3_int64 const value = sqlite3_column_int64(m_Handle, column);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        ThrowColumnFault(column, "a 32-bit integer");
    }
    return static_cast<int>(value);
}

void Statement::ThrowColumnFault(int column, char const* expected) const
{
    char const* name = sqlite3_column_name(m_Handle, column);
    throw SQLite3Exception(std::string("Column \"") + (name != nullptr ? name : "?") + "\" of \"" +
                               sqlite3_sql(m_Handle) + "\" does not hold " + expected,
                           SQLITE_MISMATCH);
}

} // namespace SQLite3
