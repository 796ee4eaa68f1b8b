// The title's timetable, the cutscene and timer screens, and the screen-kind
// register.

#include "MenuScene.h"

#include "game/ui/ScreenControllers.h"
#include "game/ui/TitleScreenController.h"
#include "support/GameEntryStubs.h"

#include <cmath>

using namespace MenuTests;

namespace {

// The behaviour properties in SetUp repeat these ids as strings, so both must change together. The
// ids also set the places: x is 100 + 30 * id, which puts Hero at 280 and Letter at 340.
constexpr std::uint64_t Title = 5, Hero = 6, Scroll = 7, Letter = 8, Hat = 9;

// Kept at namespace scope so that a callback without captures can reach it. It outlives a single
// test, hence the clear before use.
std::vector<int> g_Kinds;

// Four small levels are registered, but none is entered in SetUp; each test that needs one calls
// Go. Level 1 holds the title pieces, level 2 a cutscene leading to 3, level 3 a timer of 0.5 s
// leading to 1, and level 4 a cutscene with a refused movie name leading to 1. The tests step
// frames and check which level is running, with RunMovieCompleteAction standing for the end of a
// movie.
class ScreenControllersTest : public MenuScene {
protected:
    void SetUp() override
    {
        LevelRecord title = Screen(1);
        // The last property names id 99, which no object has, to show that a missing piece is
        // skipped instead of registered as null.
        Place(title, Object(Title, App::ObjectType::Actor, ButtonClass, b2Vec2(240, 300), b2Vec2(8, 8),
                            {BehaviourRecord{1, "TitleScreenController",
                                             {{"tobo", "6"}, {"titleScroll", "7"}, {"titleLetter1", "8"},
                                              {"titleHatFront", "9"}, {"titleLetter2", "99"}}}}));
        for (std::uint64_t id : {Hero, Scroll, Letter, Hat}) {
            Place(title, Object(id, App::ObjectType::Actor, ButtonClass, b2Vec2(100 + 30 * static_cast<float>(id), 150),
                                b2Vec2(16, 16)));
        }
        AddLevel(title);
        LevelRecord movie = Screen(2);
        Place(movie, Object(5, App::ObjectType::Actor, ButtonClass, b2Vec2(10, 10), b2Vec2(8, 8),
                            {BehaviourRecord{1, "CutsceneMovieController", {{"movieName", "intro"}, {"nextLevel", "3"}}}}));
        AddLevel(movie);
        LevelRecord timer = Screen(3);
        Place(timer, Object(5, App::ObjectType::Actor, ButtonClass, b2Vec2(10, 10), b2Vec2(8, 8),
                            {BehaviourRecord{1, "LevelChangeTimerController", {{"time", "0.5"}, {"nextLevel", "1"}}}}));
        AddLevel(timer);
        LevelRecord badMovie = Screen(4);
        Place(badMovie, Object(5, App::ObjectType::Actor, ButtonClass, b2Vec2(10, 10), b2Vec2(8, 8),
                               {BehaviourRecord{1, "CutsceneMovieController",
                                                {{"movieName", "../../secret"}, {"nextLevel", "1"}}}}));
        AddLevel(badMovie);
        Open();
    }
};

} // namespace

TEST_F(ScreenControllersTest, TheTitlePiecesStartAwayAndArriveOnTheirTimetable)
{
    // Registered pieces are placed from the first frame of the level on.
    Go(1);
    auto const title = BehaviourOf<App::TitleScreenController>(Title);
    ASSERT_EQ(title->GetElements().size(), 4u) << "an id naming no actor registers nothing";
    auto const hero = Find<App::Actor>(Hero);
    b2Vec2 const home(280, 150);
    // Elements keep the order of registration: Hero is at index 0 and Hat at index 3.
    App::TitleScreenController::Element const& heroElement = title->GetElements()[0];
    EXPECT_EQ(heroElement.home, home);
    // PlaceAt works from an element and a time alone, so the timetable can be checked at chosen
    // moments without running frames. At 0 s Hero stands at (280 - 240, 150 - 640) = (40, -490).
    b2Vec2 const start = App::TitleScreenController::PlaceAt(heroElement, 0.0f);
    EXPECT_FLOAT_EQ(start.x, home.x - 240.0f) << "half a view width to the left";
    EXPECT_FLOAT_EQ(start.y, home.y - 640.0f) << "two view heights below";
    b2Vec2 const hat = App::TitleScreenController::PlaceAt(title->GetElements()[3], 0.5f);
    EXPECT_FLOAT_EQ(hat.y, 150.0f + 70.0f) << "the hat waits 70 above until 0.8 s";

    Run(120);
    // The clock is read from the controller because entering the level may already have used some
    // frames. Hero bobs by 4 with a period of 2.5 s: at t = 2.0 the sine is about -0.95, which
    // puts y near 146.2.
    float const t = title->GetTime();
    EXPECT_GT(t, 1.7f);
    EXPECT_FLOAT_EQ(hero->GetPosition().x, home.x);
    EXPECT_NEAR(hero->GetPosition().y, home.y + 4.0f * std::sin(t * 2.0f * 3.1415927f / 2.5f), 1e-3f);
    EXPECT_EQ(Find<App::Actor>(Letter)->GetPosition(), b2Vec2(340, 150));
    EXPECT_EQ(App::GetScreenKind(), static_cast<int>(App::ScreenKind::Title));
}

