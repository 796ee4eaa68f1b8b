/*
 * Lets the first pointer drag the owned camera, and slides it sideways to the centre of a page
 * when nothing is held down. Update chooses between the two each frame. m_LastTouch links the
 * frames: each drag moves by the distance since the last one.
 */
#include "game/behaviours/camera/PanBehaviour.h"

#include "engine/core/BufferedInput.h"
#include "engine/core/Engine.h"
#include "game/level/LevelTask.h"
#include "game/objects/Camera.h"

#include <algorithm>
#include <cmath>

namespace App {

PanBehaviour::PanBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level)
    : Behaviour(id, data), m_Level(level)
{
}

void PanBehaviour::Update(ZUtil::TimeStep const&)
{
    std::shared_ptr<Camera> const camera = GetOwner();
    if (!camera) {
        return;
    }
    ZEngine::BufferedInput const* input = m_Level->GetEngine()->GetBufferedInput();
    ZEngine::BufferedInput::Pointer const* touch =
        input != nullptr && input->GetPointerCount() > 0 ? &input->GetPointer(0) : nullptr;
    // A new press sets the starting point, or the camera would jump by the distance from where the
    // last drag ended.
    if (touch != nullptr && touch->WasPressed()) {
        m_LastTouch = touch->GetPosition();
    }
    if (touch != nullptr && touch->IsDown()) {
        Drag(*camera, touch->GetPosition());
        m_LastTouch = touch->GetPosition();
    } else {
        SlideToPage(*camera);
    }
}

void PanBehaviour::Drag(Camera& camera, b2Vec2 const& touch) const
{
    b2Vec2 const half = 0.5f * camera.GetViewSize();
    b2Vec2 const levelSize = m_Level->GetSize();
    b2Vec2 const position = camera.GetPosition();
    // The camera moves against the finger, so the picture goes with it.
    float x = position.x + (m_LastTouch.x - touch.x) * DragFactor;
    float const y = std::min(std::max(position.y, half.y), levelSize.y - half.y);
    if (x < half.x) {
        x = half.x;
    } else if (x > levelSize.x - half.x) {
        x = levelSize.x - half.x;
    }
    camera.SetPosition(b2Vec2(x, y));
}

void PanBehaviour::SlideToPage(Camera& camera) const
{
    b2Vec2 const viewSize = camera.GetViewSize();
    b2Vec2 const position = camera.GetPosition();
    // Pages are counted in whole numbers; a camera placed by level data past
    // what they can count has no page to slide to and stays where it is.
    constexpr float MaxCountable = 1.0e18f;
    // Written so that NaN fails it too, since neither NaN nor a huge value may be converted to an
    // integer.
    if (!(std::abs(position.x) < MaxCountable && std::abs(viewSize.x) < MaxCountable)) {
        return;
    }
    long long const pageWidth = static_cast<long long>(viewSize.x);
    // With a view of 800, a camera at 1300 is on page 1 and slides to 1200, while one at 1700 is
    // on page 2 and slides to 2000.
    long long const page = pageWidth != 0 ? static_cast<long long>(position.x) / pageWidth : 0;
    float const target = viewSize.x / 2.0f + viewSize.x * static_cast<float>(page);
    float x = position.x;
    if (x < target) {
        // The limit at the target stops the last step from overshooting, so the camera comes to
        // rest.
        x = std::min(target, x + SlideStep);
    } else if (x > target) {
        x = std::max(target, x - SlideStep);
    }
    camera.SetPosition(b2Vec2(x, position.y));
}

} // namespace App
