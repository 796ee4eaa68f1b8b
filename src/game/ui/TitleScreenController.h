#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/objects/IObject.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace App {

class LevelTask;

// Flies the title's pieces in on their timetable: the scroll first, the
// letters of the first word one after another, the second word and the hat,
// and last the hero figure from the lower left, which keeps bobbing.
class TitleScreenController : public Behaviour<IObject> {
public:
    struct Element {
        std::weak_ptr<Actor> actor;
        b2Vec2 home;
        b2Vec2 startOffset;
        float moveStart;
        float moveEnd;
        float wavePeriod;
        float waveAmplitude;
        float wavePhase;
    };

    TitleScreenController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~TitleScreenController() override;

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    float GetTime() const { return m_Time; }
    std::vector<Element> const& GetElements() const { return m_Elements; }

    // Where the element stands at time t.
    static b2Vec2 PlaceAt(Element const& element, float t);

private:
    LevelTask* m_Level;
    float m_Time = 0.0f;
    std::vector<Element> m_Elements;
};

} // namespace App
