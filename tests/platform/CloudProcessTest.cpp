// Two rux programs on the sample game sharing one cloud folder, as two
// machines syncing that folder would: progress made on one reaches the other
// and is merged there by each key's policy.
#include "ProcessHelpers.h"
#include "persistence/PersistentData.h"
#include "platform/CloudStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using App::OnConflict;

// Level statistics of the sample's first level: the keys the game pushes.
std::string const Coins = "tobo-stats/1101/coin-count"; // the larger count wins
std::string const Jumps = "tobo-stats/1101/jump-count"; // the smaller count wins

// A row of a running game's dictionary, read without disturbing its
// standing transaction; nothing while the file is busy.
std::optional<std::string> CommittedValue(std::string const& documents, std::string const& key)
{
    sqlite3* db = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2((documents + "/persistent-data.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM persistent_dictionary WHERE key = ?1;", -1, &statement,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                value = reinterpret_cast<char const*>(sqlite3_column_text(statement, 0));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

void Seed(std::string const& documents, int coins, int jumps, bool pending)
{
    fs::create_directories(documents);
    App::PersistentData data(documents);
    data.SetInt(Coins, coins, OnConflict::MaxInt, pending);
    data.SetInt(Jumps, jumps, OnConflict::MinInt, pending);
    data.Commit();
}

TEST(CloudProcessTest, TwoGamesSharingACloudFolderExchangeProgressAndMergeItByPolicy)
{
    if (!fs::exists(std::string(RUX_BINARY_DIR) + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << RUX_BINARY_DIR << "/bundle: nothing to run";
    }
    TestSupport::TempDir temp;
    std::string const cloud = temp.File("synced");
    std::string const first = temp.File("first");
    std::string const second = temp.File("second");
    fs::create_directories(cloud);
    // The first game has more coins but more jumps, not yet sent; the second
    // has fewer of both, already sent long ago.
    Seed(first, 9, 30, true);
    Seed(second, 4, 20, false);

    std::string const rux = std::string(RUX_BINARY_DIR) + "/src/rux";
    ShellTest::Child firstGame({rux, "--headless", "--documents", first, "--cloud-dir", cloud}, {});
    ShellTest::Child secondGame({rux, "--headless", "--documents", second, "--cloud-dir", cloud}, {});
    ASSERT_TRUE(firstGame.Started() && secondGame.Started());

    // The first game sends its figures at start; the second takes the coins and
    // sends back its better jump count, which the first then takes.
    bool const exchanged = ShellTest::WaitFor(
        [&] { return CommittedValue(second, Coins) == "9" && CommittedValue(first, Jumps) == "20"; },
        std::chrono::seconds(120));
    firstGame.Signal(SIGTERM);
    secondGame.Signal(SIGTERM);
    EXPECT_EQ(firstGame.Wait(std::chrono::seconds(120)), 0);
    EXPECT_EQ(secondGame.Wait(std::chrono::seconds(120)), 0);
    ASSERT_TRUE(exchanged);

    for (std::string const& documents : {first, second}) {
        SCOPED_TRACE(documents);
        App::PersistentData data(documents);
        EXPECT_EQ(data.GetInt(Coins, 0), 9);
        EXPECT_EQ(data.GetInt(Jumps, 0), 20);
    }
    App::CloudStore store(cloud);
    EXPECT_EQ(store.StringForKey(Coins), "9");
    EXPECT_EQ(store.StringForKey(Jumps), "20");
}

} // namespace
