#pragma once

#include "game/objects/Behaviour.h"
#include "game/objects/Camera.h"

#include <box2d/box2d.h>

namespace App {

class LevelTask;

// Lets the player drag a camera sideways with the first touch; on release
// the camera slides to the middle of the screen-wide page that holds its
// centre. The camera stays inside the level.
class PanBehaviour : public Behaviour<Camera> {
public:
    // The drag moves the view 1.2 world units per screen pixel, against the finger.
    static constexpr float DragFactor = 1.2f;
    // World units per update of the slide to the page.
    static constexpr float SlideStep = 22.0f;

    PanBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void Update(ZUtil::TimeStep const& ts) override;

private:
    void Drag(Camera& camera, b2Vec2 const& touch) const;
    void SlideToPage(Camera& camera) const;

    LevelTask* m_Level;
    b2Vec2 m_LastTouch{0.0f, 0.0f};
};

} // namespace App
