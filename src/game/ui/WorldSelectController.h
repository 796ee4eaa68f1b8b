#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/objects/IObject.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace App {

class ButtonBaseBehaviour;
class InputHelper;
class LevelProgress;
class LevelTask;

// The world select screen: the worlds stand side by side on a strip of seven
// positions that the camera scrolls along. One position is the selected one;
// the player drags or flicks the strip, or moves the menu focus between the
// world buttons. Buttons of worlds without an unlocked level are disabled and
// each world's indicator icons show what its levels achieved. A press on the
// selected world's button opens that world's level; on another world's, it
// scrolls there first. The screen opens on the world of the latest progress.
class WorldSelectController : public Behaviour<IObject> {
public:
    static constexpr int FirstPosition = 0;
    static constexpr int LastPosition = 6;
    static constexpr float Spacing = 224.0f;
    // World pixels a second the camera moves towards the selected position.
    static constexpr float ScrollSpeed = 2048.0f;
    // Screen pixels a finger moves before the strip follows it.
    static constexpr float DragThreshold = 5.0f;
    // Seconds a drag may last and still count as a flick.
    static constexpr float FlickTime = 0.2f;

    WorldSelectController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~WorldSelectController() override;

    // Worlds 2, 3 and 4 stand at positions 3, 4 and 2; every other world at its own number.
    static int MapWorld(int world);
    // Beyond the strip's ends the view gives ever less ground (slope 1 at the end).
    static float RubberBand(float target, float lo, float hi);

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    void SelectWorld(int position);
    void OnWorldFocused(std::shared_ptr<Actor> const& button, int world);
    void OnWorldPressed(int world, std::uint64_t levelId);

    int GetCurrentPosition() const { return m_CurrentPosition; }
    bool IsDragging() const { return m_Dragging; }
    // The camera x of a position.
    float PositionX(int position) const;

private:
    void SetUpButtons(std::map<std::uint64_t, std::vector<LevelProgress>> const& worlds);
    void SetUpIndicators(std::map<std::uint64_t, std::vector<LevelProgress>> const& worlds);
    void Register(ButtonBaseBehaviour& button);
    std::shared_ptr<ButtonBaseBehaviour> FindButton(char const* key) const;
    // The drag in world pixels: positive when the finger went left.
    float DragDistance(b2Vec2 const& pointer, float zoom) const;
    float HandlePointer(float zoom, float delta);

    LevelTask* m_Level;
    std::shared_ptr<InputHelper> m_InputHelper;
    int m_CurrentPosition = 1;
    b2Vec2 m_PressAnchor{0.0f, 0.0f};
    // Down and release count only after a press this screen saw.
    bool m_PressSeen = false;
    bool m_Dragging = false;
    float m_HoldTime = 0.0f;
    std::weak_ptr<ButtonBaseBehaviour> m_BackButton;
    std::weak_ptr<ButtonBaseBehaviour> m_FirstSocialButton;
    std::weak_ptr<ButtonBaseBehaviour> m_SecondSocialButton;
    std::map<int, std::weak_ptr<Actor>> m_WorldButtons;
};

} // namespace App
