#include "game/behaviours/enemies/KillableEnemyBehaviour.h"

#include "game/fx/ParticleEffect.h"
#include "game/level/LevelTask.h"
#include "game/physics/BasePhysicsBehaviour.h"

namespace App {

KillableEnemyBehaviour::KillableEnemyBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                               LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

KillableEnemyBehaviour::~KillableEnemyBehaviour() = default;

void KillableEnemyBehaviour::OnStart() {}
void KillableEnemyBehaviour::SaveState(SaveStateScope&) {}
void KillableEnemyBehaviour::RestoreState(SaveStateScope&) {}
void KillableEnemyBehaviour::Update(ZUtil::TimeStep const&) {}
void KillableEnemyBehaviour::Kill() {}
void KillableEnemyBehaviour::Revive() { m_State = State::Alive; }
void KillableEnemyBehaviour::SetDead() { m_State = State::Dead; }
void KillableEnemyBehaviour::OnPreSolve(bool, b2Contact*) {}
void KillableEnemyBehaviour::StartDying() {}
void KillableEnemyBehaviour::FinishDying(Actor&) {}

} // namespace App
