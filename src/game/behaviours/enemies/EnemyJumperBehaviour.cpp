#include "game/behaviours/enemies/EnemyJumperBehaviour.h"

#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/physics/BasePhysicsBehaviour.h"

namespace App {

EnemyJumperBehaviour::EnemyJumperBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                           LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

EnemyJumperBehaviour::~EnemyJumperBehaviour() = default;

void EnemyJumperBehaviour::OnStart() {}
void EnemyJumperBehaviour::SaveState(SaveStateScope&) {}
void EnemyJumperBehaviour::RestoreState(SaveStateScope&) {}

void EnemyJumperBehaviour::StartJumping(float timer, float delay)
{
    m_SpecialMode = true;
    m_JumpTimer = timer;
    m_JumpDelay = delay;
}

void EnemyJumperBehaviour::StopJumping() { m_SpecialMode = false; }
void EnemyJumperBehaviour::OnPreStep(ZUtil::TimeStep const&) {}
void EnemyJumperBehaviour::OnEndContact(bool, b2Contact*) {}
void EnemyJumperBehaviour::OnPostSolve(bool, b2Contact*) {}

} // namespace App
