#include "game/behaviours/enemies/BulletSource.h"

#include "game/behaviours/enemies/IBullet.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/physics/PhysicsObject.h"

namespace App {

BulletSource::BulletSource(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level), m_RandomEngine(level->GetRandomEngine())
{
}

BulletSource::~BulletSource() = default;

void BulletSource::OnStart() {}
void BulletSource::SaveState(SaveStateScope&) {}
void BulletSource::RestoreState(SaveStateScope&) {}
void BulletSource::Update(ZUtil::TimeStep const&) {}
bool BulletSource::ParseAngleList(std::string const&, std::vector<float>&) { return false; }

std::shared_ptr<IBullet> BulletSource::FindFreeBullet() const
{
    for (auto const& link : m_Bullets) {
        if (auto bullet = link.lock(); bullet && !bullet->IsActive()) {
            return bullet;
        }
    }
    return nullptr;
}

} // namespace App
