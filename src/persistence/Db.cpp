#include "persistence/Db.h"

#include "persistence/SQLite3Exception.h"
#include "util/RegularFile.h"

#include <sqlite3.h>

#include <filesystem>

namespace SQLite3 {

namespace {

// SQLite opens whatever is there, the file and its journal beside it: on a
// fifo the game would wait for ever, and a device reads without end. A
// missing file (which it creates) and a folder in the file's place (which it
// refuses by itself) are left to it.
void RefuseSpecialFiles(std::string const& path)
{
    std::error_code unknown;
    if (ZUtil::IsSpecialFile(path) && !std::filesystem::is_directory(path, unknown)) {
        throw SQLite3Exception("it is not a regular file", SQLITE_ERROR);
    }
    for (char const* journal : {"-journal", "-wal"}) {
        if (ZUtil::IsSpecialFile(path + journal)) {
            throw SQLite3Exception("its journal " + ZUtil::NotARegularFile(path + journal), SQLITE_ERROR);
        }
    }
}

} // namespace

Db::Db(std::string const& path, int flags)
{
    RefuseSpecialFiles(path);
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

bool Db::HasMoved() const
{
    int moved = 0;
    return sqlite3_file_control(m_Handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

} // namespace SQLite3
