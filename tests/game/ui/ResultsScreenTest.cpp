// The level-complete screen: what it shows of the run against the stored
// best and the par, the slide-in, the durable record, the two-second mark
// and the ways on (continue, restart, back to the level select).

#include "MenuScene.h"

#include "game/ui/HUDController.h"
#include "game/ui/LevelCompleteController.h"
#include "game/level/LevelProgress.h"
#include "persistence/PersistentData.h"

using namespace MenuTests;
using namespace MenuTests::Ids;

namespace {

// Level 11 is the finished run: it leads on to level 12, has 3 coins and a par of 7, and returns
// to level select 10. Level 12 has neither a next level nor a par. Tests call ShowResults by hand
// instead of playing to the exit, then step time across the two-second mark, after which the win
// is counted and the focus and keys come into play. What the screen compares the run with comes
// from the LevelProgress passed in, built by Record.
class ResultsScreenTest : public MenuScene {
protected:
    void SetUp() override
    {
        AddLevel(GameLevel(11, GameLevelProperties(1, 12, 10, 3, 7)));
        AddLevel(GameLevel(12, GameLevelProperties(2, 0, 10, 0, 0)));
        AddLevel(Screen(10));
        Open();
        Go(11);
        results = BehaviourOf<App::LevelCompleteController>(Results);
        ASSERT_NE(results, nullptr);
    }

    // The record of the level with a stored best jump count (0: none stored).
    App::LevelProgress Record(std::uint64_t level, int best)
    {
        App::PersistentData& data = m_Project->GetPersistentData();
        std::string const key = "tobo-stats/" + std::to_string(level);
        // Both values are written before ForLevel reads them; the progress returned reflects what
        // is stored at that moment.
        data.SetBool(key + "/unlocked", true, App::OnConflict::KeepLocal, false);
        // A best of 0 writes nothing and does not erase an earlier one. Within a test, a case
        // without a best must therefore come before the cases that store one for the same level.
        if (best > 0) {
            data.SetInt(key + "/jump-count", best, App::OnConflict::KeepLocal, false);
        }
        return App::LevelProgress::ForLevel(*m_Project, level);
    }
    std::string TextOf(std::uint64_t id) { return Find<App::TextObject>(id)->GetText(); }

    std::shared_ptr<App::LevelCompleteController> results;
};

} // namespace

TEST_F(ResultsScreenTest, TheJumpTargetIsTheBestWhenItBeatsTheParAndOtherwiseThePar)
{
    struct Case {
        std::uint64_t level;
        int best;
        char const* target;
        char const* caption;
    } const cases[] = {
        {11, 5, "5", "BEST"},  {11, 7, "7", "BEST"},   {11, 9, "7", "PAR"},
        {12, 0, "999", "BEST"}, {12, 12, "12", "BEST"}, // level 12 has no par
    };
    // Level 11 has a par of 7: a best of 5 is shown as it is, a tie at 7 still counts as the best,
    // and 9 gives way to the par. Without a par the best is used, and 999 stands for none stored.
    // The controller of level 11 shows the level 12 cases too, since the target follows the record
    // passed in.
    for (Case const& c : cases) {
        results->ShowResults(2, 8, false, Record(c.level, c.best));
        EXPECT_EQ(TextOf(JumpTarget), c.target) << c.level << " best " << c.best;
        EXPECT_EQ(TextOf(JumpCaption), c.caption) << c.level << " best " << c.best;
    }
}

TEST_F(ResultsScreenTest, ShowingHidesTheHudFillsInTheRunAndStartsEveryElementOneViewToTheLeft)
{
    auto const hudLayer = Find<App::Actor>(Hud)->GetLayer();
    auto const resultsLayer = Find<App::Actor>(Results)->GetLayer();
    EXPECT_FALSE(resultsLayer->IsVisible()) << "hidden during play";
    // Taken before ShowResults, which moves the button one view width of 480 to the left.
    b2Vec2 const continueHome = Find<App::Actor>(Continue)->GetPosition();

    results->ShowResults(2, 8, false, Record(11, 0));
    EXPECT_FALSE(hudLayer->IsVisible());
    EXPECT_TRUE(resultsLayer->IsVisible());
    EXPECT_EQ(TextOf(CoinCount), "2");
    EXPECT_EQ(TextOf(CoinTotal), "3");
    EXPECT_EQ(TextOf(JumpCount), "8");
    EXPECT_EQ(LookOf(Salamander), "off");
    EXPECT_FLOAT_EQ(Find<App::Actor>(Continue)->GetPosition().x, continueHome.x - 480.0f);

    // A single step of 1.5 s has to land the elements exactly on their places, without
    // overshooting for want of frames in between.
    Run(1, 1.5f); // the elements have risen (1.0 to 1.5 s)
    EXPECT_FLOAT_EQ(Find<App::Actor>(Continue)->GetPosition().x, continueHome.x);
    EXPECT_FLOAT_EQ(Find<App::Actor>(Continue)->GetPosition().y, continueHome.y);
    EXPECT_EQ(App::GetScreenKind(), static_cast<int>(App::ScreenKind::LevelComplete));
}

