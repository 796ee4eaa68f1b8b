#include "persistence/Db.h"

#include "persistence/SQLite3Exception.h"

#include <sqlite3.h>

namespace SQLite3 {

Db::Db(std::string const& path, int flags)
{
    int const result = sqlite3_open_v2(path.c_str(), &m_Handle, flags, nullptr);
    if (result != SQLITE_OK || m_Handle == nullptr) {
        SQLite3Exception const error(m_Handle);
        sqlite3_close(m_Handle); // a failed open may still hand back a handle
        throw error;
    }
}

Db::~Db()
{
    sqlite3_close(m_Handle);
}

void Db::Execute(std::string const& sql)
{
    if (sqlite3_exec(m_Handle, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw SQLite3Exception(m_Handle);
    }
}

std::shared_ptr<Statement> Db::Prepare(std::string const& sql)
{
    return std::make_shared<Statement>(shared_from_this(), sql);
}

int Db::Execute(std::string const& sql, RowCallback const& onRow)
{
    return Prepare(sql)->Execute(onRow);
}

} // namespace SQLite3
