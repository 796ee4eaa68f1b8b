/*
 * Runs the world map's strip: it sets up buttons and icons from the level progress, then turns
 * pointer input into a selected position and moves the camera towards it. Set-up fills the map
 * from position to button, which the focus handling reads later, so it has to come first. Each
 * update handles the pointer, adds the drag offset to the selected position's x, softens the
 * result past the ends and steps the camera. Focused buttons also report in on each of their
 * updates, so selection and focus must move together.
 */
#include "game/ui/WorldSelectController.h"

#include "engine/core/BufferedInput.h"
#include "engine/core/Engine.h"
#include "util/Properties.h"
#include "util/TimeStep.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/BehaviourLookup.h"
#include "game/objects/Camera.h"
#include "game/ui/ActionButtons.h"
#include "game/ui/ButtonBaseBehaviour.h"
#include "game/ui/InputHelper.h"
#include "game/ui/ScreenKind.h"
#include "game/ui/WorldButtons.h"
#include "game/level/LevelProgress.h"
#include "persistence/PersistentData.h"

#include <algorithm>
#include <cmath>

namespace App {

namespace {

// The slope just past an end is the product of these two, 50 * 0.02 = 1, so the drag passes the
// end without a jerk; change one and the other must follow. A target 100 pixels beyond the end
// shows as 50 * ln(3), about 55 pixels.
constexpr float RubberBandScale = 50.0f;
constexpr float RubberBandStiffness = 0.02f;

using WorldGroups = std::map<std::uint64_t, std::vector<LevelProgress>>;

std::vector<LevelProgress> const& GroupOf(WorldGroups const& worlds, std::uint64_t levelSelect)
{
    // Static, because the function returns a reference and a local list would be gone by then.
    static std::vector<LevelProgress> const none;
    auto const found = worlds.find(levelSelect);
    return found == worlds.end() ? none : found->second;
}

bool AnyUnlocked(std::vector<LevelProgress> const& group)
{
    // False for an empty group, so a world without known levels counts as locked.
    return std::any_of(group.begin(), group.end(), [](LevelProgress const& level) { return level.IsUnlocked(); });
}

template <typename Condition>
bool All(std::vector<LevelProgress> const& group, Condition condition)
{
    // True for an empty group; the icons of such a group are hidden by AnyUnlocked, so the look
    // they get is not seen.
    return std::all_of(group.begin(), group.end(), condition);
}

} // namespace

WorldSelectController::WorldSelectController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                             LevelTask* level)
    : Behaviour<IObject>(id, data), m_Level(level)
{
}

WorldSelectController::~WorldSelectController() = default;

int WorldSelectController::MapWorld(int world)
{
    // Worlds 2 to 4 only trade places, so no two worlds share a position. Members and SelectWorld
    // deal in positions, while button properties and the stored last world hold world numbers.
    switch (world) {
    case 2:
        return 3;
    case 3:
        return 4;
    case 4:
        return 2;
    default:
        return world;
    }
}

float WorldSelectController::RubberBand(float target, float lo, float hi)
{
    if (target < lo) {
        return lo - RubberBandScale * std::log1p(RubberBandStiffness * (lo - target));
    }
    if (target > hi) {
        return hi + RubberBandScale * std::log1p(RubberBandStiffness * (target - hi));
    }
    return target;
}

float WorldSelectController::PositionX(int position) const
{
    // Position 1 is the middle of the level. In a level 480 wide it lies at 240, position 0 at 16
    // and position 3 at 688.
    return 0.5f * m_Level->GetSize().x + static_cast<float>(position - 1) * Spacing;
}

