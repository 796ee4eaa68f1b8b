/*
 * Checks how progress in a level is read, recorded, stored and turned into world achievements. The
 * fixture writes a small project with its level files and opens it. Tests then record a completed
 * run or set "tobo-stats/<id>/..." keys directly, and read the result through a fresh
 * LevelProgress, the pairs waiting for the cloud, or the database after the project is closed.
 * Reading the database ends the use of the project, so it comes last in a test, after the level is
 * released.
 */
#include "game/level/LevelProgress.h"

#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "persistence/Achievements.h"
#include "persistence/PersistentData.h"

#include "assetwriter/LevelWriter.h"
#include "assetwriter/ProjectWriter.h"
#include "support/ProjectFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using AssetWriter::ProjectFile;
using Props = std::map<std::string, std::string>;

namespace {

// World 2 (level select 100): levels 21 and 22; 23 is a menu level after 22.
// World 3 (level select 200): level 31. Level 1 is world 1 level 1.
Props const Level21{{"name", "first"},        {"toboWorld", "2"},  {"toboLevel", "1"}, {"levelSelect", "100"},
                    {"toboMaxCoins", "10"},   {"toboJumpPar", "20"}, {"nextLevel", "22"}};
// A par of 999 stands for no par. The next level, 100, is a level select without a "toboWorld", so
// finishing this level has no game level to unlock.
Props const Level22{{"name", "second"},       {"toboWorld", "2"},  {"toboLevel", "2"}, {"levelSelect", "100"},
                    {"toboMaxCoins", "5"},    {"toboJumpPar", "999"}, {"nextLevel", "100"}};
// Without a next level, coins or a par, this one falls back on the defaults. It is the only level
// of world 3, so finishing it alone earns that world's goal.
Props const Level31{{"name", "third"}, {"toboWorld", "3"}, {"toboLevel", "1"}, {"levelSelect", "200"}};

} // namespace

// Opens a fresh project for each test and gives short ways to its levels, their progress and the
// stored dictionary.
class LevelProgressTest : public TestSupport::ProjectTest {
protected:
    LevelProgressTest()
    {
        ProjectFile file;
        // Level 13 shares everything with level 21, even the name, except that it leads to level
        // 31 in another world. World 2 therefore has three levels: 21, 22 and 13.
        Props level13 = Level21;
        level13["nextLevel"] = "31";
        file.levels = {{1, "1.plevel", {{"toboWorld", "1"}, {"toboLevel", "1"}}},
                       {21, "21.plevel", Level21},
                       {22, "22.plevel", Level22},
                       {13, "13.plevel", level13},
                       {31, "31.plevel", Level31},
                       {100, "select.plevel", {{"world", "2"}}},
                       {200, "select3.plevel", {{"world", "3"}}},
                       {161899780601ull, "linked.plevel", {{"toboWorld", "4"}, {"toboLevel", "2"}}},
                       {5, "menu.plevel", {{"name", "menu"}}}};
        WriteProject(file);
        // Each level's own file gets the same id and properties as its entry in the project, so
        // both sources agree.
        for (auto const& level : file.levels) {
            WriteLevel(level.fileName, level.id, level.properties);
        }
        OpenProject();
    }

    // Writes a level with an id and properties only, into the folder where Level looks for it.
    void WriteLevel(std::string const& name, std::uint64_t id, Props const& properties)
    {
        AssetWriter::LevelRecord level;
        level.id = id;
        level.properties = properties;
        AssetWriter::StreamWriter stream;
        AssetWriter::WriteLevel(stream, level);
        WriteBundleFile("Media/Levels/" + name, stream);
    }

    // The level gets a plain pointer to the project, so tests release it before StoredInt closes
    // the project.
    std::shared_ptr<App::LevelTask> Level(std::string const& name)
    {
        return std::make_shared<App::LevelTask>(&m_Mutex, m_Project.get(), BundlePath() + "/Media/Levels/" + name);
    }

    // Builds the progress anew on each call, so a test sees what the dictionary holds at that
    // moment.
    App::LevelProgress Progress(std::uint64_t id) { return App::LevelProgress::ForLevel(*m_Project, id); }

    // Closes the project (dropping anything not committed) and reads the
    // stored dictionary back from its database.
    int StoredInt(std::string const& key, int fallback)
    {
        // Closing first means the second PersistentData can only show what reached the database,
        // not what the first still held in memory. m_Project and Data() are not to be used after
        // this.
        CloseProject();
        App::PersistentData reopened(DocumentsPath());
        return reopened.GetInt(key, fallback);
    }

    App::PersistentData& Data() { return m_Project->GetPersistentData(); }
};

