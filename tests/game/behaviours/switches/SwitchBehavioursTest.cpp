/*
 * Presses switches by letting bodies touch their sensors, then checks which blocks and switches
 * flip, what sounds and which look is shown. A press sends the switch's mask to the targets it
 * collected when it started, so the order in which a test places objects matters. Blocks turn
 * solid or absent by enabling their body, and a timed switch sends the same mask again when its
 * time is up. Most tests drive everything through frames, but some call the flip directly or step
 * physics and update apart, to look at one part alone.
 */
#include "game/behaviours/switches/AlternatorBlockBehaviour.h"
#include "game/behaviours/switches/AlternatorSwitchBehaviour.h"
#include "game/behaviours/switches/AlternatorTimerSwitchBehaviour.h"
#include "game/ui/HUDController.h"

#include "util/SaveKeys.h"

#include "support/SwitchScene.h"

namespace {

using namespace SwitchTests;
using App::ActletMatrix;
using App::AlternatorBlockBehaviour;
using App::AlternatorSwitchBehaviour;
using App::AlternatorTimerSwitchBehaviour;

class SwitchBehavioursTest : public SwitchScene {
protected:
    // The kind is the behaviour's name, so the same helper places plain and timed switches. The
    // switch is 32 pixels square and spans 16 pixels to each side of the given point.
    std::shared_ptr<App::Actor> PlaceSwitch(b2Vec2 const& at, Props const& properties,
                                            std::string const& kind = "AlternatorSwitchBehaviour")
    {
        return PlaceActor(Around(at, 32, 32), {{kind, properties}});
    }

    std::shared_ptr<ActletMatrix> PlaceBlock(b2Vec2 const& at, Props const& behaviour, Props const& object = {})
    {
        return Place<ActletMatrix>(Object(App::ObjectType::ActletMatrix, Around(at, 64, 32),
                                          {{"AlternatorBlockBehaviour", behaviour}}, object));
    }

    // A loose body without gravity, so it rests where it is put.
    std::shared_ptr<App::Actor> PlaceWeight(b2Vec2 const& at)
    {
        return PlaceActor(Around(at, 10, 10), {{"BoxPhysicsBehaviour", {{"isGravitated", "0"}}}});
    }

