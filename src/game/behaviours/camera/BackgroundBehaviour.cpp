/*
 * Moves its owner at a fixed velocity and folds its position back into a window around the camera.
 * OnStart reads the properties and settles once which axes can wrap. Update then only drifts the
 * owner, and LateUpdate does the wrapping, after bringing the camera up to date so that the window
 * matches the current view.
 */
#include "game/behaviours/camera/BackgroundBehaviour.h"

#include "game/behaviours/common/PropertyCheck.h"

#include "game/level/LevelTask.h"
#include "game/objects/Camera.h"
#include "util/MathUtil.h"
#include "util/Properties.h"
#include "util/TimeStep.h"

#include <algorithm>
#include <cmath>

namespace App {

namespace {
constexpr float MaxDriftSpeed = 1.0e5f;
}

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
    IObject const* const object = owner.get();
    m_Move.Set(CheckFinite(*this, object, "moveX", properties.GetFloat("moveX", -1.0f), -1.0f),
               CheckFinite(*this, object, "moveY", properties.GetFloat("moveY", 0.0f), 0.0f));
    m_Speed = CheckFinite(*this, object, "speed", properties.GetFloat("speed", 30.0f), 30.0f);
    // The drift moves the owner and any body it has: held to a speed that
    // keeps positions finite however long the level runs.
    float const fastest = std::max(std::abs(m_Speed * m_Move.x), std::abs(m_Speed * m_Move.y));
    // Written as a negation so that NaN would be caught as well as a product that overflowed to
    // infinity.
    if (!(fastest <= MaxDriftSpeed)) {
        LogDataFix(*this, object, "speed", "with the move drifts faster than 100000 a second; held there");
        // The faster axis ends at exactly the limit and the other keeps its proportion; copysign
        // keeps the direction of a negative speed. A speed of 1000000 with a move of (-1, 0)
        // becomes a move of (-100000, 0) at speed 1. The divisor is not 0, since a zero move never
        // exceeds the limit.
        m_Move *= std::copysign(MaxDriftSpeed, m_Speed) / std::max(std::abs(m_Move.x), std::abs(m_Move.y));
        m_Speed = 1.0f;
    }
    // By default the margin is half the owner's size, just enough for its far edge to leave the
    // view before it wraps.
    m_Wrap.Set(CheckFinite(*this, object, "wrapX", properties.GetFloat("wrapX", halfSize.x), halfSize.x),
               CheckFinite(*this, object, "wrapY", properties.GetFloat("wrapY", halfSize.y), halfSize.y));
    m_UseCameraX = properties.GetInt("useCameraX", 1) != 0;
    m_UseCameraY = properties.GetInt("useCameraY", 1) != 0;
    // Without the camera's span the margin alone is the wrap window.
    char const* const wrapKeys[2] = {"wrapX", "wrapY"};
    bool const useCamera[2] = {m_UseCameraX, m_UseCameraY};
    for (int axis = 0; axis < 2; ++axis) {
        m_Wraps[axis] = useCamera[axis] || m_Wrap(axis) > 0.0f;
        if (!m_Wraps[axis]) {
            LogDataFix(*this, object, wrapKeys[axis], "leaves no window to wrap in without the camera; no wrapping");
        }
    }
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
            float const span = upper - lower;
            // A layer or camera with values that leave no window (NaN, say) stops the wrap, not the game.
            if (m_Wraps[axis] && span > 0.0f && std::isfinite(span)) {
                // With the centre at 500, a view of 800 and a margin of 50, the window runs from
                // 50 to 950. An owner at 40 lies 10 before it and comes back at 940, keeping the
                // overshoot.
                position(axis) = lower + ZUtil::PositiveModulo(position(axis) - lower, span);
            }
        }
    }
    owner->SetPosition(position);
}

} // namespace App
