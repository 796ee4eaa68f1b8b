/*
 * Places spikes, animated toggles and sleeping actors in a switch scene and checks how they change
 * state by mask, by contact and by distance. Harm is observed through a recorder behaviour on a
 * victim, through the hero's death or through an enemy's death. Look is observed by comparing the
 * current animation with the instance kept under a given name. Several tests take a snapshot,
 * change the state and restore it, to show that flags and looks come back together.
 */
#include "game/behaviours/common/IKillableEnemyAffector.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/behaviours/switches/AnimationToggleBehaviour.h"
#include "game/behaviours/switches/ProximityActivateBehaviour.h"
#include "game/behaviours/switches/SpikeGroupBehaviour.h"

#include "support/SwitchScene.h"

namespace {

using namespace SwitchTests;
using App::ActletMatrix;
using App::SpikeGroupBehaviour;

// Stands for whatever deadly things hurt: counts the hurts it is told of.
class HurtRecorder : public App::Behaviour<App::Actor>, public App::IKillableEnemyAffector {
public:
    // Uses the constructor form the registry needs to build the behaviour from its name; the level
    // task is not used.
    HurtRecorder(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask*)
        : Behaviour(id, data)
    {
    }
    void OnEnemyKilled(b2Vec2 const&, b2Vec2 const&, float) override {}
    void OnHitByEnemy() override { ++hurts; }
    int hurts = 0;
};

class SpikesToggleProximityTest : public SwitchScene {
protected:
    // Registers the recorder by name before a test body runs, since the victims' records refer to
    // it.
    SpikesToggleProximityTest() { m_Level->Registry().Register<HurtRecorder>("HurtRecorder"); }

    std::shared_ptr<ActletMatrix> PlaceSpikes(b2AABB const& box, Props const& behaviour, Props object = {})
    {
        // The map is a by-value copy, so the caller's properties stay untouched, and emplace
        // leaves a default animation the caller has already chosen.
        object.emplace("defaultAnimation", std::to_string(IdleClip));
        return Place<ActletMatrix>(
            Object(App::ObjectType::ActletMatrix, box, {{"SpikeGroupBehaviour", behaviour}}, object));
    }

    // A body without gravity that counts its hurts.
    std::shared_ptr<App::Actor> PlaceVictim(b2Vec2 const& at)
    {
        return PlaceActor(Around(at, 10, 10),
                          {{"BoxPhysicsBehaviour", {{"isGravitated", "0"}, {"fixedRotation", "1"}}},
                           {"HurtRecorder", {}}});
    }

    // Differs from other actors by its class id, which is what the proximity behaviour looks for.
    // It has no behaviours, so it stays where a test puts it.
    std::shared_ptr<App::Actor> PlaceTracked(b2Vec2 const& at)
    {
        ObjectRecord record = Object(App::ObjectType::Actor, Around(at, 10, 10), {});
        record.classId = TrackedClass;
        return Place<App::Actor>(record);
    }

