// The boss level's closing scene: armed by bit 0 of an alternation signal,
// it hides the HUD and the hero, takes the camera, walks the two story
// actors together, reports the boss achievements at 7 s and changes level at
// 8 s.

#include "MenuScene.h"
#include "StoryCharacters.h"

#include "game/behaviours/camera/FollowObjectBehaviour.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/objects/BehaviourLookup.h"
#include "game/objects/Camera.h"
#include "game/ui/EndOfGameCutsceneController.h"
#include "game/ui/PauseMenuController.h"
#include "persistence/Achievements.h"

#include <algorithm>

using namespace MenuTests;
using MenuTests::Ids::Hud;
using MenuTests::Ids::Pause;

namespace {

// Arms the closing scene in a full arena and in a bare level, then sets its timer to chosen
// moments and checks the actors, camera, achievements and level change. Alternate acts at once, so
// what it hides and moves can be checked before an update; the rest happens in the updates RunTo
// makes. The timer counts from the latest arming and stands still before it, so RunTo is useful
// only after Alternate. The arena has the hero, a following camera, both actors and a next level,
// which the bare level's controller has to do without.
constexpr std::uint64_t Arena = 21, Next = 22, Bare = 23;
constexpr std::uint64_t Rux = 70, Sarvel = 71, Koveth = 72, Controller = 73;
// The expected positions are offsets from SarvelX, and the hero's start is where the camera move
// and Koveth's walk begin.
constexpr float HeroX = 800.0f, SarvelX = 1000.0f, GroundY = 100.0f;

class EndOfGameCutsceneTest : public MenuScene {
protected:
    void SetUp() override
    {
        SaveCharacterArt(BundlePath());

        LevelRecord arena = GameLevel(Arena, GameLevelProperties(4, 0, Next, 0, 0));
        // Wide enough for the farthest target, SarvelX + 256 = 1256, and for the ground below to
        // reach under it.
        arena.width = 2000.0f;
        AssetWriter::GeometryPolyline ground;
        ground.points = {{0, 100}, {2000, 100}};
        arena.geometry.polylines = {ground};
        // Gives the camera a behaviour that follows the hero, id 70, so the tests can show that
        // the scene takes the camera away from it.
        arena.objects[0].record.behaviours = {BehaviourRecord{1, "FollowObjectBehaviour", {{"ObjectToFollow", "70"}}}};
        Place(arena, Object(Rux, App::ObjectType::Actor, ButtonClass, b2Vec2(HeroX, GroundY + 8), b2Vec2(16, 16),
                            {BehaviourRecord{1, "RuxPlayerBehaviour", {}}}));
        Place(arena, Object(Sarvel, App::ObjectType::Actor, CharacterClass, b2Vec2(SarvelX, 116), b2Vec2(32, 32)));
        // Starts far from the hero at x = 40, so being put in the hero's place is a visible move.
        Place(arena, Object(Koveth, App::ObjectType::Actor, CharacterClass, b2Vec2(40, 116), b2Vec2(32, 32)));
        Place(arena, Object(Controller, App::ObjectType::Actor, ButtonClass, b2Vec2(4, 4), b2Vec2(2, 2),
                            {BehaviourRecord{1, "EndOfGameCutsceneController",
                                             {{"sarvel", "71"}, {"koveth", "72"}, {"nextLevel", "22"}}}}));
        AddLevel(arena);
        AddLevel(Screen(Next));
        LevelRecord bare = Screen(Bare);
        // Names no next level, and the camera of this level gets no follow behaviour here.
        Place(bare, Object(Controller, App::ObjectType::Actor, ButtonClass, b2Vec2(4, 4), b2Vec2(2, 2),
                           {BehaviourRecord{1, "EndOfGameCutsceneController", {{"sarvel", "5"}, {"koveth", "999"}}}}));
        AddLevel(bare);
        Open();
    }

