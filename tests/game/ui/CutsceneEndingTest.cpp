// The ending cutscene: its script against the pan's end, the continue
// prompt and the confirming tap, the screen kept awake however the scene is
// left, and scenes that lack some of their pieces.

#include "MenuScene.h"
#include "StoryCharacters.h"

#include "game/objects/Camera.h"
#include "game/ui/CutsceneEndingController.h"
#include "game/ui/IdleTimerHold.h"
#include "persistence/Achievements.h"

#include <algorithm>

using namespace MenuTests;

namespace {

// Builds three levels around one controller, sets the scene clock to chosen moments and checks
// what the script did to the camera, characters, captions and pending achievements. SetUp saves
// the character art and registers the levels before the project opens. A test then enters a level
// through Start, which remembers how each character stood, and moves on with RunTo. AnimationOf
// compares against that memory, so Start has to come first. Script times are written as P plus an
// offset because those events count from the end of the pan.
constexpr std::uint64_t Scene = 1, Next = 2, Lone = 3, Bare = 4;
// SetUp repeats these ids as strings in the property lists, so a renumbering has to be made in
// both places. SceneLevel also spaces the captions by their distance from KovethText, which must
// stay the lowest of the four: a smaller id would wrap round in the unsigned subtraction.
constexpr std::uint64_t Koveth = 70, Sarvel = 71, KovethText = 72, SarvelText = 73, EndText = 74, ContinueText = 75,
                        Tint = 76, FadeIn = 77, Controller = 78;
// The camera starts 60 units above the target height: the pan ends at P = 2 s.
constexpr float CameraStartY = 252.0f;
// The pan runs from 252 down to 192 at 30 units a second, so another CameraStartY needs another P.
constexpr float P = 2.0f;

class CutsceneEndingTest : public MenuScene {
protected:
    void SetUp() override
    {
        SaveCharacterArt(BundlePath());

        AddLevel(SceneLevel(Scene, {{"koveth", "70"}, {"kovethText", "72"}, {"sarvel", "71"}, {"sarvelText", "73"},
                                    {"endText", "74"}, {"continueText", "75"}, {"tintObject", "76"},
                                    {"fadeInObject", "77"}, {"nextLevel", "2"}}));
        AddLevel(Screen(Next));
        // Only the second character; its caption id names an actor.
        AddLevel(SceneLevel(Lone, {{"sarvel", "71"}, {"sarvelText", "71"}, {"nextLevel", "2"}}));
        // Ids that name nothing, and no next level.
        AddLevel(SceneLevel(Bare, {{"koveth", "999"}, {"tintObject", "72"}, {"continueText", "70"}}));
        Open();
    }

    // The layout is the same for each level and only the controller's properties differ, so a
    // different outcome comes from the ids the controller was given.
    static LevelRecord SceneLevel(std::uint64_t id, Props properties)
    {
        LevelRecord level = Screen(id);
        // Overwrites the screen's first record instead of adding a second camera, so that the
        // active camera is the one starting at CameraStartY.
        level.objects[0].record = Object(1, App::ObjectType::Camera, 0, b2Vec2(240, CameraStartY), b2Vec2(2, 2));
        Place(level, Object(Koveth, App::ObjectType::Actor, CharacterClass, b2Vec2(100, 120), b2Vec2(32, 32)));
        Place(level, Object(Sarvel, App::ObjectType::Actor, CharacterClass, b2Vec2(300, 120), b2Vec2(32, 32)));
        for (std::uint64_t text : {KovethText, SarvelText, EndText, ContinueText}) {
            // Ids 72 to 75 land at heights 40, 60, 80 and 100.
            Place(level, Text(text, b2Vec2(240, 40 + 20 * static_cast<float>(text - KovethText))));
        }
        Place(level, Object(Tint, App::ObjectType::Actor, ButtonClass, b2Vec2(240, 300), b2Vec2(480, 40)));
        Place(level, Object(FadeIn, App::ObjectType::Actor, ButtonClass, b2Vec2(240, 260), b2Vec2(40, 40)));
        Place(level, Object(Controller, App::ObjectType::Actor, ButtonClass, b2Vec2(4, 4), b2Vec2(2, 2),
                            {BehaviourRecord{1, "CutsceneEndingController", std::move(properties)}}));
        return level;
    }

    // Enters the level and records each character's current animation before any walk begins. The
    // expectation that it is not null matters later: a null entry would match a character that
    // shows no animation and be read as standing.
    std::shared_ptr<App::CutsceneEndingController> Start(std::uint64_t level)
    {
        Go(level);
        auto scene = BehaviourOf<App::CutsceneEndingController>(Controller);
        EXPECT_NE(scene, nullptr);
        for (std::uint64_t id : {Koveth, Sarvel}) {
            standing[id] = Find<App::Actor>(id)->GetCurrentAnimation();
            EXPECT_NE(standing[id], nullptr);
        }
        return scene;
    }

