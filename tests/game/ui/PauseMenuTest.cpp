// The pause menu: what opening pauses and shows, the slides, the ways of
// closing, and stacks of paused flags that always come back to their base.

#include "MenuScene.h"

#include "util/Exceptions.h"
#include "game/ui/HUDController.h"
#include "game/ui/LevelCompleteController.h"
#include "game/ui/PauseMenuController.h"
#include "game/level/LevelProgress.h"

using namespace MenuTests;
using namespace MenuTests::Ids;

namespace {

// Level 11 is opened by SetUp, and its menu controller, found on the Pause object, is what the
// tests drive through keys, taps, focus loss or direct calls. Run then advances frames, and the
// checks read the controller, the input focus and the flags of the layers. Opening pushes a paused
// flag on layers and closing has to pop the same ones, so most tests end with StacksAtBase. Level
// 13 is the one level here whose first object is removed.
class PauseMenuTest : public MenuScene {
protected:
    void SetUp() override
    {
        AddLevel(GameLevel(11, GameLevelProperties(1, 0, 10, 3, 7)));
        LevelRecord noCamera = GameLevel(13, {});
        // This relies on the camera being the first object that GameLevel builds. With another
        // object in front, level 13 would keep its camera and the animated close would take its
        // usual path.
        noCamera.objects.erase(noCamera.objects.begin());
        AddLevel(noCamera);
        Open();
        Go(11);
        menu = BehaviourOf<App::PauseMenuController>(Pause);
        // A fatal failure in SetUp keeps the test body from running, so the tests use menu without
        // a null check.
        ASSERT_NE(menu, nullptr);
    }

    std::shared_ptr<App::LevelLayer> LayerOf(std::uint64_t id) { return Find<App::IObject>(id)->GetLayer(); }
    // The input behaviour is matched by identity, object by object, because the layer hangs on the
    // object that carries it. The result is null when no object in the level does.
    std::shared_ptr<App::LevelLayer> InputLayer()
    {
        for (auto const& object : Level().GetObjects()) {
            for (auto const& behaviour : object->GetBehaviours()) {
                if (behaviour == Input()) {
                    return object->GetLayer();
                }
            }
        }
        return nullptr;
    }
    // True when every layer's paused stack holds only its base entry.
    bool StacksAtBase()
    {
        for (int i = 0; i < Level().GetLayerCount(); ++i) {
            auto layer = Level().GetLayer(i);
            // A paused layer fails at once, so a base entry of true does not count as being back
            // at base either.
            if (layer->IsPaused()) {
                return false;
            }
            // The depth is probed by popping: with only the base left, PopPaused throws and the
            // layer passes. A pop that succeeds proves an extra entry, and as the layer read as
            // unpaused, pushing false restores what was taken before the failure is reported.
            try {
                layer->PopPaused();
                layer->PushPaused(false);
                return false;
            } catch (ZUtil::InvalidOperationException const&) {
            }
        }
        return true;
    }

    std::shared_ptr<App::PauseMenuController> menu;
};

} // namespace

TEST_F(PauseMenuTest, CancelOpensTheMenuOverAPausedLevelAndClosesItAgain)
{
    // Read before the menu opens, because the slide moves the button away from this place and has
    // to bring it back.
    b2Vec2 const restartHome = Find<App::Actor>(PauseRestart)->GetPosition();
    ASSERT_FALSE(LayerOf(Pause)->IsVisible());

    PressKey("esc");
    EXPECT_TRUE(menu->IsOpen());
    EXPECT_EQ(App::GetScreenKind(), static_cast<int>(App::ScreenKind::PauseMenu));
    EXPECT_TRUE(Level().IsPhysicsPaused());
    EXPECT_TRUE(LayerOf(Results)->IsPaused());
    EXPECT_TRUE(LayerOf(Hud)->IsPaused());
    // The menu's own layer and the input's layer stay unpaused while the others stop; the second
    // cancel press below still has to be handled.
    EXPECT_FALSE(LayerOf(Pause)->IsPaused());
    EXPECT_FALSE(InputLayer()->IsPaused());
    EXPECT_FALSE(LayerOf(Hud)->IsVisible());
    EXPECT_TRUE(LayerOf(Pause)->IsVisible());
    auto const background = Find<App::Actor>(Background);
    EXPECT_EQ(background->GetPosition(), b2Vec2(240, 160)) << "fitted over the view";
    EXPECT_EQ(background->GetHalfSize(), b2Vec2(240, 160));

    Run(10); // the slide-in takes 0.15 s
    EXPECT_EQ(Find<App::Actor>(PauseRestart)->GetPosition(), restartHome);
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(PauseRestart));

    // An animated close has two stages: the press marks the menu as closing and drops the focus,
    // and the paused flags are given back when the slide ends. Twelve frames are 0.2 s, longer
    // than the 0.15 s slide.
    PressKey("esc");
    EXPECT_TRUE(menu->IsClosing());
    EXPECT_EQ(Input()->GetFocus(), nullptr);
    Run(12);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(App::GetScreenKind(), static_cast<int>(App::ScreenKind::Playing));
    EXPECT_FALSE(Level().IsPhysicsPaused());
    EXPECT_TRUE(LayerOf(Hud)->IsVisible());
    EXPECT_FALSE(LayerOf(Pause)->IsVisible());
    EXPECT_TRUE(StacksAtBase());
}