    std::shared_ptr<App::EndOfGameCutsceneController> Start(std::uint64_t level)
    {
        Go(level);
        auto scene = BehaviourOf<App::EndOfGameCutsceneController>(Controller);
        EXPECT_NE(scene, nullptr);
        return scene;
    }
    void RunTo(App::EndOfGameCutsceneController const& scene, float t) { Run(1, t - scene.GetTimer()); }
    b2Vec2 At(std::uint64_t id) { return Find<App::IObject>(id)->GetPosition(); }
    float CameraX() { return Level().GetActiveCamera()->GetPosition().x; }
    bool IsWalking(std::uint64_t id)
    {
        auto actor = Find<App::Actor>(id);
        return actor->GetCurrentAnimation() == actor->GetAnimationInstance("walking", "walking");
    }
    // Sorted so that comparisons don't depend on the order in which the achievements were
    // reported.
    App::Achievements::Names Achieved()
    {
        App::Achievements::Names names;
        App::Achievements::Scores scores;
        m_Project->GetAchievements()->GetPending(names, scores, true);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::shared_ptr<App::RuxPlayerBehaviour> Player() { return Level().FindBehaviour<App::RuxPlayerBehaviour>(); }
};

} // namespace

// Masks 2 and 4 have bit 0 clear; 3 is bits 0 and 1 together, which shows that other bits don't
// prevent the arming.
TEST_F(EndOfGameCutsceneTest, OnlyBitZeroArmsTheScene)
{
    struct Case {
        unsigned int mask;
        bool arms;
    } const cases[] = {{2, false}, {4, false}, {1, true}, {3, true}};
    for (Case const& c : cases) {
        auto const scene = Start(Arena);
        scene->Alternate(c.mask);
        Run(10);
        EXPECT_EQ(scene->IsRunning(), c.arms) << c.mask;
        EXPECT_EQ(Find<App::Actor>(Rux)->IsVisible(), !c.arms) << c.mask;
        EXPECT_EQ(scene->GetTimer() > 0.0f, c.arms) << "an idle scene's timer stands, mask " << c.mask;
    }
}

TEST_F(EndOfGameCutsceneTest, ArmingHidesTheHudAndHeroPutsKovethInItsPlaceAndTakesTheCamera)
{
    auto const scene = Start(Arena);
    // Read from the running level instead of using HeroX, since the hero is live until the scene
    // is armed and may have moved a little.
    float const heroX = At(Rux).x;
    ASSERT_FLOAT_EQ(CameraX(), heroX) << "the camera follows the hero";
    scene->Alternate(1);
    EXPECT_FALSE(Find<App::Actor>(Hud)->GetLayer()->IsVisible());
    EXPECT_FALSE(Find<App::Actor>(Rux)->IsVisible());
    EXPECT_TRUE(Find<App::Actor>(Rux)->IsPaused());
    EXPECT_FLOAT_EQ(At(Koveth).x, heroX);
    // The hero stands at about 108, so 116 shows that its y is not simply copied: a taller actor
    // would sink into the ground at 100.
    EXPECT_FLOAT_EQ(At(Koveth).y, 116.0f);
    EXPECT_EQ(Find<App::Actor>(Koveth)->GetScale().x, -1.0f);
    // Leaving the application no longer opens the pause menu over the scene.
    m_Engine.NotifyDeactivated();
    Run(1);
    EXPECT_FALSE(BehaviourOf<App::PauseMenuController>(Pause)->IsOpen());

    // A sender may hand the camera back to the hero after arming (the boss
    // does): the scene keeps it all the same.
    FirstBehaviourOf<App::FollowObjectBehaviour>(*Level().GetActiveCamera())->SetTarget(Find<App::Actor>(Rux));
    float const cameraY = Level().GetActiveCamera()->GetPosition().y;
    RunTo(*scene, 0.5f);
    // The move to SarvelX + 128 = 1128 takes one second, so half a second is halfway: from 800
    // that is 800 + 0.5 * 328 = 964.
    EXPECT_NEAR(CameraX(), heroX + 0.5f * (SarvelX + 128 - heroX), 0.5f);
    RunTo(*scene, 1.5f);
    EXPECT_FLOAT_EQ(CameraX(), SarvelX + 128);
    EXPECT_FLOAT_EQ(Level().GetActiveCamera()->GetPosition().y, cameraY) << "the camera's y is never changed";
}

TEST_F(EndOfGameCutsceneTest, TheActorsFollowTheTimeline)
{
    auto const scene = Start(Arena);
    scene->Alternate(1);
    Run(1);
    EXPECT_TRUE(IsWalking(Koveth));
    EXPECT_FALSE(IsWalking(Sarvel));
    // Koveth's first walk ends at 0.4 s, so this step lies just past the arrival and its switch
    // back to standing.
    RunTo(*scene, 0.41f);
    EXPECT_FLOAT_EQ(At(Koveth).x, SarvelX + 256);
    EXPECT_FALSE(IsWalking(Koveth));
    RunTo(*scene, 2.0f);
    EXPECT_EQ(Find<App::Actor>(Sarvel)->GetScale().x, -1.0f);
    RunTo(*scene, 2.01f);
    EXPECT_EQ(Find<App::Actor>(Sarvel)->GetScale().x, 1.0f) << "turns to face right";
    RunTo(*scene, 4.01f);
    EXPECT_TRUE(IsWalking(Koveth));
    EXPECT_TRUE(IsWalking(Sarvel));
    // Halfway through the walk from 4 s to 6 s. Each covers 118 units, so after 59 Sarvel is at
    // 1059 and Koveth at 1256 - 59 = 1197. They stop 20 units apart.
    RunTo(*scene, 5.0f);
    EXPECT_NEAR(At(Sarvel).x, SarvelX + 59, 0.01f);
    EXPECT_NEAR(At(Koveth).x, SarvelX + 197, 0.01f);
    RunTo(*scene, 6.01f);
    EXPECT_FALSE(IsWalking(Koveth));
    EXPECT_FALSE(IsWalking(Sarvel));
    EXPECT_FLOAT_EQ(At(Sarvel).x, SarvelX + 118);
    EXPECT_FLOAT_EQ(At(Koveth).x, SarvelX + 138);
}

// The step passes both the start of the walk and the arrival at 0.4 s. The position is already
// final, but only the first animation switch is taken in one update.
TEST_F(EndOfGameCutsceneTest, OneStepPastTheArrivalSwitchesKovethToWalkingOnly)
{
    auto const scene = Start(Arena);
    scene->Alternate(1);
    Run(1, 0.5f);
    EXPECT_FLOAT_EQ(At(Koveth).x, SarvelX + 256);
    EXPECT_TRUE(IsWalking(Koveth));
}

TEST_F(EndOfGameCutsceneTest, AnUnbeatenHeroEarnsBothAchievementsAtSevenSeconds)
{
    auto const scene = Start(Arena);
    scene->Alternate(1);
    RunTo(*scene, 6.99f);
    // Comes just before the 7 s mark, so a report tied to the number of updates instead of the
    // timer would show here.
    Run(1, 0.0f); // a paused step fires nothing
    EXPECT_TRUE(Achieved().empty());
    RunTo(*scene, 7.0f);
    EXPECT_EQ(Achieved(), (App::Achievements::Names{"bossbeat", "perfectbossbeat"}));
}

TEST_F(EndOfGameCutsceneTest, AHeroKilledInTheLevelEarnsOnlyTheBossAchievement)
{
    auto const scene = Start(Arena);
    // The hit comes before the arming because arming pauses the hero. The two updates let the
    // death be counted, and the assertion makes sure of it before the achievements are judged.
    Player()->OnHitByEnemy();
    Run(2);
    ASSERT_EQ(Player()->GetDeathCount(), 1);
    scene->Alternate(1);
    RunTo(*scene, 7.5f);
    EXPECT_EQ(Achieved(), (App::Achievements::Names{"bossbeat"}));
}

TEST_F(EndOfGameCutsceneTest, ArmingAgainRestartsTheTimelineAndTheLevelChangesOnce)
{
    auto const scene = Start(Arena);
    scene->Alternate(1);
    RunTo(*scene, 5.0f);
    scene->Alternate(1);
    EXPECT_FLOAT_EQ(At(Koveth).x, At(Rux).x) << "put back at the hero's place";
    // About 11.5 s have passed since the first arming but only 6.5 s since the second, so an old
    // timeline still running would have reported by now.
    RunTo(*scene, 6.5f);
    EXPECT_TRUE(Achieved().empty()) << "nothing fired at 7 s after the first arming";
    RunTo(*scene, 7.5f);
    EXPECT_EQ(Achieved().size(), 2u);
    RunTo(*scene, 8.0f);
    // Arms once more after the level change was asked for and takes the timer to 8 s a second
    // time, which must not ask for another load.
    scene->Alternate(1);
    RunTo(*scene, 8.0f);
    for (int i = 0; i < 400 && !IsRunning(Next); ++i) {
        Run(1);
    }
    ASSERT_TRUE(IsRunning(Next)) << "through a fade to white";
    // Holding the task keeps it alive, so a reloaded level can't get the same address and pass the
    // comparison below.
    std::shared_ptr<App::LevelTask> const arrived = m_Project->GetCurrentLevel();
    Run(300);
    EXPECT_EQ(m_Project->GetCurrentLevel(), arrived) << "no second load";
}

TEST_F(EndOfGameCutsceneTest, ASceneWithoutActorsHeroCameraFollowOrNextLevelStillRuns)
{
    auto const scene = Start(Bare);
    scene->Alternate(1);
    // One step passes the camera move, the report at 7 s and the level change at 8 s, so each has
    // to cope with its absent piece. With no hero there is no perfect achievement, and with no
    // next level the scene stays.
    RunTo(*scene, 10.0f);
    EXPECT_FLOAT_EQ(CameraX(), 128.0f) << "targets measured from x = 0 without the sarvel actor";
    EXPECT_EQ(Achieved(), (App::Achievements::Names{"bossbeat"}));
    EXPECT_TRUE(IsRunning(Bare));
}