    // Reads through the pointer without a check, so it is only for actors made by PlaceVictim.
    static int HurtsOf(std::shared_ptr<App::Actor> const& victim) { return BehaviourOf<HurtRecorder>(victim)->hurts; }
};

TEST_F(SpikesToggleProximityTest, IdleSpikesStartOnAWaveRunningAcrossTheField)
{
    // Cells centred at (150, 100) and (100, 150) with a one-second idle clip.
    auto first = PlaceSpikes(Around({150, 100}, 32, 32), {});
    auto second = PlaceSpikes(Around({100, 150}, 32, 32), {});
    // The first cell's clip is kept under "idle0"; asking for the same name returns the instance
    // that is playing, not a new one.
    EXPECT_EQ(first->GetCellAnimation(0), first->GetAnimationInstance("idle0", IdleClip));
    // The starting time depends on where the cell stands: the same one-second clip begins at 0.75
    // for one position and at 0.25 for the other, so neighbouring fields do not move in step.
    EXPECT_FLOAT_EQ(TimeOf(first->GetCellAnimation(0)), 0.75f);
    EXPECT_FLOAT_EQ(TimeOf(second->GetCellAnimation(0)), 0.25f);
}

TEST_F(SpikesToggleProximityTest, ExtendedSpikesHurtWhatBeginsTouchingThemAndRetractedOnesCarryItUnharmed)
{
    // Without an "alternation" value spikes start extended, as the tests below rely on; the 0
    // makes this group start retracted.
    auto spikes = PlaceSpikes(FxTests::Box(100, 0, 300, 32), {{"alternationMask", "1"}, {"alternation", "0"}});
    auto group = BehaviourOf<SpikeGroupBehaviour>(spikes);
    // The victim is 10 pixels high, so at y 36 its bottom is at 31, one pixel into the group's top
    // at 32. The contact therefore exists before the spikes extend.
    auto victim = PlaceVictim({150, 36});
    Run(5);
    EXPECT_EQ(HurtsOf(victim), 0) << "retracted: harmless, and solid to stand on";
    EXPECT_TRUE(BehaviourOf<App::BoxGroupPhysicsBehaviour>(spikes)->GetBody()->IsEnabled());

    // The victim's contact began while the spikes were in. Extending starts no new contact, so
    // nothing tells the victim of a hurt.
    group->Alternate(1);
    Run(5);
    EXPECT_EQ(HurtsOf(victim), 0) << "extending under an actor already touching does not hurt it";

    // This one starts at y 60, clear of the spikes, and well to the side of the first victim. Its
    // contact begins only after the group has extended.
    auto next = PlaceVictim({250, 60});
    Push(next, {0, -200});
    Run(20);
    EXPECT_EQ(HurtsOf(next), 1) << "a contact that begins while extended hurts, once";
}

TEST_F(SpikesToggleProximityTest, ExtendedSpikesKillTheHero)
{
    PlaceSpikes(FxTests::Box(100, 0, 300, 32), {});
    auto player = PlacePlayer(Around({200, 60}, 16, 16));
    Push(player, {0, -200});
    Run(20);
    EXPECT_TRUE(BehaviourOf<App::RuxPlayerBehaviour>(player)->IsDead());
}

TEST_F(SpikesToggleProximityTest, ExtendedSpikesKillAnEnemyThatFallsOnThemOnce)
{
    PlaceSpikes(FxTests::Box(100, 0, 300, 32), {});
    auto enemy = PlaceActor(Around({200, 60}, 16, 16),
                            {{"BoxPhysicsBehaviour", {{"isGravitated", "0"}, {"fixedRotation", "1"}}},
                             {"KillableEnemyBehaviour", {}}});
    // A second fixture: two contacts begin in the same sub-step.
    b2PolygonShape extra;
    extra.SetAsBox(0.1f, 0.1f, b2Vec2(0.0f, -0.1f), 0.0f);
    BodyOf(enemy)->CreateFixture(&extra, 1.0f);
    Push(enemy, {0, -200});
    Run(20);
    auto killable = BehaviourOf<App::KillableEnemyBehaviour>(enemy);
    EXPECT_TRUE(killable->IsDead());
    EXPECT_FALSE(enemy->IsVisible());
    // A single explosion shows that the death is handled once, even though the enemy has more than
    // one fixture to touch the spikes with.
    EXPECT_EQ(Playing("enemyexplosion"), 1);
}

TEST_F(SpikesToggleProximityTest, SensorSpikesHurtWhatPassesIntoThem)
{
    auto spikes = PlaceSpikes(FxTests::Box(100, 0, 300, 32), {{"sensor", "1"}});
    auto victim = PlaceVictim({200, 60});
    Push(victim, {0, -200});
    Run(20);
    EXPECT_EQ(HurtsOf(victim), 1);
    // On a solid group the victim would stop with its centre at 37, which is the top at 32 plus
    // its half height of 5. Being below 30 proves that the sensor did not hold it.
    EXPECT_LT(victim->GetPosition().y, 30.0f) << "it passed into the group";
}

TEST_F(SpikesToggleProximityTest, AlternationPlaysTheTransitionThenSettlesOnTheStatesLookAndRestoreShowsIt)
{
    auto spikes = PlaceSpikes(FxTests::Box(0, 0, 64, 32), {{"alternationMask", "2"}});
    auto group = BehaviourOf<SpikeGroupBehaviour>(spikes);
    group->Alternate(1);
    EXPECT_TRUE(group->IsExtended()) << "mask 1 does not meet channel 2";
    // Taken while the group is still extended with its idle look, which is what the restore
    // further down has to bring back.
    Level().TakeSnapshot();

    group->Alternate(2);
    EXPECT_FALSE(group->IsExtended());
    for (int i = 0; i < 2; ++i) {
        // Each cell has its own instance, "close0" and "close1", so the cells can run the
        // transition independently of each other.
        EXPECT_EQ(spikes->GetCellAnimation(i), spikes->GetAnimationInstance("close" + std::to_string(i), "close"));
    }
    // Has to outlast the close clip, because the "off" look is taken up only when that clip has
    // ended.
    Run(20);
    EXPECT_EQ(spikes->GetCellAnimation(1), spikes->GetAnimationInstance("off1", "off"))
        << "after the close clip ran out";

    Level().RestoreSnapshot();
    EXPECT_TRUE(group->IsExtended());
    // The restore goes straight to the idle look of the saved state, without playing a transition
    // back.
    EXPECT_EQ(spikes->GetCellAnimation(1), spikes->GetAnimationInstance("idle1", IdleClip));
}

TEST_F(SpikesToggleProximityTest, MaskedSpikesWithoutDefaultAnimationStillSwitchAndRestore)
{
    // Built without PlaceSpikes, because that helper adds a default animation and this case needs
    // a group that has none.
    auto spikes = Place<ActletMatrix>(Object(App::ObjectType::ActletMatrix, FxTests::Box(0, 0, 96, 32),
                                             {{"SpikeGroupBehaviour", {{"alternationMask", "1"}}}}));
    auto group = BehaviourOf<SpikeGroupBehaviour>(spikes);
    Level().TakeSnapshot();
    group->Alternate(1);
    Run(3);
    EXPECT_FALSE(group->IsExtended());
    Level().RestoreSnapshot();
    EXPECT_TRUE(group->IsExtended());
}

TEST_F(SpikesToggleProximityTest, ToggleStartsOffAndOnlyAChangeRestartsALook)
{
    auto actor = PlaceActor(Around({50, 50}, 16, 16), {{"AnimationToggleBehaviour", {}}});
    auto toggle = BehaviourOf<App::AnimationToggleBehaviour>(actor);
    // Kept from the start so that the later checks can show the same instance is playing and not a
    // fresh one under the same name.
    auto on = actor->GetAnimationInstance("on", "on");
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_EQ(actor->GetCurrentAnimation(), actor->GetAnimationInstance("off", "off"));

    EXPECT_FLOAT_EQ(TimeOf(actor->GetCurrentAnimation()), 0.0f);
    toggle->TurnOn();
    EXPECT_EQ(actor->GetCurrentAnimation(), on);
    Run(5);
    toggle->TurnOn();
    // Five frames have moved the clip on. If the second TurnOn restarted it, its time would be 0
    // again.
    EXPECT_GT(TimeOf(on), 0.0f) << "asking again does not restart it";

    Level().TakeSnapshot();
    toggle->TurnOff();
    Level().RestoreSnapshot();
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_EQ(actor->GetCurrentAnimation(), on);
}

TEST_F(SpikesToggleProximityTest, DormantActorWakesWhenATrackedObjectComesWithinItsRectangle)
{
    auto tracked = PlaceTracked({0, 0});
    ObjectRecord sleeper = Object(App::ObjectType::Actor, Around({300, 100}, 20, 20),
                                  {{"ProximityActivateBehaviour", {{"distanceX", "50"}, {"distanceY", "20"},
                                                                   {"classToTrack", std::to_string(TrackedClass)}}}});
    // The actor has to start paused, otherwise there would be no waking to observe.
    sleeper.startPaused = 1;
    auto actor = Place<App::Actor>(sleeper);
    auto proximity = BehaviourOf<App::ProximityActivateBehaviour>(actor);
    Run();
    EXPECT_TRUE(actor->IsPaused());

    // The edges of the rectangle count as near.
    tracked->SetPosition({250, 120});
    Run();
    EXPECT_FALSE(actor->IsPaused());
    EXPECT_TRUE(proximity->IsActive());

    tracked->SetPosition({0, 0});
    Run(3);
    EXPECT_FALSE(actor->IsPaused()) << "without autoDeactivate the waking is final";

    Level().TakeSnapshot();
    // Pausing by hand after the snapshot makes the live state differ from the saved one, so the
    // restore has to bring back both the flag and the running state.
    actor->SetPaused(true);
    EXPECT_FALSE(proximity->IsActive()) << "pausing from elsewhere clears the flag";
    Level().RestoreSnapshot();
    EXPECT_TRUE(proximity->IsActive());
    EXPECT_FALSE(actor->IsPaused());
}

TEST_F(SpikesToggleProximityTest, AutoDeactivatingActorSleepsWheneverNothingTrackedIsNear)
{
    // Placed before the near object, so a check that looked at the first tracked object alone
    // would put the actor to sleep.
    auto far = PlaceTracked({900, 900});
    auto tracked = PlaceTracked({310, 100});
    auto actor = PlaceActor(Around({300, 100}, 20, 20),
                            {{"ProximityActivateBehaviour",
                              {{"autoDeactivate", "1"}, {"classToTrack", std::to_string(TrackedClass)}}}});
    Run();
    EXPECT_FALSE(actor->IsPaused()) << "one near object is enough";
    // No distances are given, so the defaults apply. 200 pixels to the side must be too far, while
    // 99 pixels above, tried next, must still be near.
    tracked->SetPosition({500, 100});
    Run();
    EXPECT_TRUE(actor->IsPaused());
    tracked->SetPosition({300, 199});
    Run();
    EXPECT_FALSE(actor->IsPaused());
    (void)far;
}

} // namespace