void WorldSelectController::OnStart()
{
    std::shared_ptr<Camera> const camera = m_Level->GetActiveCamera();
    Project* project = m_Level->GetProject();
    int const lastWorld = project != nullptr ? project->GetPersistentData().GetInt("last-world", 1) : 1;
    // A stored world off the strip would leave the view beyond its end until
    // the first drag: the nearest end stands in for it.
    m_CurrentPosition = std::clamp(MapWorld(lastWorld), FirstPosition, LastPosition);
    if (camera) {
        camera->Start();
        // Placed directly, so the screen opens on the world instead of scrolling to it.
        camera->SetPosition(b2Vec2(PositionX(m_CurrentPosition), 0.5f * m_Level->GetSize().y));
    }
    WorldGroups const worlds = project != nullptr ? GameLevelsByLevelSelect(*project) : WorldGroups();
    SetUpButtons(worlds);
    SetUpIndicators(worlds);

    m_InputHelper = InputHelper::FindOrSpawn(*m_Level);
    if (!m_InputHelper) {
        return;
    }
    // Needs the map that SetUpButtons has filled. A position without a button gives a null focus.
    auto const focus = m_WorldButtons.find(m_CurrentPosition);
    m_InputHelper->SetFocus(focus != m_WorldButtons.end() ? focus->second.lock() : nullptr);
    m_BackButton = FindButton("backButton");
    m_FirstSocialButton = FindButton("facebookButton");
    m_SecondSocialButton = FindButton("twitterButton");
}

void WorldSelectController::SetUpButtons(WorldGroups const& worlds)
{
    // The two button kinds are gathered apart: all world buttons first, then
    // the buttons that lead to a single level.
    LevelTask::ObjectList const objects = m_Level->GetObjects();
    for (auto const& object : objects) {
        for (auto const& behaviour : object->GetBehaviours()) {
            auto button = std::dynamic_pointer_cast<WorldButtonBehaviour>(behaviour);
            // A level button is also a WorldButtonBehaviour and passes the first cast, so it has
            // to be left out here for the second pass.
            if (!button || std::dynamic_pointer_cast<WorldLevelButtonBehaviour>(behaviour)) {
                continue;
            }
            button->Start();
            // Start comes first because the button's OnStart sets the enabled flag from the level
            // id alone and, run later, would undo this. The id is looked up as that of a level
            // select, whose group holds the world's levels.
            if (!AnyUnlocked(GroupOf(worlds, button->GetLevelId()))) {
                button->SetEnabled(false);
            }
            Register(*button);
        }
    }
    Project* project = m_Level->GetProject();
    for (auto const& object : objects) {
        for (auto const& behaviour : object->GetBehaviours()) {
            auto button = std::dynamic_pointer_cast<WorldLevelButtonBehaviour>(behaviour);
            if (!button) {
                continue;
            }
            button->Start();
            // Here the id names a single level, so its own progress is asked for rather than a
            // group's.
            if (project == nullptr || !LevelProgress::ForLevel(*project, button->GetLevelId()).IsUnlocked()) {
                button->SetEnabled(false);
            }
            Register(*button);
        }
    }
}

void WorldSelectController::Register(ButtonBaseBehaviour& button)
{
    int const position = MapWorld(button.GetProperties().GetInt("world", 0));
    // A button without a "world" property reads as 0 and is left out. If several buttons share a
    // position the last one registered stays, so a level button replaces a world button.
    if (position >= 1) {
        m_WorldButtons[position] = button.GetOwnerActor();
    }
}