TEST_F(PauseMenuTest, TheMenuKeyOpensButNeverCloses)
{
    PressKey("menu");
    EXPECT_TRUE(menu->IsOpen());
    PressKey("menu");
    // As long as the cancel test gives a close to finish, so a close wrongly started by the second
    // press would show here.
    Run(12);
    EXPECT_TRUE(menu->IsOpen());
    EXPECT_FALSE(menu->IsClosing());
}

TEST_F(PauseMenuTest, RestartClosesAtOnceAndHasTheHudRestoreTheSnapshot)
{
    PressKey("esc");
    Run(10);
    PressKey("x"); // the restart button has the focus
    EXPECT_FALSE(menu->IsOpen());
    // The paused flags may be back already or may wait for the restore, so either state is
    // accepted right after the press. One second later only the base state will do.
    EXPECT_TRUE(StacksAtBase() || Level().IsRestorePending());
    EXPECT_TRUE(BehaviourOf<App::HUDController>(Hud)->IsRestoring());
    Run(60);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_TRUE(StacksAtBase());
    EXPECT_FALSE(Level().IsPhysicsPaused());
}

TEST_F(PauseMenuTest, NoWayOfOpeningWorksWhileResultsShowOrARestoreIsPending)
{
    // With the restore requested but no frame run yet, both the direct call and the focus loss
    // have to be turned away.
    Level().RequestRestoreState(false, false);
    menu->Open(true);
    m_Engine.NotifyDeactivated();
    EXPECT_FALSE(menu->IsOpen()) << "a restore is pending";
    EXPECT_EQ(App::GetScreenKind(), static_cast<int>(App::ScreenKind::PauseMenu)) << "reported all the same";
    Run(3);
    EXPECT_TRUE(StacksAtBase());

    auto results = BehaviourOf<App::LevelCompleteController>(Results);
    results->ShowResults(1, 1, false, App::LevelProgress::ForLevel(*m_Project, 11));
    // Clearing the kind gives the later check its meaning: LevelComplete can then only have been
    // set again after this point.
    App::SetScreenKind(0);
    PressKey("esc");
    EXPECT_FALSE(menu->IsOpen());
    m_Engine.NotifyDeactivated();
    EXPECT_FALSE(menu->IsOpen());
    Run(1);
    EXPECT_EQ(App::GetScreenKind(), static_cast<int>(App::ScreenKind::LevelComplete));
    EXPECT_TRUE(StacksAtBase());
}

TEST_F(PauseMenuTest, LosingTheFocusOpensTheMenuAtOnceWithItsFocus)
{
    // No frame runs before the checks, so this way of opening has to skip the slide and give the
    // focus immediately.
    m_Engine.NotifyDeactivated();
    EXPECT_TRUE(menu->IsOpen());
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(PauseRestart));
    // A second loss of focus while the menu is open must not push the paused flags again; one
    // Close would then leave an entry behind and StacksAtBase would fail.
    m_Engine.NotifyDeactivated();
    menu->Close(false);
    menu->DisableAutoPause();
    m_Engine.NotifyDeactivated();
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_TRUE(StacksAtBase());
}

TEST_F(PauseMenuTest, ARestoreBringsTheLayersBackInLineWithTheRestoredMenu)
{
    // The snapshot holds a closed menu, while the layers are paused by the time it is restored.
    // The flags pushed on opening therefore have to be popped as part of the restore, with no
    // frame in between.
    Level().TakeSnapshot();
    PressKey("esc");
    ASSERT_TRUE(menu->IsOpen());
    Level().RestoreSnapshot();
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_TRUE(StacksAtBase());
    EXPECT_FALSE(Level().IsPhysicsPaused());
    EXPECT_TRUE(LayerOf(Hud)->IsVisible());
}

TEST_F(PauseMenuTest, ALayerMadeWhileTheMenuIsOpenIsNotPoppedOnClosing)
{
    PressKey("esc");
    // This layer never received the menu's paused flag. Closing must pop only the layers that were
    // pushed, or it would reach for this one's base entry.
    auto const late = Level().CreateLayer();
    menu->Close(false);
    EXPECT_FALSE(late->IsPaused());
    EXPECT_TRUE(StacksAtBase());
}

TEST_F(PauseMenuTest, WithoutACameraAnAnimatedCloseStillCompletes)
{
    Go(13);
    // The controller found in SetUp belongs to level 11, so it is looked up again in the new
    // level.
    menu = BehaviourOf<App::PauseMenuController>(Pause);
    PressKey("esc");
    ASSERT_TRUE(menu->IsOpen());
    // No Run call follows, so without a camera the close must be complete by the time the key
    // press returns.
    PressKey("esc");
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_TRUE(StacksAtBase());
}

TEST_F(PauseMenuTest, TheHudsMenuButtonOpensTheMenuWithItsSlide)
{
    // Unlike a loss of focus, the tap opens with the slide, so the focus is still empty at first
    // and arrives within the next ten frames.
    Tap(440, 290);
    EXPECT_TRUE(menu->IsOpen());
    EXPECT_EQ(Input()->GetFocus(), nullptr) << "the focus comes when the slide ends";
    Run(10);
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(PauseRestart));
    EXPECT_TRUE(Find<App::Actor>(Ids::HudMenu)->GetLayer()->IsPaused());
}