TEST_F(ResultsScreenTest, TheCompletionRecordIsDurableAsSoonAsTheResultsShow)
{
    // Stored by hand, as nothing in this test plays the level to its end. ShowResults is then what
    // has to get it onto the disk.
    m_Project->GetPersistentData().SetBool("tobo-stats/11/finished", true, App::OnConflict::BoolOr, true);
    results->ShowResults(2, 8, true, Record(11, 0));
    EXPECT_EQ(LookOf(Salamander), "on");
    // Leaving at once (before the two-second mark) keeps the record.
    CloseProject();
    // A second store opened on the same folder sees only what was written out. The defaults of
    // false and 0 mean that a missing key fails the first check and satisfies the second.
    App::PersistentData reopened(DocumentsPath());
    EXPECT_TRUE(reopened.GetBool("tobo-stats/11/finished", false));
    EXPECT_EQ(reopened.GetInt("win-count-1.0", 0), 0) << "the win is counted at the mark";
}

TEST_F(ResultsScreenTest, TheTwoSecondMarkCountsTheWinOnceAndGivesTheFocus)
{
    results->ShowResults(2, 8, false, Record(11, 0));
    // The clock stands at 1.0 s here and at 2.5 s after the next step, so the mark at 2.0 s is
    // passed without any frame falling on it.
    Run(1, 1.0f);
    EXPECT_EQ(m_Project->GetPersistentData().GetInt("win-count-1.0", 0), 0);
    EXPECT_EQ(Input()->GetFocus(), nullptr);
    Run(1, 1.5f); // one long step across the mark
    EXPECT_EQ(m_Project->GetPersistentData().GetInt("win-count-1.0", 0), 1);
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(Continue));
    // Half a second more past the mark shows that the count is tied to crossing it, not to being
    // beyond it.
    Run(30);
    EXPECT_EQ(m_Project->GetPersistentData().GetInt("win-count-1.0", 0), 1);
    EXPECT_FLOAT_EQ(Find<App::Actor>(Title)->GetPosition().x, 240.0f) << "the title ends centred";
}

TEST_F(ResultsScreenTest, CancelLeadsToTheLevelSelectOnlyAfterTheMark)
{
    results->ShowResults(2, 8, false, Record(11, 0));
    // The press comes at 1.0 s, and the 40 frames after it bring the clock to about 1.67 s, still
    // short of the mark. The next step of 1.0 s passes it, and the same key then leads to level
    // 10.
    Run(1, 1.0f);
    PressKey("esc");
    Run(40);
    EXPECT_TRUE(IsRunning(11));
    Run(1, 1.0f);
    PressKey("esc");
    Run(40);
    EXPECT_TRUE(IsRunning(10));
}

TEST_F(ResultsScreenTest, ContinueOpensTheNextLevelAndRestartThisOne)
{
    results->ShowResults(2, 8, false, Record(11, 0));
    Run(1, 2.5f);
    PressKey("x"); // Continue has the focus
    Run(40);
    ASSERT_TRUE(IsRunning(12));

    // Level 12 has its own controller; the one found in SetUp belonged to level 11.
    results = BehaviourOf<App::LevelCompleteController>(Results);
    // Held weakly, because a shared pointer would itself keep the finished level alive and the
    // expiry check below could never pass.
    std::weak_ptr<App::LevelTask> const finished = m_Project->GetCurrentLevel();
    results->ShowResults(0, 3, false, Record(12, 0));
    Run(1, 2.5f);
    PressKey("left");
    ASSERT_EQ(Input()->GetFocus(), Find<App::Actor>(Restart));
    PressKey("x");
    Run(40);
    // Restarting leads from level 12 to level 12, so the id cannot tell the two runs apart. The
    // expired pointer shows that the old one was released, and the new controller shows no
    // results.
    EXPECT_TRUE(finished.expired()) << "the finished run is gone";
    EXPECT_TRUE(IsRunning(12)) << "level 12 runs afresh";
    EXPECT_FALSE(BehaviourOf<App::LevelCompleteController>(Results)->IsShowing());
}
