#include "game/behaviours/camera/BackgroundBehaviour.h"

#include "engine/util/MathUtil.h"
#include "engine/util/Properties.h"
#include "engine/util/TimeStep.h"
#include "game/level/LevelTask.h"
#include "game/objects/Camera.h"

namespace App {

BackgroundBehaviour::BackgroundBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                         LevelTask* level)
    : Behaviour(id, data), m_Level(level)
{
}

void BackgroundBehaviour::OnStart()
{
    Properties const& properties = GetProperties();
    std::shared_ptr<Actor> const owner = GetOwner();
    b2Vec2 const halfSize = owner ? owner->GetHalfSize() : b2Vec2(0.0f, 0.0f);
    m_Move.Set(properties.GetFloat("moveX", -1.0f), properties.GetFloat("moveY", 0.0f));
    m_Speed = properties.GetFloat("speed", 30.0f);
    m_Wrap.Set(properties.GetFloat("wrapX", halfSize.x), properties.GetFloat("wrapY", halfSize.y));
    m_UseCameraX = properties.GetInt("useCameraX", 1) != 0;
    m_UseCameraY = properties.GetInt("useCameraY", 1) != 0;
}

void BackgroundBehaviour::Update(ZUtil::TimeStep const& ts)
{
    if (std::shared_ptr<Actor> const owner = GetOwner()) {
        owner->SetPosition(owner->GetPosition() + (m_Speed * ts.GetDelta()) * m_Move);
    }
}

void BackgroundBehaviour::LateUpdate(float value)
{
    std::shared_ptr<Actor> const owner = GetOwner();
    if (!owner) {
        return;
    }
    b2Vec2 position = owner->GetPosition();
    if (std::shared_ptr<Camera> const camera = m_Level->GetActiveCamera()) {
        camera->LateUpdate(value);
        b2Vec2 const viewSize = camera->GetViewSize();
        b2Vec2 const centre = camera->GetLayerPosition(owner->GetLayer());
        bool const useCamera[2] = {m_UseCameraX, m_UseCameraY};
        for (int axis = 0; axis < 2; ++axis) {
            float const half = useCamera[axis] ? viewSize(axis) / 2.0f : 0.0f;
            float const lower = centre(axis) - half - m_Wrap(axis);
            float const upper = centre(axis) + half + m_Wrap(axis);
            position(axis) = lower + ZUtil::PositiveModulo(position(axis) - lower, upper - lower);
        }
    }
    owner->SetPosition(position);
}

} // namespace App
