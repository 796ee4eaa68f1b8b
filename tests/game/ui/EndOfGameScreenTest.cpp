// The end-of-game screen: the fly-ins measured in view heights, calling up
// the extra information by tap or by time, and leaving it once, to the next
// level or, without one, to the title.

#include "MenuScene.h"

#include "game/ui/EndOfGameController.h"

#include <cmath>

using namespace MenuTests;

namespace {

constexpr std::uint64_t TitleLevel = 1, Screen1 = 2, Screen2 = 3, Next = 4;
constexpr std::uint64_t Tobo = 80, Salamander = 81, Congratulations = 82, Info = 83, InfoText = 84, Controller = 85;
// The view is 320 units high on every layer.
constexpr float H = 320.0f;
const b2Vec2 ToboHome(120, 100), SalamanderHome(360, 100), CongratulationsHome(240, 260), InfoHome(240, 60);

class EndOfGameScreenTest : public MenuScene {
protected:
    void SetUp() override
    {
        project.properties["startLevel"] = std::to_string(TitleLevel);
        AddLevel(Screen(TitleLevel));
        AddLevel(Screen(Next));
        AddLevel(EndScreen(Screen1, {{"tobo", "80"}, {"salamander", "81"}, {"congratulations", "82"},
                                     {"extraInfoLayer", "2"}, {"nextLevel", "4"}}));
        // No next level; ids that name nothing, or no actor.
        AddLevel(EndScreen(Screen2, {{"tobo", "999"}, {"salamander", "84"}, {"extraInfoLayer", "9"}}));
        Open();
    }

    static LevelRecord EndScreen(std::uint64_t id, Props properties)
    {
        LevelRecord level = Screen(id);
        Place(level, Object(Tobo, App::ObjectType::Actor, ButtonClass, ToboHome, b2Vec2(32, 32)));
        Place(level, Object(Salamander, App::ObjectType::Actor, ButtonClass, SalamanderHome, b2Vec2(32, 20)));
        Place(level, Object(Congratulations, App::ObjectType::Actor, ButtonClass, CongratulationsHome, b2Vec2(200, 40)));
        Place(level, Object(Info, App::ObjectType::Actor, ButtonClass, InfoHome, b2Vec2(64, 32)), 2);
        Place(level, Text(InfoText, b2Vec2(240, 30)), 2);
        Place(level, Object(Controller, App::ObjectType::Actor, ButtonClass, b2Vec2(4, 4), b2Vec2(2, 2),
                            {BehaviourRecord{1, "EndOfGameController", std::move(properties)}}));
        return level;
    }