    // A block's state is read from its physics: when it is absent its body is disabled, so nothing
    // can collide with it.
    static bool IsSolid(std::shared_ptr<ActletMatrix> const& block)
    {
        return BehaviourOf<App::BoxGroupPhysicsBehaviour>(block)->GetBody()->IsEnabled();
    }
};

TEST_F(SwitchBehavioursTest, PressOnTheUpperSensorSoundsOnceAndFlipsEveryTargetOfItsMaskItselfIncluded)
{
    auto channelOne = PlaceBlock({400, 100}, {{"AlternationMask", "1"}});
    auto channelTwo = PlaceBlock({500, 100}, {{"AlternationMask", "2"}});
    // Mask 3 contains bit 1, so the press reaches this switch too. It starts on, so being flipped
    // turns it off while the pressed switch turns on; targets are toggled, not set to the sender's
    // state.
    auto sibling = PlaceSwitch({600, 100}, {{"AlternationMask", "3"}, {"Alternation", "1"}});
    auto pressed = PlaceSwitch({200, 100}, {{"AlternationMask", "1"}});
    auto press = BehaviourOf<AlternatorSwitchBehaviour>(pressed);
    ASSERT_FALSE(press->IsOn());
    ASSERT_FALSE(IsSolid(channelOne));

    // Two bodies begin touching the upper sensor in the same sub-step: one press.
    PlaceWeight({195, 120});
    PlaceWeight({205, 120});
    Run();

    EXPECT_EQ(Playing("switch"), 1);
    EXPECT_TRUE(press->IsOn());
    EXPECT_EQ(pressed->GetCurrentAnimation(), pressed->GetAnimationInstance("on", "on"));
    EXPECT_TRUE(IsSolid(channelOne));
    EXPECT_FALSE(IsSolid(channelTwo));
    EXPECT_FALSE(BehaviourOf<AlternatorSwitchBehaviour>(sibling)->IsOn()) << "a switch sharing a bit moves with it";

    // The weights stay on the upper sensor, which no longer reacts; a touch from below presses again.
    Run(5);
    EXPECT_TRUE(press->IsOn());
    // The switch's bottom is at 84 and this weight covers y 69 to 79, so it meets the lower
    // sensor, the one that reacts while the switch is on.
    PlaceWeight({200, 74});
    Run();
    EXPECT_FALSE(press->IsOn());
    EXPECT_FALSE(IsSolid(channelOne));
    EXPECT_EQ(Playing("switch"), 2);
}

// A switch standing on the ground has its lower sensor just under the
// surface: a body dropped onto the switch turns it on, and landing on the
// ground there does not turn it off again.
TEST_F(SwitchBehavioursTest, ALandingOnASwitchStandingOnTheGroundTurnsItOnAndLeavesItOn)
{
    // The ground's top at 84 is the switch's bottom, which is 100 less half of 32.
    PlaceGround(FxTests::Box(100, 60, 300, 84));
    auto pressed = PlaceSwitch({200, 100}, {{"AlternationMask", "1"}});
    auto press = BehaviourOf<AlternatorSwitchBehaviour>(pressed);
    auto weight = PlaceActor(Around({200, 130}, 10, 10), {{"BoxPhysicsBehaviour", {}}});
    Run(90);
    // 89 is the ground's top at 84 plus the weight's half height of 5. The switch itself is not
    // solid, so the weight falls through it to the ground.
    ASSERT_NEAR(weight->GetPosition().y, 89.0f, 2.0f) << "the weight lies on the ground";
    EXPECT_TRUE(press->IsOn());
    EXPECT_EQ(Playing("switch"), 1);
}

TEST_F(SwitchBehavioursTest, SwitchWithoutMaskSoundsButNothingChanges)
{
    auto block = PlaceBlock({400, 100}, {{"AlternationMask", "1"}});
    auto pressed = PlaceSwitch({200, 100}, {});
    PlaceWeight({200, 120});
    Run();
    EXPECT_EQ(Playing("switch"), 1);
    // With no mask there is no bit to share, so the press does not even flip the switch that sent
    // it.
    EXPECT_FALSE(BehaviourOf<AlternatorSwitchBehaviour>(pressed)->IsOn());
    EXPECT_FALSE(IsSolid(block));
}

TEST_F(SwitchBehavioursTest, SenderReachesOnlyTargetsThatWereLiveWhenItStarted)
{
    auto early = PlaceBlock({400, 100}, {{"AlternationMask", "1"}});
    auto pressed = PlaceSwitch({200, 100}, {{"AlternationMask", "1"}});
    // Same mask as the early block, but placed after the switch; only the order of placing
    // differs.
    auto late = PlaceBlock({600, 100}, {{"AlternationMask", "1"}});
    PlaceWeight({200, 120});
    Run();
    EXPECT_TRUE(IsSolid(early));
    EXPECT_FALSE(IsSolid(late)) << "spawned after the switch collected its targets";
    EXPECT_TRUE(BehaviourOf<AlternatorSwitchBehaviour>(pressed)->IsOn());
}

TEST_F(SwitchBehavioursTest, BlockListensOnItsBehavioursMaskOverTheObjectsAndShowsTheNewStateFromItsStart)
{
    // "listens" is the mask that must flip the block and "deaf" one that must not. The second case
    // sets both levels, so the behaviour's 4 has to win over the object's 2.
    struct Case {
        Props behaviour;
        Props object;
        unsigned int listens;
        unsigned int deaf;
    };
    std::vector<Case> const cases{{{}, {{"AlternationMask", "2"}}, 2U, 4U},
                                  {{{"AlternationMask", "4"}}, {{"AlternationMask", "2"}}, 4U, 2U},
                                  {{{"AlternationMask", "1"}}, {}, 1U, 2U}};
    float x = 100.0f;
    for (Case const& c : cases) {
        // Moves 100 pixels to the right each round, so the 64-pixel wide blocks do not overlap.
        auto matrix = PlaceBlock({x += 100.0f, 100}, c.behaviour, c.object);
        auto block = BehaviourOf<AlternatorBlockBehaviour>(matrix);
        block->Alternate(c.deaf);
        EXPECT_FALSE(block->IsOn()) << c.listens;
        Run(3);
        block->Alternate(c.listens);
        EXPECT_TRUE(block->IsOn()) << c.listens;
        EXPECT_TRUE(IsSolid(matrix));
        // All cells share this one instance, so they show the same frame, unlike the spikes, whose
        // cells have an instance each.
        auto on = matrix->GetAnimationInstance("on", "on");
        for (int i = 0; i < matrix->GetCellCount(); ++i) {
            EXPECT_EQ(matrix->GetCellAnimation(i), on);
        }
    }
}

TEST_F(SwitchBehavioursTest, AbsentBlockLetsABodyFallThroughAndASolidOneHoldsIt)
{
    auto matrix = PlaceBlock({200, 100}, {{"AlternationMask", "1"}});
    auto falling = PlaceActor(Around({200, 160}, 10, 10), {{"BoxPhysicsBehaviour", {}}});
    Run(40);
    // The block spans y 84 to 116, so a centre below 80 is past its underside.
    EXPECT_LT(falling->GetPosition().y, 80.0f) << "nothing stops it while the block is absent";

    BehaviourOf<AlternatorBlockBehaviour>(matrix)->Alternate(1);
    falling->SetPosition({200, 160});
    Push(falling, {0, 0});
    Run(90);
    // The block's top at 116 plus the body's half height of 5 gives 121.
    EXPECT_NEAR(falling->GetPosition().y, 121.0f, 2.0f) << "it rests on top of the block";
}

TEST_F(SwitchBehavioursTest, BlockRestoreShowsTheSavedStatesLookWithoutRestartingIt)
{
    auto matrix = PlaceBlock({200, 100}, {{"AlternationMask", "1"}, {"Alternation", "1"}});
    auto block = BehaviourOf<AlternatorBlockBehaviour>(matrix);
    Run(1);
    Level().TakeSnapshot();
    // Flips the block away from its saved state, so the restore must change the body, the flag and
    // the look back to solid.
    block->Alternate(1);
    Run(1);
    ASSERT_FALSE(IsSolid(matrix));
    Level().RestoreSnapshot();
    EXPECT_TRUE(block->IsOn());
    EXPECT_EQ(block->GetMask(), 1U);
    EXPECT_TRUE(IsSolid(matrix));
    EXPECT_EQ(matrix->GetCellAnimation(0), matrix->GetAnimationInstance("on", "on"));
}

TEST_F(SwitchBehavioursTest, TimedSwitchFlipsItsTargetsOnAPressAndBackAfterItsTime)
{
    auto matrix = PlaceBlock({400, 100}, {{"AlternationMask", "1"}});
    // The half second is the time until the targets flip back; the switch's own "on" look is
    // shorter and ends while the countdown is still running.
    auto actor = PlaceSwitch({200, 100}, {{"AlternationMask", "1"}, {"Time", "0.5"}}, "AlternatorTimerSwitchBehaviour");
    auto timer = BehaviourOf<AlternatorTimerSwitchBehaviour>(actor);
    ASSERT_FALSE(IsSolid(matrix)) << "starting the switch sends nothing";
    EXPECT_EQ(actor->GetCurrentAnimation(), actor->GetAnimationInstance("off", "off"));

    auto weight = PlaceWeight({200, 112});
    Run();
    EXPECT_TRUE(timer->IsActive());
    EXPECT_TRUE(IsSolid(matrix));
    Run();
    EXPECT_EQ(actor->GetCurrentAnimation(), actor->GetAnimationInstance("on", "on")) << "from the next update on";
    Run(14);
    EXPECT_EQ(actor->GetCurrentAnimation(), actor->GetAnimationInstance("off", "off")) << "the on look lasts 0.2 s";

    // Touching again while it runs restarts the countdown without another flip.
    weight->SetPosition({200, 160});
    Run(2);
    weight->SetPosition({200, 112});
    Run();
    EXPECT_EQ(Playing("switch"), 2);
    EXPECT_TRUE(IsSolid(matrix));
    // The elapsed time is near 0 again, which shows the restart; the earlier frames alone had
    // already taken it past the 0.2 seconds of the look.
    EXPECT_LT(timer->GetElapsed(), 0.02f);

    // Counted from the second touch: 26 frames are still within the half second, and the next four
    // carry it over the end.
    Run(26);
    EXPECT_TRUE(IsSolid(matrix));
    Run(4);
    EXPECT_FALSE(timer->IsActive());
    EXPECT_FALSE(IsSolid(matrix)) << "the time ran out: the targets flipped back";
}

TEST_F(SwitchBehavioursTest, TimedSwitchStartsTheHudCountdownOnEveryPress)
{
    m_Level->Registry().Register<App::HUDController>("HUDController");
    auto holder = PlaceActor(Around({0, 0}, 2, 2), {{"HUDController", {}}});
    auto hud = BehaviourOf<App::HUDController>(holder);
    ASSERT_TRUE(hud);
    PlaceSwitch({200, 100}, {{"AlternationMask", "1"}, {"Time", "3"}}, "AlternatorTimerSwitchBehaviour");
    PlaceWeight({200, 112});
    Run();
    EXPECT_TRUE(hud->IsSwitchActive());
    // The tolerance allows for the time that has already passed since the press.
    EXPECT_NEAR(hud->GetSwitchTimeRemaining(), 3.0f, 0.1f);
}

TEST_F(SwitchBehavioursTest, TimedSwitchWithoutTimeFlipsBackAtTheNextUpdateThatHasTime)
{
    auto matrix = PlaceBlock({400, 100}, {{"AlternationMask", "1"}});
    auto actor = PlaceSwitch({200, 100}, {{"AlternationMask", "1"}}, "AlternatorTimerSwitchBehaviour");
    PlaceWeight({200, 112});
    Level().StartPendingObjects();
    // Stepping the collision world by hand makes the contact, and so the press, without updating
    // the switch. Otherwise an update could flip the targets back before the check sees them
    // solid.
    Level().GetCollisionWorld()->Step(ZUtil::TimeStep(1, FxTests::FrameTime, FxTests::FrameTime));
    ASSERT_TRUE(IsSolid(matrix));
    // A default time step carries no time. Even with a time of 0, the switch must wait for an
    // update in which time passes.
    actor->Update(ZUtil::TimeStep());
    EXPECT_TRUE(IsSolid(matrix)) << "a paused frame keeps them flipped";
    actor->Update(ZUtil::TimeStep(1, FxTests::FrameTime, FxTests::FrameTime));
    EXPECT_FALSE(IsSolid(matrix));
}

TEST_F(SwitchBehavioursTest, SwitchesSnapshotsRoundTripTheirKeys)
{
    // Mask 6 does not meet the timed switch's mask 1, so that press leaves this switch alone,
    // while the direct call with 4 below does flip it.
    auto plain = PlaceSwitch({200, 100}, {{"AlternationMask", "6"}});
    auto timed = PlaceSwitch({400, 100}, {{"AlternationMask", "1"}, {"Time", "2"}}, "AlternatorTimerSwitchBehaviour");
    PlaceWeight({400, 112});
    Run(3);
    auto timer = BehaviourOf<AlternatorTimerSwitchBehaviour>(timed);
    ASSERT_TRUE(timer->IsActive());
    Level().TakeSnapshot();
    // No frame runs between the snapshot and this reading, so it equals the saved value that the
    // restore has to bring back.
    float const elapsed = timer->GetElapsed();
    BehaviourOf<AlternatorSwitchBehaviour>(plain)->Alternate(4);
    // Lets the countdown move on from the saved time, so an elapsed time that was not restored
    // would show.
    Run(30);
    Level().RestoreSnapshot();
    EXPECT_TRUE(timer->IsActive());
    EXPECT_FLOAT_EQ(timer->GetElapsed(), elapsed);
    EXPECT_FALSE(BehaviourOf<AlternatorSwitchBehaviour>(plain)->IsOn());
    EXPECT_EQ(BehaviourOf<AlternatorSwitchBehaviour>(plain)->GetMask(), 6U);
}

} // namespace