void WorldSelectController::SetUpIndicators(WorldGroups const& worlds)
{
    enum class Kind { Salamander, Diamond, Shoe };
    std::pair<char const*, Kind> const kinds[] = {
        {"salamanderClass", Kind::Salamander}, {"diamondClass", Kind::Diamond}, {"shoeClass", Kind::Shoe}};
    for (auto const& [key, kind] : kinds) {
        std::uint64_t const classId = GetProperties().GetUInt64(key, 0);
        // A class of 0 names no icons: every object made without a template has it.
        if (classId == 0) {
            continue;
        }
        LevelTask::ObjectList const objects = m_Level->GetObjects();
        for (auto const& object : objects) {
            auto actor = std::dynamic_pointer_cast<Actor>(object);
            if (!actor || actor->GetDataId() != classId) {
                continue;
            }
            actor->Start();
            std::vector<LevelProgress> const& group = GroupOf(worlds, actor->GetProperties().GetUInt64("level", 0));
            actor->SetVisible(AnyUnlocked(group));
            // Stays null when the goal is not met, which leaves the icon's animation as it was.
            char const* look = nullptr;
            switch (kind) {
            case Kind::Salamander:
                look = All(group, [](LevelProgress const& l) { return l.GotSalamander(); }) ? "on" : nullptr;
                break;
            case Kind::Diamond:
                look = All(group, [](LevelProgress const& l) { return l.HasAllCoins(); }) ? "on" : nullptr;
                break;
            case Kind::Shoe:
                // "best" is tested first, so a group that meets both conditions shows it rather
                // than "on".
                look = All(group, [](LevelProgress const& l) { return l.BeatJumpBest(); })  ? "best"
                       : All(group, [](LevelProgress const& l) { return l.BeatJumpPar(); }) ? "on"
                                                                                             : nullptr;
                break;
            }
            if (look != nullptr) {
                actor->SetCurrentAnimation(look, look);
            }
        }
    }
}

std::shared_ptr<ButtonBaseBehaviour> WorldSelectController::FindButton(char const* key) const
{
    std::uint64_t const id = GetProperties().GetUInt64(key, 0);
    // An id of 0 means no button is configured. The null result ends up in a weak pointer, which
    // later fails to lock and is skipped.
    std::shared_ptr<Actor> const actor = id != 0 ? m_Level->FindObject<Actor>(id) : nullptr;
    return actor ? FirstBehaviourOf<ButtonBaseBehaviour>(*actor) : nullptr;
}

void WorldSelectController::SelectWorld(int position)
{
    // The focused button asks for its own position on every update, and this keeps the focus from
    // being set again each time.
    if (position == m_CurrentPosition) {
        return;
    }
    m_CurrentPosition = position;
    // The focus has to follow the selection: after a drag the button focused before would
    // otherwise select its own world again on its next update.
    if (m_InputHelper) {
        auto const focus = m_WorldButtons.find(position);
        m_InputHelper->SetFocus(focus != m_WorldButtons.end() ? focus->second.lock() : nullptr);
    }
}

void WorldSelectController::OnWorldFocused(std::shared_ptr<Actor> const& button, int world)
{
    SelectWorld(MapWorld(world));
    // Going down from the back button, or up from a social button, leads to the world button
    // focused last.
    if (auto back = m_BackButton.lock()) {
        back->SetFocusDown(button);
    }
    if (auto social = m_FirstSocialButton.lock()) {
        social->SetFocusUp(button);
    }
    if (auto social = m_SecondSocialButton.lock()) {
        social->SetFocusUp(button);
    }
}

void WorldSelectController::OnWorldPressed(int world, std::uint64_t levelId)
{
    int const position = MapWorld(world);
    // The first press on another world only selects it; a second one opens the level.
    if (position != m_CurrentPosition) {
        SelectWorld(position);
        return;
    }
    LoadMenuLevel(*m_Level, levelId);
}

float WorldSelectController::DragDistance(b2Vec2 const& pointer, float zoom) const
{
    // Dividing by the zoom turns screen pixels into world pixels: 100 on screen at zoom 2 are 50
    // in the world. Update makes sure the zoom is positive and finite.
    return (m_PressAnchor.x - pointer.x) / zoom;
}

