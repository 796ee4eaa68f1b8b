/*
 * Flies the title screen's pieces in from offset positions along a fixed timetable, with a wave on
 * top where a row asks for one. OnStart turns each row into an element with the actor's home and
 * an offset scaled to the camera's view; Update advances one clock and asks PlaceAt for each
 * position. Positions depend on that clock alone, not on the previous frame, so the frame rate
 * does not change the paths.
 */
#include "game/ui/TitleScreenController.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/ui/ObjectLookups.h"
#include "util/Properties.h"
#include "util/TimeStep.h"
#include "game/level/LevelTask.h"
#include "game/objects/Camera.h"
#include "game/ui/ScreenKind.h"
#include "game/ui/ScreenMotion.h"

#include <cmath>

namespace App {

using ScreenMotion::Clamp01;
using ScreenMotion::Overshoot;
using ScreenMotion::Pi;

namespace {

// One row of the timetable; offsets are in view widths and heights unless
// fixed (the hat drops a fixed 70 units).
struct Row {
    // Names the controller's property that holds the actor's object id.
    char const* key;
    float offsetWidths;
    float offsetHeights;
    float fixedOffsetY;
    // Seconds on the clock that OnStart sets to 0; until then the piece waits at its offset.
    float moveStart;
    float moveEnd;
    float wavePeriod;
    float waveAmplitude;
    // Seconds added to the clock inside the wave's sine.
    float wavePhase;
};

// In each row moveEnd must differ from moveStart and wavePeriod must not be 0, since PlaceAt
// divides by that difference and by the period. Only "tobo" has an amplitude other than 0, so the
// other pieces do not wave.
constexpr Row Timetable[] = {
    {"tobo", -0.5f, -2.0f, 0.0f, 0.85f, 1.7f, 2.5f, 4.0f, 0.0f},
    {"titleScroll", 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 2.5f, 0.0f, 0.15f},
    {"titleLetter1", 0.0f, 0.5f, 0.0f, 0.1f, 0.6f, 1.5f, 0.0f, -1.5f},
    {"titleLetter2", 0.0f, 0.5f, 0.0f, 0.2f, 0.7f, 1.5f, 0.0f, -1.6f},
    {"titleLetter3", 0.0f, 0.5f, 0.0f, 0.3f, 0.8f, 1.5f, 0.0f, -1.7f},
    {"titleLetter4", 0.0f, 0.5f, 0.0f, 0.4f, 0.9f, 1.5f, 0.0f, -1.8f},
    {"titleApos", 0.0f, 0.5f, 0.0f, 0.45f, 0.95f, 1.5f, 0.0f, -1.85f},
    {"titleS", 0.0f, 0.5f, 0.0f, 0.5f, 1.0f, 1.5f, 0.0f, -1.9f},
    {"titleVarn", 0.0f, 0.5f, 0.0f, 0.6f, 1.1f, 2.5f, 0.0f, 0.15f},
    {"titleHatBack", 0.0f, 0.0f, 70.0f, 0.8f, 1.3f, 1.0f, 0.0f, 0.25f},
    {"titleHatFront", 0.0f, 0.0f, 70.0f, 0.8f, 1.3f, 1.0f, 0.0f, 0.25f},
};

} // namespace

TitleScreenController::TitleScreenController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                             LevelTask* level)
    : Behaviour<IObject>(id, data), m_Level(level)
{
}

TitleScreenController::~TitleScreenController() = default;

void TitleScreenController::OnStart()
{
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    if (!camera) {
        return;
    }
    // Started before its view size is read, because the offsets are scaled by it once, here.
    camera->Start();
    b2Vec2 const view = camera->GetViewSize();
    for (Row const& row : Timetable) {
        std::uint64_t const id = GetProperties().GetUInt64(row.key, 0);
        std::shared_ptr<Actor> actor = FindObjectFromProperty<Actor>(*m_Level, *this, row.key);
        if (!actor) {
            // An id of 0 leaves the piece out silently; only an id that finds no actor is logged.
            if (std::shared_ptr<IObject> const owner = GetOwner(); owner && id != 0) {
                LogMissing(*this, *owner, "\"" + std::string(row.key) + "\" names no actor; it does not move");
            }
            continue;
        }
        actor->Start();
        b2Vec2 const offset(row.offsetWidths * view.x, row.offsetHeights * view.y + row.fixedOffsetY);
        m_Elements.push_back(Element{actor, actor->GetPosition(), offset, row.moveStart, row.moveEnd, row.wavePeriod,
                                     row.waveAmplitude, row.wavePhase});
    }
    m_Time = 0.0f;
}

b2Vec2 TitleScreenController::PlaceAt(Element const& element, float t)
{
    float const p = Clamp01((t - element.moveStart) / (element.moveEnd - element.moveStart));
    b2Vec2 const from = element.home + element.startOffset;
    float x = element.home.x;
    float y = element.home.y;
    if (p <= 0.0f) {
        x = from.x;
        y = from.y;
    } else if (p < 1.0f) {
        float const s = std::sin(p * Pi / 2);
        x = element.home.x * s + from.x * (1.0f - s);
        float const e = Overshoot(p);
        // Unlike x, y passes home before it settles. For the hat at 1.05 s p is 0.5 and Overshoot
        // gives about 1.051, so 70 * (1 - 1.051) puts it some 3.6 units beyond home.
        y = element.home.y * e + from.y * (1.0f - e);
    }
    // Added in every phase, so a piece with an amplitude waves while it waits and after it has
    // landed too.
    y += element.waveAmplitude * std::sin((element.wavePhase + t) * 2.0f * Pi / element.wavePeriod);
    return b2Vec2(x, y);
}

void TitleScreenController::Update(ZUtil::TimeStep const& ts)
{
    SetScreenKind(ScreenKind::Title);
    m_Time += ts.GetDelta();
    for (Element const& element : m_Elements) {
        if (std::shared_ptr<Actor> actor = element.actor.lock()) {
            actor->SetPosition(PlaceAt(element, m_Time));
        }
    }
}

} // namespace App