TEST_F(LevelProgressTest, ReadsTheLevelDataWithItsDefaults)
{
    App::LevelProgress const first = Progress(21);
    EXPECT_EQ(first.GetName(), "first");
    EXPECT_EQ(first.GetNextLevel(), 22u);
    EXPECT_EQ(first.GetNextLevelToShow(), 22u);
    EXPECT_EQ(first.GetMaxCoins(), 10);
    EXPECT_EQ(first.GetJumpPar(), 20);
    // With no run stored the count reads 999, so any smaller count is an improvement.
    EXPECT_EQ(first.GetJumpCount(), 999);
    EXPECT_TRUE(first.IsGameLevel());

    // An id the project does not list still gives a usable progress with defaults, and its key is
    // built from the id alone.
    App::LevelProgress const unknown = Progress(4242);
    EXPECT_FALSE(unknown.IsGameLevel());
    EXPECT_EQ(unknown.GetJumpPar(), 999);
    EXPECT_EQ(unknown.GetMaxCoins(), 0);
    EXPECT_EQ(unknown.GetStatisticsKey(), "tobo-stats/4242");
}

TEST_F(LevelProgressTest, OnlyTheFirstLevelAndLinkedLevelsStartUnlocked)
{
    EXPECT_TRUE(Progress(1).IsUnlocked());
    EXPECT_FALSE(Progress(21).IsUnlocked());
    EXPECT_FALSE(Progress(161899780601ull).IsUnlocked());

    // The flag belongs to a level this project does not have; being set in the dictionary is
    // enough to unlock the linked one.
    Data().SetBool("tobo-stats/4412182657474862604/finished", true, App::OnConflict::BoolOr, true);
    EXPECT_TRUE(Progress(161899780601ull).IsUnlocked());
    // The fallback of -1 can only come back if the key is absent, so the unlock is worked out on
    // reading.
    EXPECT_EQ(Data().GetInt("tobo-stats/161899780601/unlocked", -1), -1) << "a linked unlock writes nothing";
}

TEST_F(LevelProgressTest, ALinkedUnlockReachesOnlyTheLevelsLinkedToItsFlag)
{
    struct Link {
        char const* flag;
        std::vector<std::uint64_t> unlocked;
    };
    Link const links[] = {
        {"tobo-stats/4412182657474862604/finished", {15974012089803411243ull, 161899780601ull, 297352608196ull}},
        {"tobo-stats/5770908237787719/finished", {116499217023ull}},
    };
    // The ordinary levels 21, 22 and 31 must stay locked under both flags. Most of the linked ids
    // are not in the project, so the link works on the id alone.
    std::uint64_t const levels[] = {21, 22, 31, 15974012089803411243ull, 161899780601ull, 297352608196ull,
                                    116499217023ull};
    for (Link const& link : links) {
        // Without clearing, the first flag would still unlock its levels in the second round.
        Data().Clear();
        Data().SetBool(link.flag, true, App::OnConflict::BoolOr, true);
        for (std::uint64_t id : levels) {
            bool const linked = std::find(link.unlocked.begin(), link.unlocked.end(), id) != link.unlocked.end();
            EXPECT_EQ(Progress(id).IsUnlocked(), linked) << link.flag << " and level " << id;
        }
    }
}

TEST_F(LevelProgressTest, CompletionKeepsTheBestFiguresAndIsCommitted)
{
    // The runs are recorded one after another into the same dictionary, so the stored fields give
    // the totals after that run, not its own figures. Coins keep the maximum (4, 4, 10), jumps the
    // minimum of real counts (12, 12, 12), and the salamander stays once found.
    struct Run {
        int coins;
        int jumps;
        bool salamander;
        int storedCoins;
        int storedJumps;
        bool storedSalamander;
    };
    Run const runs[] = {
        {4, 12, false, 4, 12, false},  // first run on an empty dictionary
        {2, 15, true, 4, 12, true},    // fewer coins and more jumps keep the stored ones
        {10, 0, false, 10, 12, true},  // a run's 0 jumps is no count
    };
    auto level = Level("21.plevel");
    for (Run const& run : runs) {
        App::LevelProgress::RecordCompletion(*level, run.coins, run.jumps, run.salamander, false);
        App::LevelProgress const stored = App::LevelProgress::ForCurrentLevel(*level);
        EXPECT_TRUE(stored.IsFinished());
        EXPECT_TRUE(stored.IsUnlocked());
        EXPECT_EQ(stored.GetCoinCount(), run.storedCoins);
        EXPECT_EQ(stored.GetJumpCount(), run.storedJumps);
        EXPECT_EQ(stored.GotSalamander(), run.storedSalamander);
    }
    EXPECT_TRUE(Progress(22).IsUnlocked());
    // The level has to go before StoredInt closes the project it points to. Nothing here commits
    // explicitly, so finding the 12 shows that RecordCompletion did.
    level.reset();
    EXPECT_EQ(StoredInt("tobo-stats/21/jump-count", -1), 12);
}

