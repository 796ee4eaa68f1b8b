// The hero in levels read from files through a project: completing a level
// records the run, plays the win music and leads on; warps change the level.
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/BehaviourRegistry.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/ui/LevelCompleteController.h"
#include "persistence/PersistentData.h"

#include "assetwriter/AnimationSetWriter.h"
#include "assetwriter/LevelWriter.h"
#include "support/ProjectFixture.h"

#include <gtest/gtest.h>

namespace {

using AssetWriter::LevelObjectEntry;
using AssetWriter::LevelRecord;
using AssetWriter::ObjectRecord;

// Ids shared by the written files and the checks. The first three name animation sets, and the
// explosion's also serves as the class id of its template record.
constexpr std::uint64_t HeroSet = 1;
constexpr std::uint64_t ScreenSet = 2;
constexpr std::uint64_t ExplosionTemplate = 900;
constexpr std::uint64_t WinMusic = 77;

// Builds an object record with square bounds reaching half to each side of (x, y); the hero at
// (240, 130) with half 8 covers 232 to 248 by 122 to 138. The id is left for the caller to set.
ObjectRecord Record(std::uint64_t type, std::uint64_t classId, float x, float y, float half,
                    std::vector<AssetWriter::BehaviourRecord> behaviours = {})
{
    ObjectRecord record;
    record.type = type;
    record.classId = classId;
    record.bounds[0] = x - half;
    record.bounds[1] = y - half;
    record.bounds[2] = x + half;
    record.bounds[3] = y + half;
    record.behaviours = std::move(behaviours);
    return record;
}

// Start writes the levels and the project to the bundle, opens the project and waits for the hero.
// The tests then act on the hero and run frames. CurrentLevelId and Hero ask the project afresh on
// each call, because the current level can change between frames.
class HeroInProjectTest : public TestSupport::ProjectTest {
protected:
    // Level 1, a game level of world 1 leading to level 2: ground, a camera
    // and the hero (with a results screen when asked). Level 2: a camera.
    void Start(bool withResults)
    {
        // The sets are empty; the tests look at no clips, but each class id used by the hero, the
        // screen and the explosion gets a set.
        for (std::uint64_t set : {HeroSet, ScreenSet, ExplosionTemplate}) {
            AssetWriter::SaveAnimationSet(BundlePath(), set, AssetWriter::AnimationSetRecord{});
        }
        // Used both in the level file and in the project's entry for level 1, so that the two
        // agree.
        std::map<std::string, std::string> const first{
            {"toboWorld", "1"}, {"toboLevel", "1"}, {"nextLevel", "2"}, {"toboMaxCoins", "3"}};
        LevelRecord one;
        one.id = 1;
        one.properties = first;
        one.layers.resize(1);
        one.layers[0].id = 1;
        AssetWriter::GeometryPolyline ground;
        // A flat line at height 100. The hero's bounds start at 122, so it begins a little above
        // the ground.
        ground.points = {{0, 100}, {480, 100}};
        one.geometry.polylines = {ground};
        one.objects.push_back(LevelObjectEntry{Record(App::ObjectType::Camera, 0, 240, 160, 1), 1});
        one.objects.push_back(LevelObjectEntry{
            Record(App::ObjectType::Actor, HeroSet, 240, 130, 8,
                   {{1, "RuxPlayerBehaviour",
                     {{"winMusic", std::to_string(WinMusic)}, {"explosionActor", std::to_string(ExplosionTemplate)}}}}),
            1});
        if (withResults) {
            one.objects.push_back(LevelObjectEntry{
                Record(App::ObjectType::Actor, ScreenSet, 10, 10, 1, {{1, "LevelCompleteController", {}}}), 1});
        }
        // Ids follow the order of adding: 100 for the camera, 101 for the hero and 102 for the
        // results screen if there is one.
        for (std::size_t i = 0; i < one.objects.size(); ++i) {
            one.objects[i].record.id = 100 + i;
        }
        LevelRecord two;
        two.id = 2;
        two.layers.resize(1);
        two.layers[0].id = 1;
        two.objects.push_back(LevelObjectEntry{Record(App::ObjectType::Camera, 0, 240, 160, 1), 1});
        SaveLevel(one, "Media/Levels/one.plevel");
        SaveLevel(two, "Media/Levels/two.plevel");

        AssetWriter::ProjectFile project;
        project.properties = {{"startLevel", "1"}};
        project.levels = {{1, "one.plevel", first}, {2, "two.plevel", {}}};
        project.music = {{WinMusic, "win.ogg", {}}};
        project.templates = {Record(App::ObjectType::ParticleEffect, ExplosionTemplate, 0, 0, 4)};
        WriteProject(project);
        App::Project& opened = OpenProject();
        // Music is switched on before the project starts, so that the win music can reach the
        // recorded plays.
        opened.GetPersistentData().SetBool("music-enabled", true, App::OnConflict::KeepLocal, false);
        // The names must match those in the object records, and they are registered before Start,
        // which leads to the level being loaded.
        opened.GetBehaviourRegistry().Register<App::RuxPlayerBehaviour>("RuxPlayerBehaviour");
        opened.GetBehaviourRegistry().Register<App::LevelCompleteController>("LevelCompleteController");
        opened.Start();
        // Loading takes some frames, so this waits until level 1 is current and its hero exists.
        // ASSERT_TRUE needs a function returning void, which is why Start returns nothing.
        ASSERT_TRUE(RunUntil([&] { return CurrentLevelId() == 1 && Hero(); }));
        Run(5);
    }
    void SaveLevel(LevelRecord const& level, std::string const& path)
    {
        AssetWriter::StreamWriter stream;
        AssetWriter::WriteLevel(stream, level);
        WriteBundleFile(path, stream);
    }

    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Frame();
        }
    }
    // The predicate is tested before each frame and once more at the end, so it may run no frame
    // at all and must give the same answer when asked twice. The result is false if the frames run
    // out first.
    template <typename Predicate>
    bool RunUntil(Predicate predicate, int frames = 600)
    {
        for (int i = 0; i < frames && !predicate(); ++i) {
            Run(1);
        }
        return predicate();
    }
    std::uint64_t CurrentLevelId() const
    {
        auto level = m_Project->GetCurrentLevel();
        // 0 stands for no current level; the levels written here have the ids 1 and 2.
        return level ? level->GetLevelId() : 0;
    }
    std::shared_ptr<App::RuxPlayerBehaviour> Hero() const
    {
        auto level = m_Project->GetCurrentLevel();
        return level ? level->FindBehaviour<App::RuxPlayerBehaviour>() : nullptr;
    }
    int WinMusicPlays() const
    {
        int plays = 0;
        for (auto const& play : m_Music.plays) {
            // Counts only plays of the win track that do not loop, so other music does not add to
            // the number.
            plays += play.path.find("win.ogg") != std::string::npos && play.loops == 0 ? 1 : 0;
        }
        return plays;
    }
};

} // namespace

