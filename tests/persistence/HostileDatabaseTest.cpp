/*
 * Gives damaged or wrongly shaped database files to the achievements store and to the dictionary,
 * and expects a SQLite3Exception with a message from each. A case pairs a name with a function
 * that makes the bad file at a given path. ExpectSQLiteError runs that function in a new folder
 * and then a use function that opens the store there and calls it, so the error may come from the
 * opening or from any later call.
 */
#include "persistence/Achievements.h"
#include "persistence/PersistentData.h"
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
    // The unnamed stream is destroyed at the end of the statement, which closes the file before a
    // store opens it.
    std::ofstream(file, std::ios::binary) << bytes;
}

// A healthy file of a few pages (its rows made by fillSql over n = 1..400),
// then cut short: to keep bytes, or to half its size when keep is 0.
Damage Truncated(std::string const& schema, std::string const& fillSql, std::uintmax_t keep)
{
    // The strings are captured by copy because the function runs after the parameters are gone.
    // schema has to end with a semicolon, and fillSql is an INSERT ... SELECT over i without its
    // FROM, which is added here.
    return [=](std::string const& file) {
        SqliteProbe::Exec(file, schema + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) " +
                                    fillSql + " FROM n;");
        // 60 bytes end inside SQLite's 100-byte file header; half the file keeps the header but
        // loses later pages.
        std::filesystem::resize_file(file, keep == 0 ? std::filesystem::file_size(file) / 2 : keep);
    };
}

Damage Made(std::string const& sql)
{
    return [sql](std::string const& file) { SqliteProbe::Exec(file, sql); };
}

std::string const kAchievementsV2 = "CREATE TABLE achievements(name STRING UNIQUE NOT NULL, state INT NOT NULL);"
                                    "CREATE TABLE scores(name STRING UNIQUE NOT NULL, value INT NOT NULL, state INT NOT NULL);"
                                    "PRAGMA user_version = 2;";
// 40 random bytes in hex are 80 characters, so 400 rows hold over 32000 bytes and the table spans
// several pages.
std::string const kAchievementRows = "INSERT INTO achievements SELECT 'name-' || i || '-' || hex(randomblob(40)), 1";
std::string const kDictionaryV3 = "CREATE TABLE persistent_dictionary(key TEXT PRIMARY KEY, value TEXT NOT NULL, "
                                  "onColflict INT DEFAULT 0, pending INT DEFAULT 1); PRAGMA user_version = 3;";
std::string const kDictionaryRows = "INSERT INTO persistent_dictionary SELECT 'key-' || i, hex(randomblob(40)), 0, 1";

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
    // fileName has to be the name the store looks for in its folder, or the store would start a
    // new database and never meet the damage.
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
    // SQLite converts a value to its column's type only where it can: 'earned' stays text in an
    // INT column and a blob stays a blob, so such rows reach the store with the wrong type. The
    // NULL case needs a table without NOT NULL. 99999999999 fits SQLite's 64-bit integers but not
    // a 32-bit int, which ends at 2147483647.
    HostileCase const cases[] = {
        {"not a database", [](std::string const& f) { WriteBytes(f, std::string(4096, 'x')); }},
        {"text file", [](std::string const& f) { WriteBytes(f, "achievements\nworld1goal 1\n"); }},
        {"header cut short", Truncated(kAchievementsV2, kAchievementRows, 60)},
        {"truncated", Truncated(kAchievementsV2, kAchievementRows, 0)},
        {"state is text", Made(kAchievementsV2 + "INSERT INTO achievements VALUES ('world1goal', 'earned');")},
        {"state is NULL", Made("CREATE TABLE achievements(name, state); CREATE TABLE scores(name, value, state);"
                               "INSERT INTO achievements VALUES ('world1goal', NULL); PRAGMA user_version = 2;")},
        {"pending name is a blob", Made(kAchievementsV2 + "INSERT INTO achievements VALUES (x'00', 1);")},
        {"score beyond 32 bits", Made(kAchievementsV2 + "INSERT INTO scores VALUES ('world1jumps', 99999999999, 1);")},
        {"tables missing at the current version", Made("CREATE TABLE other(a); PRAGMA user_version = 2;")},
        {"column missing", Made("CREATE TABLE achievements(name, state); CREATE TABLE scores(name, state);"
                                "PRAGMA user_version = 2;")},
    };
    for (auto const& c : cases) {
        ExpectSQLiteError(&UseAchievements, "achievements-data.db", c);
    }
}

namespace {

// Opens the dictionary (which reads every row) and runs a merge and a push.
void UseDictionary(std::string const& folder)
{
    App::PersistentData data(folder);
    // Both keys are level statistics, which Merge accepts, and the second is also the key of the
    // "policy is text" row.
    data.Merge({{"tobo-stats/1/coin-count", "1"}, {"tobo-stats/2/finished", "1"}});
    App::PersistentData::Pairs pending;
    data.TakePending(pending);
}

} // namespace

TEST(HostileDictionaryFile, GivesSQLiteErrorsAndNeverCrashes)
{
    // A TEXT PRIMARY KEY takes NULL in SQLite, so the NULL key can be stored even in the proper
    // table. Files marked version 3 count as current and get no upgrade, while the one marked 1
    // asks for an upgrade of a table it does not have.
    HostileCase const cases[] = {
        {"not a database", [](std::string const& f) { WriteBytes(f, std::string(4096, '\0') + "junk"); }},
        {"header cut short", Truncated(kDictionaryV3, kDictionaryRows, 60)},
        {"truncated", Truncated(kDictionaryV3, kDictionaryRows, 0)},
        {"value is NULL", Made("CREATE TABLE persistent_dictionary(key TEXT PRIMARY KEY, value, onColflict, pending);"
                               "INSERT INTO persistent_dictionary VALUES ('volume', NULL, 0, 1);"
                               "PRAGMA user_version = 3;")},
        {"key is NULL", Made(kDictionaryV3 + "INSERT INTO persistent_dictionary VALUES (NULL, '1', 0, 1);")},
        {"value is a blob", Made(kDictionaryV3 + "INSERT INTO persistent_dictionary VALUES ('volume', x'3100', 0, 1);")},
        {"policy is text",
         Made(kDictionaryV3 + "INSERT INTO persistent_dictionary VALUES ('tobo-stats/2/finished', '0', 'max', 1);")},
        {"table missing at the current version", Made("CREATE TABLE other(a); PRAGMA user_version = 3;")},
        {"columns missing at the current version",
         Made("CREATE TABLE persistent_dictionary(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
              "PRAGMA user_version = 3;")},
        {"version 1 without its table", Made("PRAGMA user_version = 1;")},
    };
    for (auto const& c : cases) {
        ExpectSQLiteError(&UseDictionary, "persistent-data.db", c);
    }
}
