// The killable enemy's death in a level that makes objects from templates:
// what a kill sets off, from the sound to the revealed actor and the switches.
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/behaviours/switches/AlternatorBlockBehaviour.h"
#include "game/level/LevelTask.h"

#include "assetwriter/ProjectWriter.h"
#include "support/SwitchScene.h"

namespace {

using namespace SwitchTests;
using App::KillableEnemyBehaviour;

// The project's templates are set in the constructor, before a test places anything, because the
// enemy's properties refer to them by class id.
class KillableEnemyDeathTest : public SwitchScene {
protected:
    // Templates: the actor an enemy reveals (TrackedClass) and its burst (EffectClass).
    KillableEnemyDeathTest()
    {
        AssetWriter::ProjectFile project;
        ObjectRecord revealed = Object(App::ObjectType::Actor, Around({-500, -500}, 12, 12), {});
        revealed.classId = TrackedClass;
        project.templates.push_back(revealed);
        project.templates.push_back(EffectRecord());
        UseProject(project);
    }
};

TEST_F(KillableEnemyDeathTest, AKillSoundsAtOnceThenTheEnemyBurstsRevealsItsActorAndFlipsTheSwitchesOnce)
{
    // The block carries the same mask, 2, as the enemy's "alternationMask", which is what ties it
    // to this death.
    auto block = Place<App::ActletMatrix>(Object(App::ObjectType::ActletMatrix, Around({600, 100}, 32, 32),
                                                 {{"AlternatorBlockBehaviour", {{"AlternationMask", "2"}}}}));
    auto switched = BehaviourOf<App::AlternatorBlockBehaviour>(block);
    ASSERT_FALSE(switched->IsOn());
    // A static enemy does not fall, so its position can be compared with those of the effect and
    // the revealed actor afterwards.
    auto enemyActor =
        PlaceActor(Around({200, 100}, 32, 32),
                   {{"BoxPhysicsBehaviour", {{"staticPosition", "1"}}},
                    {"KillableEnemyBehaviour",
                     {{"spawnActor", std::to_string(TrackedClass)}, {"explosionActor", std::to_string(EffectClass)},
                      {"alternateOnDeath", "1"}, {"alternationMask", "2"}}}});
    auto enemy = BehaviourOf<KillableEnemyBehaviour>(enemyActor);
    // Neither object was placed by the test: both come from the templates and are present before
    // the kill, the actor paused until it is revealed.
    auto revealed = Level().FindObjectByDataId<App::Actor>(TrackedClass);
    auto effect = Level().FindObjectByDataId<App::ParticleEffect>(EffectClass);
    ASSERT_TRUE(revealed && effect);
    EXPECT_TRUE(revealed->IsPaused());

    enemy->Kill();
    Run();
    EXPECT_EQ(enemy->GetState(), KillableEnemyBehaviour::State::Dying);
    EXPECT_EQ(Playing("enemyexplosion"), 1);
    // The body is switched off as soon as dying starts, so a flattening enemy touches nothing.
    EXPECT_FALSE(BodyOf(enemyActor)->IsEnabled());
    EXPECT_EQ(LiveParticles(*effect), 0) << "the burst waits for the flattening";
    EXPECT_TRUE(revealed->IsPaused());
    EXPECT_FALSE(switched->IsOn());

    // Ten frames are about 0.17 s, enough for the flattening to finish and the effects of the
    // death to follow.
    Run(10);
    EXPECT_TRUE(enemy->IsDead());
    EXPECT_FALSE(enemyActor->IsVisible());
    EXPECT_EQ(LiveParticles(*effect), 5);
    EXPECT_EQ(effect->GetPosition(), enemyActor->GetPosition());
    EXPECT_FALSE(revealed->IsPaused());
    EXPECT_TRUE(revealed->IsVisible());
    EXPECT_EQ(revealed->GetPosition(), enemyActor->GetPosition());
    // A second flip would have switched the block off again.
    EXPECT_TRUE(switched->IsOn()) << "flipped once";
    EXPECT_EQ(Playing("enemyexplosion"), 1) << "one sound for one death";
}

} // namespace
