#include "persistence/Achievements.h"
#include "persistence/SQLite3Exception.h"

#include "SqliteProbe.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using Damage = std::function<void(std::string const& file)>;

void WriteBytes(std::string const& file, std::string const& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// A healthy file of a few pages, then cut short.
Damage Truncated(std::string const& table, std::uintmax_t keep)
{
    return [table, keep](std::string const& file) {
        SqliteProbe::Exec(file, table + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                                        "INSERT INTO achievements SELECT 'name-' || i || '-' || hex(randomblob(40)), 1 FROM n;"
                                        "PRAGMA user_version = 2;");
        std::filesystem::resize_file(file, keep == 0 ? std::filesystem::file_size(file) / 2 : keep);
    };
}

std::string const kAchievementsV2 = "CREATE TABLE achievements(name STRING UNIQUE NOT NULL, state INT NOT NULL);"
                                    "CREATE TABLE scores(name STRING UNIQUE NOT NULL, value INT NOT NULL, state INT NOT NULL);";

// Opens the store and runs every read it has.
void UseAchievements(std::string const& folder)
{
    App::Achievements store(nullptr, folder, [] {});
    App::Achievements::Names names;
    App::Achievements::Scores scores;
    store.GetPending(names, scores, true);
    store.Report({"world1goal"}, {{"world1jumps", 5}});
}

struct HostileCase {
    char const* name;
    Damage damage;
};

void ExpectSQLiteError(std::function<void(std::string const&)> const& use, std::string const& fileName,
                       HostileCase const& c)
{
    SCOPED_TRACE(c.name);
    TestSupport::TempDir dir;
    c.damage(dir.File(fileName));
    try {
        use(dir.Path().string());
        ADD_FAILURE() << "no error";
    } catch (SQLite3::SQLite3Exception const& error) {
        EXPECT_FALSE(std::string(error.what()).empty());
    }
}

} // namespace

TEST(HostileAchievementsFile, GivesSQLiteErrorsAndNeverCrashes)
{
    HostileCase const cases[] = {
        {"not a database", [](std::string const& f) { WriteBytes(f, std::string(4096, 'x')); }},
        {"text file", [](std::string const& f) { WriteBytes(f, "achievements\nworld1goal 1\n"); }},
        {"header cut short", Truncated(kAchievementsV2, 60)},
        {"truncated", Truncated(kAchievementsV2, 0)},
        {"state is text",
         [](std::string const& f) {
             SqliteProbe::Exec(f, kAchievementsV2 + "INSERT INTO achievements VALUES ('world1goal', 'earned');"
                                                    "PRAGMA user_version = 2;");
         }},
        {"state is NULL",
         [](std::string const& f) {
             SqliteProbe::Exec(f, "CREATE TABLE achievements(name, state); CREATE TABLE scores(name, value, state);"
                                  "INSERT INTO achievements VALUES ('world1goal', NULL); PRAGMA user_version = 2;");
         }},
        {"pending name is a blob",
         [](std::string const& f) {
             SqliteProbe::Exec(f, kAchievementsV2 + "INSERT INTO achievements VALUES (x'00', 1);"
                                                    "PRAGMA user_version = 2;");
         }},
        {"score beyond 32 bits",
         [](std::string const& f) {
             SqliteProbe::Exec(f, kAchievementsV2 + "INSERT INTO scores VALUES ('world1jumps', 99999999999, 1);"
                                                    "PRAGMA user_version = 2;");
         }},
        {"tables missing at the current version",
         [](std::string const& f) { SqliteProbe::Exec(f, "CREATE TABLE other(a); PRAGMA user_version = 2;"); }},
        {"column missing", [](std::string const& f) {
             SqliteProbe::Exec(f, "CREATE TABLE achievements(name, state); CREATE TABLE scores(name, state);"
                                  "PRAGMA user_version = 2;");
         }},
    };
    for (auto const& c : cases) {
        ExpectSQLiteError(&UseAchievements, "achievements-data.db", c);
    }
}
