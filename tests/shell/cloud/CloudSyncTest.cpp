// The shell's side of cloud sync: the initial pull, changes by other
// writers, the game's sends through the bridge, over a real cloud folder.
#include "shell/ProcessHelpers.h"
#include "shell/ShellFakes.h"

#include "shell/cloud/CloudFile.h"
#include "shell/cloud/CloudStore.h"
#include "shell/cloud/CloudSync.h"
#include "services/MainThreadQueue.h"
#include "services/ShellServices.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using App::CloudStore;
using Pairs = ShellTest::CallLog::Pairs;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

class CloudSyncTest : public ShellTest::ShellFixture {
protected:
    CloudSyncTest() { fs::create_directories(m_Folder); }
    ~CloudSyncTest() override
    {
        if (m_Shell) {
            m_Shell->ApplicationWillTerminate();
        }
    }

    // The shell with a cloud over the folder, launched after the initial pull.
    void LaunchWithCloud()
    {
        Create();
        m_Cloud = std::make_unique<App::CloudSync>(m_Folder.string(), *m_Shell, m_MainThread);
        m_Cloud->Start();
        m_Shell->Launch();
        ASSERT_TRUE(m_View.WaitForUnlocks(2));
    }

    TestSupport::TempDir m_Dir;
    fs::path const m_Folder = m_Dir.Path() / "cloud";
    CloudStore m_Other{m_Folder.string()}; // another game writing to the same folder
    App::MainThreadQueue m_MainThread;
    std::unique_ptr<App::CloudSync> m_Cloud;
};

TEST_F(CloudSyncTest, TheInitialPullHandsTheFirstFrameOnlyTheStringValues)
{
    m_Other.SetString("tobo-stats/1101/coin-count", "9");
    std::ofstream(m_Folder / App::CloudFileName("number")) << App::FormatCloudFile({"number", "number", "3"});
    std::ofstream(m_Folder / App::CloudFileName("dictionary"))
        << App::FormatCloudFile({"dictionary", "dictionary", "{}"});
    LaunchWithCloud();
    EXPECT_THAT(m_Log.TakeCloudPairs(), ElementsAre(Pair("tobo-stats/1101/coin-count", "9")));
}

TEST_F(CloudSyncTest, ChangesByAnotherGameReachTheNextFrameOnce)
{
    LaunchWithCloud();
    EXPECT_THAT(m_Log.TakeCloudPairs(), IsEmpty());
    m_Other.SetString("jumps", "20");
    m_Other.SetString("coins", "9");
    m_Cloud->Poll();
    m_Cloud->Poll();
    StepFrame();
    EXPECT_THAT(m_Log.TakeCloudPairs(), ElementsAre(Pair("coins", "9"), Pair("jumps", "20")));

    // The main thread's queue looks by itself once the interval is over.
    m_Other.SetString("coins", "10");
    Pairs arrived;
    EXPECT_TRUE(ShellTest::WaitFor(
        [&] {
            m_MainThread.RunPending();
            StepFrame();
            arrived = m_Log.TakeCloudPairs();
            return !arrived.empty();
        },
        std::chrono::seconds(20)));
    EXPECT_THAT(arrived, ElementsAre(Pair("coins", "10")));
}

TEST_F(CloudSyncTest, BetweenTwoLooksTheMainThreadHasNothingToRun)
{
    LaunchWithCloud();
    // The next look is due a whole interval after this moment at the
    // earliest, however long the machine stalls in between.
    auto const lookRan = App::MainThreadQueue::Clock::now();
    m_MainThread.RunPending();
    EXPECT_FALSE(m_MainThread.WaitForCalls(std::chrono::milliseconds(0))) << "the look posts itself again at once";
    m_Other.SetString("coins", "7");
    auto const soon = lookRan + App::CloudSync::PollInterval / 2;
    EXPECT_EQ(m_MainThread.RunPending(soon), 0u);
    auto const later = App::MainThreadQueue::Clock::now() + App::CloudSync::PollInterval * 2;
    EXPECT_EQ(m_MainThread.RunPending(later), 1u);
    StepFrame();
    EXPECT_THAT(m_Log.TakeCloudPairs(), ElementsAre(Pair("coins", "7")));
}

