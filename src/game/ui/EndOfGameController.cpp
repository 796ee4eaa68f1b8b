#include "game/ui/EndOfGameController.h"

#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/Camera.h"
#include "game/ui/InputHelper.h"
#include "game/ui/ObjectLookups.h"
#include "game/ui/ScreenTouch.h"
#include "util/Properties.h"
#include "util/TimeStep.h"

#include <cmath>

namespace App {

using ScreenMotion::Clamp01;
using ScreenMotion::Overshoot;
using ScreenMotion::Pi;

namespace {

float EaseOut(float u) { return std::sin(u * Pi / 2.0f); }

// From start (u <= 0) to home (u >= 1) along the curve's value at u.
float Ease(float start, float home, float u, float (*curve)(float))
{
    if (u <= 0.0f) {
        return start;
    }
    if (u >= 1.0f) {
        return home;
    }
    float const k = curve(u);
    return home * k + start * (1.0f - k);
}

} // namespace

EndOfGameController::EndOfGameController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                         LevelTask* level)
    : Behaviour<IObject>(id, data), m_Level(level)
{
}

EndOfGameController::~EndOfGameController() = default;

void EndOfGameController::OnStart()
{
    ResolveObjectProperty(m_Tobo.actor, m_Level, this, "tobo");
    ResolveObjectProperty(m_Salamander.actor, m_Level, this, "salamander");
    ResolveObjectProperty(m_Congratulations.actor, m_Level, this, "congratulations");
    FindLayerFromProperty(m_ExtraInfoLayer, m_Level, this, "extraInfoLayer");
    m_NextLevel = GetProperties().GetUInt64("nextLevel", 0);
    RecordHome(m_Tobo);
    RecordHome(m_Salamander);
    RecordHome(m_Congratulations);
    m_ExtraInfo = CollectScreenElements(*m_Level, m_ExtraInfoLayer.lock());
    m_Input = InputHelper::FindOrSpawn(*m_Level);
}

// A player at the keyboard leaves the screen as one at the touch screen does.
bool EndOfGameController::Tapped() const
{
    return PrimaryTouchBegan(*m_Level) ||
           (m_Input && (m_Input->GetAcceptOrEnter().WasPressed() || m_Input->GetCancel().WasPressed()));
}

void EndOfGameController::RecordHome(Figure& figure)
{
    if (std::shared_ptr<Actor> actor = figure.actor.lock()) {
        actor->Start();
        figure.home = actor->GetPosition();
    }
}

void EndOfGameController::Update(ZUtil::TimeStep const& ts)
{
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    if (!camera) {
        return;
    }
    std::shared_ptr<IObject> owner = GetOwner();
    b2AABB const view = camera->GetViewAABB(owner ? owner->GetLayer() : nullptr);
    float const height = view.upperBound.y - view.lowerBound.y;
    float const delta = ts.GetDelta();
    m_Time += delta;
    bool const tapped = Tapped();
    if (!m_InformationShown) {
        // A tap counts from the first frame the screen is shown: one made
        // while the figures still fly in brings the lines up with them
        // rather than being lost. The information time starts to run in the
        // next update.
        m_InformationShown = m_Time > InformationTime || tapped;
    } else {
        m_InformationTime += delta;
        if (!m_Leaving && m_InformationTime > LeaveArmTime && tapped) {
            Leave();
        }
    }
    Place(height);
}

// Without a next level the screen leads back to the title, the level the
// game starts with, rather than holding the player on it for good.
void EndOfGameController::Leave()
{
    Project* project = m_Level->GetProject();
    if (project == nullptr) {
        return;
    }
    std::uint64_t const target =
        m_NextLevel != 0 ? m_NextLevel : project->GetProperties().GetUInt64("startLevel", 0);
    project->LoadLevel(target, false, FadeSeconds, FadeSeconds, Project::Colour(0.0f, 0.0f, 0.0f, 1.0f));
    m_Leaving = true;
}

void EndOfGameController::Place(float h)
{
    float const rise = Clamp01((m_Time - 0.65f) / 0.85f);
    float const side[] = {-h, h};
    Figure* const risers[] = {&m_Tobo, &m_Salamander};
    for (int i = 0; i < 2; ++i) {
        Figure const& figure = *risers[i];
        if (std::shared_ptr<Actor> actor = figure.actor.lock()) {
            actor->SetPosition(b2Vec2(Ease(figure.home.x + side[i], figure.home.x, rise, EaseOut),
                                      Ease(figure.home.y - 2.0f * h, figure.home.y, rise, Overshoot)));
        }
    }
    if (std::shared_ptr<Actor> actor = m_Congratulations.actor.lock()) {
        float const drop = Clamp01((m_Time - 0.4f) / 0.35f);
        b2Vec2 const home = m_Congratulations.home;
        actor->SetPosition(b2Vec2(home.x, Ease(home.y + h, home.y, drop, Overshoot)));
    }
    float const slide = Clamp01(2.0f * m_InformationTime);
    for (ScreenElement const& element : m_ExtraInfo) {
        if (std::shared_ptr<IObject> object = element.object.lock()) {
            object->SetPosition(b2Vec2(element.home.x, Ease(element.home.y - 2.0f * h, element.home.y, slide, EaseOut)));
        }
    }
}

} // namespace App