    std::shared_ptr<App::EndOfGameController> Start(std::uint64_t level)
    {
        Go(level);
        auto screen = BehaviourOf<App::EndOfGameController>(Controller);
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    void RunTo(App::EndOfGameController const& screen, float t) { Run(1, t - screen.GetTime()); }
    b2Vec2 At(std::uint64_t id) { return Find<App::IObject>(id)->GetPosition(); }
    // Runs until the level is running, at most the frames given.
    bool ReachLevel(std::uint64_t id, int frames = 120)
    {
        for (int i = 0; i < frames && !IsRunning(id); ++i) {
            Run(1);
        }
        return IsRunning(id);
    }
};

} // namespace

TEST_F(EndOfGameScreenTest, TheActorsFlyInFromOffScreenAndSettleOnTheirHomesAtOneAndAHalfSeconds)
{
    auto const screen = Start(Screen1);
    ASSERT_LT(screen->GetTime(), 0.4f);
    EXPECT_FLOAT_EQ(At(Tobo).x, ToboHome.x - H);
    EXPECT_FLOAT_EQ(At(Tobo).y, ToboHome.y - 2 * H);
    EXPECT_FLOAT_EQ(At(Salamander).x, SalamanderHome.x + H);
    EXPECT_FLOAT_EQ(At(Congratulations).y, CongratulationsHome.y + H);
    EXPECT_FLOAT_EQ(At(Info).y, InfoHome.y - 2 * H);

    RunTo(*screen, 0.6f);
    EXPECT_FLOAT_EQ(At(Congratulations).x, CongratulationsHome.x) << "drops straight down";
    EXPECT_LT(At(Congratulations).y, CongratulationsHome.y) << "the elastic drop overshoots below its home";
    RunTo(*screen, 1.5f);
    for (auto const& [id, home] : {std::pair{Tobo, ToboHome}, {Salamander, SalamanderHome},
                                   {Congratulations, CongratulationsHome}}) {
        EXPECT_FLOAT_EQ(At(id).x, home.x) << id;
        EXPECT_FLOAT_EQ(At(id).y, home.y) << id;
    }
    EXPECT_FLOAT_EQ(At(Info).y, InfoHome.y - 2 * H) << "the extra information waits below";
}

// A tap counts from the screen's first frames: one made while the figures
// still fly in is neither lost nor taken as leaving.
TEST_F(EndOfGameScreenTest, ATapFromTheFirstFramesCallsUpTheInformationWhichRisesInHalfASecond)
{
    auto const screen = Start(Screen1);
    ASSERT_LT(screen->GetTime(), 0.4f) << "before the congratulations drop in";
    Tap(240, 160);
    EXPECT_TRUE(screen->IsInformationShown());
    EXPECT_FALSE(screen->IsLeaving()) << "the tap that calls up the information never leaves";
    Run(1, 0.25f);
    EXPECT_GT(At(Info).y, InfoHome.y - 2 * H);
    EXPECT_LT(At(Info).y, InfoHome.y);
    Run(1, 0.25f);
    EXPECT_FLOAT_EQ(At(Info).y, InfoHome.y);
    EXPECT_FLOAT_EQ(At(InfoText).y, 30.0f);
    RunTo(*screen, 1.5f);
    EXPECT_FLOAT_EQ(At(Tobo).y, ToboHome.y) << "the fly-ins end on their own clock";
}

TEST_F(EndOfGameScreenTest, TheInformationComesUpByItselfOnlyAfterFourteenSeconds)
{
    auto const screen = Start(Screen1);
    RunTo(*screen, 14.0f);
    EXPECT_FALSE(screen->IsInformationShown());
    Run(1);
    EXPECT_TRUE(screen->IsInformationShown());
    EXPECT_FLOAT_EQ(screen->GetInformationTime(), 0.0f) << "it starts to run in the next update";
}

TEST_F(EndOfGameScreenTest, ATapPastHalfASecondOfInformationLoadsTheNextLevelOnce)
{
    auto const screen = Start(Screen1);
    RunTo(*screen, 15.0f);
    Run(1, 0.4f);
    Tap(240, 160);
    EXPECT_FALSE(screen->IsLeaving());
    Run(10);
    Tap(240, 160);
    EXPECT_TRUE(screen->IsLeaving());
    Tap(240, 160);
    ASSERT_TRUE(ReachLevel(Next));
    std::shared_ptr<App::LevelTask> const arrived = m_Project->GetCurrentLevel();
    Run(60);
    EXPECT_EQ(m_Project->GetCurrentLevel(), arrived) << "no second load";
}

// A player who taps fast while the screen fades out still leaves: a tap
// then neither starts the fade again nor holds the next level back.
TEST_F(EndOfGameScreenTest, TapsDuringTheFadeOutDoNotHoldTheNextLevelBack)
{
    auto const screen = Start(Screen1);
    RunTo(*screen, 15.0f);
    Run(40);
    Tap(240, 160);
    ASSERT_TRUE(screen->IsLeaving());
    // A tap every fifth frame, each well within the fade's frames; the next
    // level is there a few frames after the fade, as without the taps.
    int const fadeFrames = static_cast<int>(std::ceil(App::EndOfGameController::FadeSeconds * 60.0f));
    int frames = 0;
    for (; frames < 3 * fadeFrames && !IsRunning(Next); frames += 5) {
        Tap(240, 160);
        Run(3);
    }
    EXPECT_TRUE(IsRunning(Next)) << "still fading out after " << frames << " frames of taps";
    EXPECT_LE(frames, fadeFrames + 10);
}

TEST_F(EndOfGameScreenTest, WithoutANextLevelTheScreenLeadsBackToTheTitle)
{
    auto const screen = Start(Screen2);
    RunTo(*screen, 2.0f);
    EXPECT_FLOAT_EQ(At(Tobo).x, ToboHome.x) << "an id naming nothing moves nothing";
    EXPECT_FLOAT_EQ(At(InfoText).y, 30.0f) << "a layer id naming no layer gives no information to move";
    Tap(240, 160);
    Run(40);
    Tap(240, 160);
    EXPECT_TRUE(ReachLevel(TitleLevel));
}
