/*
 * Drives a HUD controller directly, in a scene built in memory. The fixture's constructor places a
 * d-pad actor and then a controller actor that names it by id, so the d-pad has to come first. The
 * tests step the scene with Run and read the controller's answers: the direction for a touch, the
 * restore flag that stays up until the snapshot is back, and the time left on the switch
 * countdown.
 */
#include "game/behaviours/player/HeroScene.h"

#include "engine/core/BufferedInput.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

using namespace HeroTests;

namespace {

// A d-pad actor of 40 by 40 units centred at (100, 60) and the HUD that names it.
class HUDControllerTest : public HeroScene {
protected:
    HUDControllerTest()
    {
        auto dpad = Place(App::ObjectType::Actor, ScreenClass, FxTests::Around(b2Vec2(100, 60), 40, 40), {});
        auto object = Place(App::ObjectType::Actor, ScreenClass, FxTests::Around(b2Vec2(0, 0), 2, 2),
                            {BehaviourRecord{1, "HUDController", {{"dpad", std::to_string(dpad->GetId())}}}});
        hud = std::dynamic_pointer_cast<App::HUDController>(object->GetBehaviours().at(0));
    }
    // The d-pad's answer for a touch at a world point (the camera shows 2 pixels a unit).
    int TouchAt(float x, float y)
    {
        // World (240, 160) is the middle of a 960 by 640 screen. For x = 90 this gives 480 - 300 =
        // 180. For y = 60 the next line gives 120, which is passed on as 640 - 120 = 520 because
        // the pointer's y runs the other way.
        float const sx = 480.0f + (x - 240.0f) * 2.0f;
        float const sy = 320.0f + (y - 160.0f) * 2.0f;
        // Each touch has a new id and needs a frame before the buffered input reports it. The
        // release gets a frame too, so the next touch starts with no pointer down.
        m_Engine.PointerPressed(++m_Touch, sx, 640.0f - sy, 0.0f);
        Run(1);
        int const direction = hud->GetDPadDirection(m_Engine.GetBufferedInput()->GetPrimaryPointer());
        m_Engine.PointerReleased(m_Touch, sx, 640.0f - sy, 0.0f);
        Run(1);
        return direction;
    }

    std::shared_ptr<App::HUDController> hud;
    std::uint64_t m_Touch = 0;
};

} // namespace

// The actor reaches 20 units from (100, 60), but touches 35 away still count and those 38 away do
// not. The centre line itself, x = 100, belongs to the right half.
TEST_F(HUDControllerTest, TheDPadAnswersWhichHalfOfItsGrownBoxATouchIsOn)
{
    struct Case {
        float x, y;
        int direction;
    };
    for (Case const c : {Case{90, 60, -1}, Case{100, 60, 1}, Case{110, 60, 1}, Case{65, 60, -1}, Case{135, 95, 1},
                         Case{62, 60, 0}, Case{100, 98, 0}}) {
        EXPECT_EQ(TouchAt(c.x, c.y), c.direction) << c.x << ", " << c.y;
    }
}

TEST_F(HUDControllerTest, ARestoreIsAskedForOnceUntilTheSnapshotBringsTheFlagBack)
{
    // The snapshot is taken while the flag is down, so bringing it back is what clears the flag.
    Level().RequestSaveState();
    Run(1);
    EXPECT_FALSE(hud->IsRestoring());
    hud->StartRestore();
    EXPECT_TRUE(hud->IsRestoring());
    EXPECT_TRUE(Level().IsRestorePending());
    hud->StartRestore();
    // Waits at most 120 frames for the level to carry out the restore.
    RunUntil([&] { return !Level().IsRestorePending(); }, 120);
    Run(1);
    EXPECT_FALSE(hud->IsRestoring());
}

TEST_F(HUDControllerTest, TheSwitchCountdownRunsDownAndAResetOnlyChangesItsTime)
{
    hud->StartSwitchTimer(b2Vec2(10, 10), 1.0f);
    EXPECT_TRUE(hud->IsSwitchActive());
    Run(30);
    EXPECT_NEAR(hud->GetSwitchTimeRemaining(), 0.5f, 1e-3f);
    hud->StartSwitchTimer(b2Vec2(50, 50), 2.0f);
    EXPECT_FLOAT_EQ(hud->GetSwitchTimeRemaining(), 2.0f);
    // Two seconds are 120 frames; one more covers rounding in the summed steps.
    Run(121);
    EXPECT_EQ(hud->GetSwitchTimeRemaining(), 0.0f);
    EXPECT_FALSE(hud->IsSwitchActive());
}
