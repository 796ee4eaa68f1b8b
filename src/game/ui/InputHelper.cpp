/*
 * Feeds the level's input devices and saved bindings to the player actions, and frames the focused
 * actor with four corner actors. FindOrSpawn is the way in: it reuses or creates the helper's
 * object and starts the helper, whose OnStart makes the corners, hidden at first. SetFocus gives
 * the highlight a start and an end rectangle; each Update advances it and copies its corner
 * positions to the actors. All those positions are in the layer of the helper's owner.
 */
#include "game/ui/InputHelper.h"

#include "engine/core/Engine.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "util/Properties.h"
#include "util/TimeStep.h"

#include <numbers>
#include <optional>

namespace App {

bool InputHelper::IsDesktop()
{
    ZEngine::Engine const* engine = ZEngine::Engine::GetInstance();
    return engine != nullptr && engine->IsDesktop();
}

namespace {

// The project supplies the dictionary that keeps captured bindings and the
// template of the helper object; a level without a project has neither, so
// its actions start from their default keys and last as long as the helper.
PersistentData* ProjectPersistentData(LevelTask const& level)
{
    Project* project = level.GetProject();
    return project ? &project->GetPersistentData() : nullptr;
}

// Zero stands for no template, whether the project or its property is missing; FindOrSpawn then
// gives up.
std::uint64_t HelperTemplateId(LevelTask const& level)
{
    Project const* project = level.GetProject();
    return project ? project->GetProperties().GetUInt64("inputHelper", 0) : 0;
}

// Runs while the constructor builds m_Actions, so the level must already have its engine by then.
InputServices ServicesOf(LevelTask* level)
{
    ZEngine::Engine const* engine = level->GetEngine();
    return InputServices{engine->GetBufferedKeyboardInput(), engine->GetBufferedJoystickInput(),
                         ProjectPersistentData(*level)};
}

// The corner art points into the upper left corner at angle 0.
constexpr float CornerAngles[4] = {0.0f, -std::numbers::pi_v<float> / 2, -std::numbers::pi_v<float>,
                                   std::numbers::pi_v<float> / 2};

} // namespace

InputHelper::InputHelper(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level)
    : Behaviour(id, data), m_Level(level), m_Actions(ServicesOf(level))
{
}

std::shared_ptr<InputHelper> InputHelper::FindOrSpawn(LevelTask& level)
{
    std::uint64_t const templateId = HelperTemplateId(level);
    if (templateId == 0) {
        return nullptr;
    }
    // An object already made from the template is reused, so later callers share one helper, one
    // focus and one set of corners.
    std::shared_ptr<Object> object = level.FindObjectByDataId<Object>(templateId);
    if (!object) {
        std::shared_ptr<LevelLayer> layer = level.CreateLayer();
        layer->SetClipped(false);
        object = std::dynamic_pointer_cast<Object>(level.CreateObject(templateId, layer));
        if (!object) {
            return nullptr;
        }
    }
    for (auto const& behaviour : object->GetBehaviours()) {
        if (auto helper = std::dynamic_pointer_cast<InputHelper>(behaviour)) {
            helper->Start();
            return helper;
        }
    }
    return nullptr;
}

void InputHelper::OnStart()
{
    std::uint64_t const cornerTemplate = GetProperties().GetUInt64("corner", 0);
    std::shared_ptr<IObject> const owner = GetOwner();
    if (cornerTemplate == 0 || !owner) {
        return;
    }
    for (std::size_t i = 0; i < m_Corners.size(); ++i) {
        auto corner = std::dynamic_pointer_cast<Actor>(m_Level->CreateObject(cornerTemplate, owner->GetLayer()));
        // A corner that could not be created leaves its slot empty, and the loops in Update skip
        // it.
        if (!corner) {
            continue;
        }
        corner->Start();
        corner->SetVisible(false);
        // The same index picks the angle here and the position in Update, so both must keep the
        // order of m_Corners.
        corner->SetAngle(CornerAngles[i]);
        m_Corners[i] = corner;
    }
}

// Goes through screen coordinates because the focused actor may sit on a layer that maps world
// positions differently from the owner's.
b2Vec2 InputHelper::FocusCentre(Actor const& actor) const
{
    std::shared_ptr<IObject> const owner = GetOwner();
    b2Vec2 const screen = m_Level->WorldToScreen(actor.GetPosition(), actor.GetLayer());
    return m_Level->ScreenToWorld(screen, owner ? owner->GetLayer() : nullptr);
}

void InputHelper::SetFocus(std::shared_ptr<Actor> const& focus)
{
    std::shared_ptr<Actor> const previous = m_Focus.lock();
    std::optional<FocusHighlight::Rect> from;
    std::optional<FocusHighlight::Rect> to;
    if (focus) {
        b2Vec2 const half = focus->GetHalfSize();
        Properties const& properties = focus->GetProperties();
        // The properties hold full sizes, the rectangle halves: a half width of 30 without
        // "focusWidth" gives 60 / 2 = 30, a "focusWidth" of 100 gives 50.
        to = FocusHighlight::Rect{FocusCentre(*focus), b2Vec2(properties.GetFloat("focusWidth", 2.0f * half.x) / 2.0f,
                                                              properties.GetFloat("focusHeight", 2.0f * half.y) / 2.0f)};
    }
    // An actor that has since been destroyed no longer locks, so the highlight gets no start
    // rectangle.
    if (previous) {
        from = FocusHighlight::Rect{FocusCentre(*previous), previous->GetHalfSize()};
    }
    m_Highlight.ChangeFocus(from, to);
    m_Focus = focus;
}

void InputHelper::Update(ZUtil::TimeStep const& ts)
{
    m_Highlight.Advance(ts.GetDelta());
    std::shared_ptr<Actor> const focus = m_Focus.lock();
    ZEngine::Engine const* engine = m_Level->GetEngine();
    bool const shown = focus && focus->IsVisible() && focus->GetLayer()->IsVisible() && engine->IsDesktop();
    // Comes before the early return below, so the corners also hide when the focus is cleared or
    // its actor is gone.
    for (auto const& weakCorner : m_Corners) {
        if (auto corner = weakCorner.lock()) {
            corner->SetVisible(shown);
        }
    }
    if (!focus) {
        return;
    }
    // Refreshed each frame so the corners follow a focused actor that moves.
    m_Highlight.SetTargetCentre(FocusCentre(*focus));
    FocusHighlight::Corners const positions = m_Highlight.GetCorners();
    for (std::size_t i = 0; i < m_Corners.size(); ++i) {
        if (auto corner = m_Corners[i].lock()) {
            corner->SetPosition(positions[i]);
        }
    }
}

} // namespace App