TEST_F(HeroInProjectTest, CompletingALevelRecordsTheRunShowsItAndPlaysTheWinMusicOnce)
{
    Start(true);
    auto hero = Hero();
    // The coin and the salamander are collected before the level is completed, since the record
    // checked below is already there when CompleteLevel returns.
    hero->CollectCoin();
    hero->SetSalamanderCollected();
    hero->CompleteLevel();
    auto results = m_Project->GetCurrentLevel()->FindBehaviour<App::LevelCompleteController>();
    ASSERT_TRUE(results->IsShowing());
    ASSERT_TRUE(results->GetRecord().has_value());
    EXPECT_TRUE(results->GetRecord()->IsFinished());
    EXPECT_EQ(results->GetRecord()->GetCoinCount(), 1);
    EXPECT_TRUE(results->GetRecord()->GotSalamander());
    EXPECT_TRUE(m_Project->GetPersistentData().GetBool("tobo-stats/1/finished", false));

    Run(306); // 5.1 s
    EXPECT_EQ(WinMusicPlays(), 0);
    // 306 frames are 5.1 s and 326 are 5.43 s, so the music has to start between the two. The 300
    // frames after that show that it is not started again.
    Run(20);
    EXPECT_EQ(WinMusicPlays(), 1);
    Run(300);
    EXPECT_EQ(WinMusicPlays(), 1);
    EXPECT_EQ(CurrentLevelId(), 1u) << "the results screen leads on, not the hero";
}

TEST_F(HeroInProjectTest, WithoutAResultsScreenACompletedLevelLeadsToTheNextLevel)
{
    Start(false);
    Hero()->CompleteLevel();
    // After 2.5 s the hero has not yet left the level; the change then has to come within the next
    // 2 s.
    Run(150);
    EXPECT_EQ(CurrentLevelId(), 1u);
    EXPECT_TRUE(RunUntil([&] { return CurrentLevelId() == 2; }, 120));
}

TEST_F(HeroInProjectTest, AWarpChangesTheLevel)
{
    Start(false);
    Hero()->EnterLevelWarp(2);
    EXPECT_TRUE(RunUntil([&] { return CurrentLevelId() == 2; }, 120));
    // Two more seconds show that the level stays and no further change follows.
    Run(120);
    EXPECT_EQ(CurrentLevelId(), 2u);
}

TEST_F(HeroInProjectTest, AWarpToALevelTheProjectLacksSaysSoAndGoesToTheStartLevel)
{
    Start(false);
    // A weak pointer does not keep the old level alive, so its expiry shows that the level is
    // really gone. The id alone could not tell, as it is 1 both before and after the warp.
    std::weak_ptr<App::LevelTask> const warped = m_Project->GetCurrentLevel();
    testing::internal::CaptureStdout();
    Hero()->EnterLevelWarp(99);
    bool const left = RunUntil([&] { return warped.expired() && CurrentLevelId() == 1 && Hero(); }, 120);
    // Ends the capture before the checks, so that their own messages reach the output and the log
    // can be shown with them.
    std::string const log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(left) << "the start level (1) runs afresh";
    EXPECT_NE(log.find("no level 99"), std::string::npos) << log;
}

TEST_F(HeroInProjectTest, DeathBurstsTheExplosionFromItsTemplate)
{
    Start(false);
    auto level = m_Project->GetCurrentLevel();
    // Level 1 lists no explosion among its objects. It comes from the project's template, named by
    // the hero's explosionActor property, and is present but hidden until the hero dies.
    auto explosion = level->FindObjectByDataId<App::ParticleEffect>(ExplosionTemplate);
    ASSERT_NE(explosion, nullptr);
    EXPECT_FALSE(explosion->IsVisible());
    auto hero = Hero();
    hero->OnHitByEnemy();
    Run(2);
    ASSERT_TRUE(hero->IsDead());
    EXPECT_TRUE(explosion->IsVisible());
    EXPECT_EQ(explosion->GetDrawOrder(), 101);
}