    // One update that carries the scene time to t.
    void RunTo(App::CutsceneEndingController const& scene, float t) { Run(1, t - scene.GetTime()); }

    float AlphaOf(std::uint64_t text) { return Find<App::TextObject>(text)->GetColour().a / 255.0f; }
    float XOf(std::uint64_t actor) { return Find<App::Actor>(actor)->GetPosition().x; }
    // Compares animation instances by identity, which works because asking an actor for its
    // walking animation gives back the instance it is playing. The "?" keeps an unexpected
    // animation from passing as either state.
    std::string AnimationOf(std::uint64_t actor)
    {
        auto found = Find<App::Actor>(actor);
        auto const& current = found->GetCurrentAnimation();
        if (current && current == found->GetAnimationInstance("walking", "walking")) {
            return "walking";
        }
        return current == standing[actor] ? "standing" : "?";
    }
    // Counts entries instead of looking for one, so a repeated report would show as 2. The tests
    // call this several times and expect the same 1, so reading must leave the entry pending.
    int CreditsReports()
    {
        App::Achievements::Names names;
        App::Achievements::Scores scores;
        m_Project->GetAchievements()->GetPending(names, scores, true);
        return static_cast<int>(std::count(names.begin(), names.end(), "credits"));
    }

    // What each character showed when the scene was prepared.
    std::map<std::uint64_t, std::shared_ptr<App::AnimationInstance>> standing;
};

} // namespace

// Steps stop 0.01 s before or after a switch, because the clock is a sum of floats and may miss
// the exact instant by a rounding error.
TEST_F(CutsceneEndingTest, TheScriptRunsFromThePanEnd)
{
    auto const scene = Start(Scene);
    ASSERT_FLOAT_EQ(scene->GetPanEnd(), P);
    EXPECT_TRUE(scene->KeepsScreenAwake());
    EXPECT_EQ(Find<App::Actor>(Sarvel)->GetScale().x, -1.0f) << "mirrored to face the first character";
    EXPECT_EQ(AnimationOf(Koveth), "standing");

    RunTo(*scene, 1.0f);
    EXPECT_FLOAT_EQ(Level().GetActiveCamera()->GetPosition().y, 222.0f) << "30 units a second";
    RunTo(*scene, P + 2.0f - 0.01f);
    EXPECT_FLOAT_EQ(Level().GetActiveCamera()->GetPosition().y, 192.0f);
    EXPECT_EQ(AnimationOf(Koveth), "standing");
    EXPECT_FLOAT_EQ(AlphaOf(KovethText), 1.0f);

    RunTo(*scene, P + 2.01f);
    EXPECT_EQ(AnimationOf(Koveth), "walking");
    EXPECT_EQ(AnimationOf(Sarvel), "walking");
    // The walk lasts from P + 2 to P + 5, so this is its middle: 100 + (190 - 100) / 2 = 145 and
    // 300 - (300 - 210) / 2 = 255.
    RunTo(*scene, P + 3.5f);
    EXPECT_FLOAT_EQ(AlphaOf(SarvelText), 0.0f) << "gone one second into the walk";
    EXPECT_NEAR(XOf(Koveth), 145.0f, 0.01f) << "halfway to 10 units left of the meeting point 200";
    EXPECT_NEAR(XOf(Sarvel), 255.0f, 0.01f);
    RunTo(*scene, P + 5.01f);
    EXPECT_EQ(AnimationOf(Koveth), "standing");
    EXPECT_FLOAT_EQ(XOf(Koveth), 190.0f);
    EXPECT_FLOAT_EQ(XOf(Sarvel), 210.0f);

    RunTo(*scene, P + 8.0f);
    EXPECT_NEAR(AlphaOf(EndText), 0.5f, 0.01f) << "the closing caption fades in from P + 7 to P + 9";
    EXPECT_EQ(CreditsReports(), 0);
    RunTo(*scene, P + 9.6f);
    EXPECT_EQ(CreditsReports(), 1);
    EXPECT_FALSE(scene->IsPromptShown());
    RunTo(*scene, P + 10.0f);
    EXPECT_TRUE(scene->IsPromptShown());
    EXPECT_TRUE(scene->KeepsScreenAwake());
    RunTo(*scene, P + 11.0f);
    EXPECT_FLOAT_EQ(AlphaOf(ContinueText), 1.0f) << "fully shown one second into the blink";
    RunTo(*scene, P + 20.0f);
    EXPECT_FALSE(scene->KeepsScreenAwake());
    EXPECT_TRUE(scene->IsPromptShown()) << "from P + 10 the prompt stays";
    EXPECT_EQ(CreditsReports(), 1);
}