// A finished flag merges with the cloud as "true wins", so one written by
// mistake could never be taken back.
TEST_F(LevelProgressTest, UnlockingTheNextLevelDoesNotMarkItFinished)
{
    auto level = Level("21.plevel");
    App::LevelProgress::RecordCompletion(*level, 1, 10, false, false);

    App::LevelProgress const next = Progress(22);
    EXPECT_TRUE(next.IsUnlocked());
    EXPECT_FALSE(next.IsFinished());
    App::PersistentData::Pairs pending;
    Data().TakePending(pending);
    // A map makes the pending pairs searchable by key, whatever order they came in.
    std::map<std::string, std::string> sent(pending.begin(), pending.end());
    EXPECT_EQ(sent["tobo-stats/22/unlocked"], "1");
    auto const finished = sent.find("tobo-stats/22/finished");
    // Both leaving the flag out and sending it as "0" are accepted, as neither can turn it true in
    // the cloud.
    if (finished != sent.end()) {
        EXPECT_EQ(finished->second, "0") << "sent to the cloud";
    }
    level.reset();
    EXPECT_EQ(StoredInt("tobo-stats/22/finished", 0), 0) << "stored";
}

TEST_F(LevelProgressTest, AStoredZeroJumpCountIsReplacedAndAHugeCountKeeps999)
{
    Data().SetBool("tobo-stats/21/finished", true, App::OnConflict::BoolOr, true);
    // Taken as a number, the stored 0 would beat every later count under MinInt. It has to be
    // treated as no count, so that the run's 30 replaces it.
    Data().SetInt("tobo-stats/21/jump-count", 0, App::OnConflict::MinInt, true);
    auto level = Level("21.plevel");
    App::LevelProgress::RecordCompletion(*level, 0, 30, false, true);
    EXPECT_EQ(App::LevelProgress::ForCurrentLevel(*level).GetJumpCount(), 30);

    auto other = Level("31.plevel");
    // 1200 is above the 999 that stands for no count, so the smaller value stays.
    App::LevelProgress::RecordCompletion(*other, 0, 1200, false, true);
    EXPECT_EQ(App::LevelProgress::ForCurrentLevel(*other).GetJumpCount(), 999);
}

TEST_F(LevelProgressTest, CompletionUnlocksTheNextGameLevelAndRemembersItsWorld)
{
    auto level = Level("13.plevel");
    // The remembered world is that of the next level, 31, and not world 2 of the level just
    // finished.
    App::LevelProgress::RecordCompletion(*level, 1, 10, false, true);

    EXPECT_TRUE(Progress(31).IsUnlocked());
    level.reset();
    EXPECT_EQ(StoredInt("last-world", 0), 3);
}

TEST_F(LevelProgressTest, ANextLevelThatIsAMenuIsNotUnlocked)
{
    auto level = Level("22.plevel");
    // Level 22 leads to 100, which has a "world" but no "toboWorld". Neither an unlock nor a last
    // world may be written for it; -1 shows the keys are absent.
    App::LevelProgress::RecordCompletion(*level, 1, 10, false, true);

    EXPECT_EQ(Data().GetInt("tobo-stats/100/unlocked", -1), -1);
    EXPECT_EQ(Data().GetInt("last-world", -1), -1);
}

TEST_F(LevelProgressTest, ALevelOutsideAnyWorldRecordsNothing)
{
    auto level = Level("menu.plevel");
    // Level 5 has only a name. Even with coins, jumps and a salamander, the run must leave nothing
    // to send.
    App::LevelProgress::RecordCompletion(*level, 3, 10, true, true);

    App::PersistentData::Pairs pending;
    Data().TakePending(pending);
    EXPECT_TRUE(pending.empty());
}

TEST_F(LevelProgressTest, SavingAnUnfinishedRecordWritesOnlyTheFlags)
{
    App::LevelProgress progress = Progress(21);
    // Nothing was finished, so the coin count and the placeholder of 999 jumps stay out of the
    // dictionary.
    progress.Save(Data());

    App::PersistentData::Pairs pending;
    Data().TakePending(pending);
    std::vector<std::string> keys;
    for (auto const& pair : pending) {
        keys.push_back(pair.first);
    }
    // Sorted because the order of the pending pairs is not part of what is tested.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"tobo-stats/21/finished", "tobo-stats/21/unlocked"}));
}