TEST_F(CloudSyncTest, TheGamesSendsWriteOnlyChangedValuesAndSynchronizeOncePerBatch)
{
    LaunchWithCloud();
    CloudStore& store = m_Cloud->GetStore();
    store.SetString("same", "1");
    store.SetString("changed", "1");
    int const synchronized = store.GetSynchronizeCount();

    App::SendICloudData({{"same", "1"}});
    App::SendICloudData({}); // still posts the write, which finds nothing to do
    m_MainThread.RunPending();
    EXPECT_EQ(store.GetSynchronizeCount(), synchronized) << "equal values are not written again";

    // Calls accumulate until the main thread writes; a later pair for a key wins.
    App::SendICloudData({{"same", "1"}, {"changed", "2"}});
    App::SendICloudData({{"new", "a"}, {"new", "b"}});
    m_MainThread.RunPending();
    EXPECT_EQ(store.GetSynchronizeCount(), synchronized + 1);
    EXPECT_EQ(m_Other.StringForKey("changed"), "2");
    EXPECT_EQ(m_Other.StringForKey("new"), "b");
    m_Cloud->Poll();
    StepFrame();
    EXPECT_THAT(m_Log.TakeCloudPairs(), IsEmpty()) << "our own writes do not come back";
}

TEST_F(CloudSyncTest, AWriteThatFailsIsTriedAgainUntilItLandsAndANewerValueStillWins)
{
    LaunchWithCloud();
    // A folder where the key's file belongs: the rename over it fails, as a
    // full disk would make it.
    fs::path const blocked = m_Folder / App::CloudFileName("coins");
    fs::create_directories(blocked / "in-the-way");
    testing::internal::CaptureStdout();
    App::SendICloudData({{"coins", "9"}, {"jumps", "20"}});
    m_MainThread.RunPending();
    EXPECT_EQ(m_Other.StringForKey("jumps"), "20") << "the other keys still go";
    EXPECT_TRUE(m_Cloud->HasSendQueued());
    m_Cloud->WriteQueued();
    std::string const log = testing::internal::GetCapturedStdout();
    std::size_t lines = 0;
    for (std::size_t at = log.find("not written to"); at != std::string::npos; at = log.find("not written to", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << "a key that keeps failing is logged once\n" << log;

    // Once the way is clear the main thread's queue writes it by itself.
    fs::remove_all(blocked);
    EXPECT_TRUE(ShellTest::WaitFor(
        [&] {
            m_MainThread.RunPending();
            return m_Other.StringForKey("coins") == "9";
        },
        std::chrono::seconds(20)));
    EXPECT_FALSE(m_Cloud->HasSendQueued());

    // A value sent while an older one waits is the one that lands.
    fs::remove(blocked);
    fs::create_directories(blocked / "in-the-way");
    App::SendICloudData({{"coins", "10"}});
    m_MainThread.RunPending();
    App::SendICloudData({{"coins", "11"}});
    fs::remove_all(blocked);
    m_MainThread.RunPending();
    EXPECT_EQ(m_Other.StringForKey("coins"), "11");
    EXPECT_FALSE(m_Cloud->HasSendQueued());
}

TEST_F(CloudSyncTest, WithoutACloudQueuedPairsAreDroppedAndNothingArrives)
{
    Create();
    m_Other.SetString("coins", "9");
    App::CloudSync none("", *m_Shell, m_MainThread);
    none.QueueSend({{"coins", "1"}});
    none.Pull();
    none.WriteQueued(); // no folder: the queue empties unsent

    App::CloudSync cloud(m_Folder.string(), *m_Shell, m_MainThread);
    cloud.WriteQueued();
    EXPECT_EQ(m_Other.StringForKey("coins"), "9");
    m_Shell->Launch();
    ASSERT_TRUE(m_View.WaitForUnlocks(2));
    EXPECT_THAT(m_Log.TakeCloudPairs(), IsEmpty());
}

} // namespace