// Positions follow from the time alone and end up final, while an animation switch is taken one
// per update. That is why the first character is at 190 and still walking here.
TEST_F(CutsceneEndingTest, OneLongStepFiresEachLateEventOnceAndSwitchesEachCharacterOnce)
{
    auto const scene = Start(Scene);
    RunTo(*scene, P + 30.0f);
    EXPECT_EQ(CreditsReports(), 1);
    EXPECT_TRUE(scene->IsPromptShown());
    EXPECT_FALSE(scene->KeepsScreenAwake());
    EXPECT_FLOAT_EQ(XOf(Koveth), 190.0f);
    EXPECT_EQ(AnimationOf(Koveth), "walking") << "the first switch the step passed, P + 2, and no other";
    Run(1, 0.0f); // a paused step
    EXPECT_EQ(CreditsReports(), 1);
}

TEST_F(CutsceneEndingTest, ATapShowsThePromptAndAnotherPastHalfASecondLeavesOnce)
{
    auto const scene = Start(Scene);
    Tap(240, 160);
    EXPECT_FALSE(scene->IsPromptShown()) << "a tap in the first second does nothing";
    RunTo(*scene, 1.0f);
    Tap(240, 160);
    EXPECT_TRUE(scene->IsPromptShown());
    Tap(240, 160); // within half a second of the prompt
    EXPECT_TRUE(IsRunning(Scene));
    EXPECT_EQ(scene->GetNextLevel(), 2u);

    // Brings the prompt's own clock to 3.7 s, and the next step to 4.2 s, past its four seconds.
    // The scene is then only a little over 5 s old, well before P + 10 = 12 s, so the prompt may
    // still hide.
    Run(1, 3.7f - scene->GetPromptTime()); // before P + 10 the prompt hides after four seconds
    EXPECT_TRUE(scene->IsPromptShown());
    Run(1, 0.5f);
    EXPECT_FALSE(scene->IsPromptShown());
    EXPECT_FLOAT_EQ(scene->GetPromptTime(), 0.0f);

    Tap(240, 160);
    // About 0.67 s at 60 frames a second, enough to pass the half second in which a new prompt
    // ignores confirmation.
    Run(40);
    PressKey("x"); // accept confirms as a tap does
    EXPECT_EQ(scene->GetNextLevel(), 0u) << "the load is asked for once";
    EXPECT_FALSE(scene->KeepsScreenAwake());
    Tap(240, 160);
    // 200 frames are about 3.3 s, which leaves room for the two-second fade and the load.
    for (int i = 0; i < 200 && !IsRunning(Next); ++i) {
        Run(1);
    }
    EXPECT_TRUE(IsRunning(Next)) << "after the two-second white fade";
}

TEST_F(CutsceneEndingTest, LeavingTheSceneAnyOtherWayLetsTheScreenSleepAgain)
{
    // The returned pointer is not kept, so the test itself does not prolong the controller's life
    // past the level change.
    Start(Scene);
    ASSERT_EQ(App::IdleTimerHold::HeldCount(), 1);
    Go(Next); // e.g. the pause menu's quit
    EXPECT_EQ(App::IdleTimerHold::HeldCount(), 0);
}

TEST_F(CutsceneEndingTest, ALoneCharacterWalksFromItsOwnStart)
{
    auto const scene = Start(Lone);
    RunTo(*scene, scene->GetPanEnd() + 6.0f);
    // With nobody to meet, the meeting point is the character's own x, so the stop is 300 + 10.
    EXPECT_FLOAT_EQ(XOf(Sarvel), 310.0f) << "10 units right of where it stood";
    EXPECT_FLOAT_EQ(XOf(Koveth), 100.0f) << "not named: never moved";
}

TEST_F(CutsceneEndingTest, MissingPiecesAreSkippedAndWithoutANextLevelTheSceneStays)
{
    auto const scene = Start(Bare);
    // The prompt has been up for two seconds by now, so the tap below counts as a confirmation and
    // only the absent next level keeps the scene in place.
    RunTo(*scene, P + 12.0f);
    ASSERT_TRUE(scene->IsPromptShown());
    Tap(240, 160);
    Run(200);
    EXPECT_TRUE(IsRunning(Bare));
    EXPECT_FLOAT_EQ(XOf(Koveth), 100.0f);
    EXPECT_FLOAT_EQ(AlphaOf(KovethText), 1.0f) << "a text object is no tint actor";
}