float WorldSelectController::HandlePointer(float zoom, float delta)
{
    ZEngine::Engine* engine = m_Level->GetEngine();
    ZEngine::BufferedInput const* input = engine != nullptr ? engine->GetBufferedInput() : nullptr;
    if (input == nullptr || input->GetPointerCount() == 0) {
        return 0.0f;
    }
    ZEngine::BufferedInput::Pointer const& pointer = input->GetPointer(0);
    b2Vec2 const at = pointer.GetPosition();
    if (pointer.WasPressed()) {
        m_PressSeen = true;
        m_Dragging = false;
        m_PressAnchor = at;
        m_HoldTime = 0.0f;
        return 0.0f;
    }
    // A pointer held over from the screen before has no anchor here: it
    // would drag the strip from (0, 0).
    if (!m_PressSeen) {
        return 0.0f;
    }
    if (pointer.IsDown()) {
        m_HoldTime += delta;
        float d = DragDistance(at, zoom);
        // At zoom 1, a press at 100 moved to 94 gives 6, which is over the threshold. The anchor
        // shifts to 95 and the distance becomes 1, so the strip starts by moving 1 pixel instead
        // of 6.
        if (!m_Dragging && std::abs(d) > DragThreshold) {
            // The strip starts following from the threshold, not with a jump.
            if (m_PressAnchor.x < at.x) {
                m_PressAnchor.x += DragThreshold;
            } else if (m_PressAnchor.x > at.x) {
                m_PressAnchor.x -= DragThreshold;
            }
            m_Dragging = true;
            d = DragDistance(at, zoom);
        }
        return m_Dragging ? d : 0.0f;
    }
    if (pointer.WasReleased() && m_Dragging) {
        float const d = DragDistance(at, zoom);
        // More than half the spacing, 112 world pixels, is needed to change position: 150 rounds
        // to one step, 100 to none.
        float const rounded = std::round(d / Spacing);
        // The limit of 100 keeps the cast within int's range and is far longer than the strip, so
        // it does not alter the outcome. A value that is not finite counts as no step.
        int const steps = std::isfinite(rounded) ? static_cast<int>(std::clamp(rounded, -100.0f, 100.0f)) : 0;
        int const target = std::clamp(m_CurrentPosition + steps, FirstPosition, LastPosition);
        if (target != m_CurrentPosition) {
            // Too short a drag to reach the next position still moves one on if it was quick. A
            // finger moving right pulls the lower position into view.
            SelectWorld(target);
        } else if (m_HoldTime <= FlickTime) {
            if (at.x > m_PressAnchor.x) {
                SelectWorld(std::max(m_CurrentPosition - 1, FirstPosition));
            } else if (at.x < m_PressAnchor.x) {
                SelectWorld(std::min(m_CurrentPosition + 1, LastPosition));
            }
        }
    }
    // With no offset left, the camera glides from where the drag ended to the selected position.
    return 0.0f;
}

void WorldSelectController::Update(ZUtil::TimeStep const& ts)
{
    SetScreenKind(ScreenKind::WorldSelect);
    std::shared_ptr<Camera> const camera = m_Level->GetActiveCamera();
    if (!camera) {
        return;
    }
    // A camera without a usable zoom is taken as one to one.
    float zoom = camera->GetZoom();
    // Written as a negation so that NaN is caught too.
    if (!(zoom > 0.0f) || !std::isfinite(zoom)) {
        zoom = 1.0f;
    }
    float const delta = ts.GetDelta();
    // Must run before the target is worked out, since a release in here can change
    // m_CurrentPosition.
    float const offset = HandlePointer(zoom, delta);

    float const target = RubberBand(PositionX(m_CurrentPosition) + offset, PositionX(FirstPosition),
                                    PositionX(LastPosition));
    b2Vec2 position = camera->GetPosition();
    float const step = ScrollSpeed * delta;
    // Landing on the target when it is within one step keeps the camera from swinging around it.
    // At 60 updates a second a step is about 34 pixels, so one position takes 7 updates.
    if (std::abs(target - position.x) <= step) {
        position.x = target;
    } else {
        position.x += target > position.x ? step : -step;
    }
    camera->SetPosition(position);
}

} // namespace App
