// Two rux programs on the sample game sharing one cloud folder, as two
// machines syncing that folder would: progress made on one reaches the other
// and is merged there by each key's policy.
#include "ProcessHelpers.h"
#include "persistence/PersistentData.h"
#include "shell/cloud/CloudStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using App::OnConflict;

// Level statistics of the sample's first level: the keys the game pushes.
std::string const Coins = "tobo-stats/1101/coin-count"; // the larger count wins
std::string const Jumps = "tobo-stats/1101/jump-count"; // the smaller count wins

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
    // sends back its better jump count, which the first then takes (by its
    // polling, or at the latest when it quits). The folder is watched, not
    // the databases: a reader in a running game's database can make that
    // game's commit fail as busy.
    App::CloudStore watched(cloud);
    bool const exchanged = ShellTest::WaitFor(
        [&] { return watched.StringForKey(Coins) == "9" && watched.StringForKey(Jumps) == "20"; },
        std::chrono::seconds(60));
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