// Adds ways to set a level's figures directly and to read what the worlds have earned as one list.
class WorldAchievementsTest : public LevelProgressTest {
protected:
    // Writes the keys without RecordCompletion, so a test sets exact figures without also
    // unlocking a next level. Each key gets the rule that keeps the better value.
    void Finish(std::uint64_t id, int coins, int jumps, bool salamander)
    {
        std::string const key = "tobo-stats/" + std::to_string(id);
        Data().SetBool(key + "/finished", true, App::OnConflict::BoolOr, true);
        Data().SetInt(key + "/coin-count", coins, App::OnConflict::MaxInt, true);
        Data().SetInt(key + "/jump-count", jumps, App::OnConflict::MinInt, true);
        Data().SetBool(key + "/got-salamander", salamander, App::OnConflict::BoolOr, true);
    }

    // Reports first, then folds the scores into the names as "score <name> <value>". Sorting gives
    // a fixed order, so one comparison covers both and also catches anything earned unexpectedly.
    App::Achievements::Names Earned()
    {
        App::ReportWorldAchievements(*m_Project);
        App::Achievements::Names names;
        App::Achievements::Scores scores;
        m_Project->GetAchievements()->GetPending(names, scores, true);
        for (auto const& [name, value] : scores) {
            names.push_back("score " + name + " " + std::to_string(value));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(WorldAchievementsTest, AWorldEarnsWhatEveryOneOfItsLevelsHas)
{
    // Every level of world 2 has its full coins (10, 5 and 10) and its salamander. The jumps add
    // up to 18 + 30 + 12 = 60, the reported score.
    Finish(21, 10, 18, true);
    Finish(22, 5, 30, true);
    Finish(13, 10, 12, true);
    // Level 22's par of 999 means it has none, so the jump goals stay out of reach.
    EXPECT_EQ(Earned(), (App::Achievements::Names{"score world2jumps 60", "world2axolotls", "world2diamonds",
                                                   "world2goal"}));
}

TEST_F(WorldAchievementsTest, LevelsSharingANameAreStillCountedApart)
{
    // Level 13 has the name of level 21; unfinished, it keeps the world's goal back.
    Finish(21, 10, 18, true);
    // Nothing at all may be earned, not even the jump score, while one level of the world is open.
    Finish(22, 5, 30, true);
    EXPECT_TRUE(Earned().empty());
}

TEST(LevelProgressMerge, AStoredZeroDoesNotWinABestOfMerge)
{
    TestSupport::TempDir documents;
    App::PersistentData data(documents.Path().string());
    data.SetInt("tobo-stats/1/jump-count", 12, App::OnConflict::MinInt, true);
    data.SetInt("tobo-stats/2/jump-count", 0, App::OnConflict::MinInt, true);
    data.SetInt("tobo-stats/3/jump-count", 12, App::OnConflict::MinInt, true);
    // The three keys cover a 0 coming in against 12, a stored 0 against 9, and two real counts. A
    // 0 loses on either side, and between 12 and 7 the smaller wins as usual.
    data.Merge({{"tobo-stats/1/jump-count", "0"}, {"tobo-stats/2/jump-count", "9"}, {"tobo-stats/3/jump-count", "7"}});

    EXPECT_EQ(data.GetInt("tobo-stats/1/jump-count", -1), 12);
    EXPECT_EQ(data.GetInt("tobo-stats/2/jump-count", -1), 9);
    EXPECT_EQ(data.GetInt("tobo-stats/3/jump-count", -1), 7);
}

TEST_F(LevelProgressTest, CommitProgressMakesWritesDurableAndReportsTheWorlds)
{
    Data().SetInt("win-count-1.0", 3, App::OnConflict::KeepLocal, true);
    Data().SetBool("tobo-stats/31/finished", true, App::OnConflict::BoolOr, true);
    // One call has to do both jobs: hand out the achievement for world 3 and write the dictionary.
    // The win count is read last, from the reopened database.
    App::CommitProgress(*m_Project);

    App::Achievements::Names names;
    App::Achievements::Scores scores;
    m_Project->GetAchievements()->GetPending(names, scores, true);
    EXPECT_NE(std::find(names.begin(), names.end(), "world3goal"), names.end());
    EXPECT_EQ(StoredInt("win-count-1.0", 0), 3);
}

TEST_F(LevelProgressTest, StartingTheGameReportsTheWorldAchievements)
{
    Data().SetBool("tobo-stats/31/finished", true, App::OnConflict::BoolOr, true);
    // The finished flag was set without a report, so the achievement found below must come from
    // Start itself.
    m_Project->Start();

    App::Achievements::Names names;
    App::Achievements::Scores scores;
    m_Project->GetAchievements()->GetPending(names, scores, true);
    EXPECT_NE(std::find(names.begin(), names.end(), "world3goal"), names.end());
    App::PersistentData::Pairs pending;
    Data().TakePending(pending);
    EXPECT_TRUE(pending.empty()) << "the pending pairs went to the cloud";
}