TEST_F(ScreenControllersTest, ACutscenePlaysItsMovieAndMovesOnOnlyWhenTheMovieHasEnded)
{
    Go(2);
    Run(10);
    EXPECT_TRUE(IsRunning(2));
    m_Project->RunMovieCompleteAction();
    Run(30);
    EXPECT_TRUE(IsRunning(3));
}

TEST_F(ScreenControllersTest, AMovieEndingAfterItsLevelHasGoneReachesNothing)
{
    Go(2);
    Go(3);
    m_Project->RunMovieCompleteAction(); // the cutscene controller is gone
    // Kept to two frames, since level 3 has a timer of its own that would move on after 0.5 s.
    Run(2);
    EXPECT_TRUE(IsRunning(3));
}

TEST_F(ScreenControllersTest, AMovieNameThatLeavesTheMoviesFolderIsRefused)
{
    EXPECT_TRUE(App::CutsceneMovieController::IsPlainMovieName("movie1"));
    // Both kinds of slash, the parent folder and the empty name are refused.
    for (char const* name : {"../../secret", "a/b", "..", "", "x\\y"}) {
        EXPECT_FALSE(App::CutsceneMovieController::IsPlainMovieName(name)) << name;
    }
    Go(4);
    Run(30);
    EXPECT_TRUE(IsRunning(1)) << "no movie plays; the cutscene moves on";
}

TEST_F(ScreenControllersTest, ATimerMovesOnAfterItsTimeOrAtATouchEvenOneHeldFromItsFirstFrame)
{
    Go(3);
    // Twenty frames are 0.33 s, short of the timer. Forty more make 1.0 s, beyond the 0.85 s that
    // timer and fade need together.
    Run(20);
    EXPECT_TRUE(IsRunning(3));
    Run(40);
    EXPECT_TRUE(IsRunning(1)) << "0.5 s have passed, then the 0.35 s fade";

    Go(3);
    TouchDown(100, 100); // a fresh touch
    // Half a second covers the fade but not the 0.85 s of an untouched timer, so arriving in level
    // 1 proves that the touch cut the wait short. The finger stays down on purpose for the part
    // below.
    Run(30);
    EXPECT_TRUE(IsRunning(1));

    // Held over from the previous screen: the timer fires in the first frame
    // it runs, cutting its time to nothing.
    m_Project->LoadLevel(3, true, 0.0f, 0.0f, App::Project::Colour(0, 0, 0, 1));
    std::shared_ptr<App::LevelChangeTimerController> timer;
    // Before its start the time left is 0, after it 0.5 until the first update.
    auto const hasRun = [&] {
        return timer && (timer->HasFired() || (timer->GetTimeLeft() > 0.0f && timer->GetTimeLeft() < 0.5f));
    };
    // Frames run one at a time so that the loop stops at the timer's first update. Had the held
    // touch been ignored, that update would leave the time just under 0.5 s, the loop would end as
    // well, and the HasFired check would fail.
    for (int frame = 0; frame < 6 && !hasRun(); ++frame) {
        Run(1);
        if (IsRunning(3)) {
            timer = BehaviourOf<App::LevelChangeTimerController>(5);
        }
    }
    ASSERT_TRUE(hasRun()) << "the timer level never ran";
    EXPECT_TRUE(timer->HasFired());
    EXPECT_EQ(timer->GetTimeLeft(), 0.0f);
    // Let go before the level changes, so that the test does not keep the old controller alive.
    timer.reset();
    Run(30);
    EXPECT_TRUE(IsRunning(1));
    TouchUp(100, 100);
}

TEST_F(ScreenControllersTest, EachChangeOfScreenKindIsReportedOnce)
{
    g_Kinds.clear();
    App::ScreenKindChangedCallback = [](int kind) { g_Kinds.push_back(kind); };
    // Neither this 0 nor the repeated 3 and 4 are expected in the list; only real changes are.
    App::SetScreenKind(0);
    App::SetScreenKind(3);
    App::SetScreenKind(3);
    App::SetScreenKind(5);
    App::SetScreenKind(4);
    App::SetScreenKind(4);
    // Removed before the last change, which must get by without a callback and add nothing to the
    // list.
    App::ScreenKindChangedCallback = nullptr;
    App::SetScreenKind(1);
    EXPECT_EQ(g_Kinds, (std::vector<int>{3, 5, 4}));
}
