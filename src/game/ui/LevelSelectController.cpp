/*
 * Turns saved progress into the state of the level-select screen once at start, then animates that
 * screen frame by frame. OnStart finds the two anchor buttons first, because SetUpLevelButton ties
 * the ends of the button columns to them, and picks icons and stars out of the level by the
 * template ids in the controller's properties. A button, icon or star whose id LevelProgress does
 * not count as a game level is left as its data made it. OnStart fills m_Stars and Update turns
 * those still alive, while ToggleMinimized just flips a flag that Update's slide then follows.
 */
#include "game/ui/LevelSelectController.h"

#include "game/ui/ObjectLookups.h"

#include "util/Properties.h"
#include "util/TimeStep.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/Camera.h"
#include "game/ui/ButtonBaseBehaviour.h"
#include "game/ui/LevelButtons.h"
#include "game/ui/ScreenKind.h"
#include "game/level/LevelProgress.h"
#include "persistence/PersistentData.h"

#include <algorithm>
#include <numbers>

namespace App {

namespace {

// At this rate a star makes a full turn in 360 / 135, about 2.67 seconds.
constexpr float StarDegreesPerSecond = -135.0f;
// Progress per second: the slide from 0 to 1 takes a quarter of a second.
constexpr float MinimizeRate = 4.0f;

// Links one end (up or down) of the button to its half's anchor when data
// gave it none, and points the anchor's opposite end at the outermost such
// button.
void LinkEnd(ButtonBaseBehaviour& button, std::shared_ptr<Actor> const& buttonActor, ButtonBaseBehaviour& anchor,
             std::shared_ptr<Actor> const& anchorActor, bool rightHalf, bool up)
{
    // A link from the data wins, and a button that has one does not compete for the anchor's end
    // either.
    if (up ? button.GetFocusUp() : button.GetFocusDown()) {
        return;
    }
    if (up) {
        button.SetFocusUp(anchorActor);
    } else {
        button.SetFocusDown(anchorActor);
    }
    // The button's upward link pairs with the anchor's downward one and the other way round, so
    // focus can travel in a ring. Outermost means the largest x in the right half and the smallest
    // in the left: with the anchor pointing at x 300, a right-half button at 340 takes over and
    // one at 300 does not. A link the data gave the anchor competes on the same terms and can be
    // replaced.
    std::shared_ptr<Actor> const current = up ? anchor.GetFocusDown() : anchor.GetFocusUp();
    float const x = buttonActor->GetPosition().x;
    if (current && (rightHalf ? x <= current->GetPosition().x : x >= current->GetPosition().x)) {
        return;
    }
    if (up) {
        anchor.SetFocusDown(buttonActor);
    } else {
        anchor.SetFocusUp(buttonActor);
    }
}

} // namespace

LevelSelectController::LevelSelectController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                             LevelTask* level)
    : Behaviour<IObject>(id, data), m_Level(level)
{
}

LevelSelectController::~LevelSelectController() = default;

// Starts the actor, then returns the first of its behaviours that is a button. Null when the
// property names no actor or the actor has no button; SetUpLevelButton accepts that.
std::shared_ptr<ButtonBaseBehaviour> LevelSelectController::FindAnchor(char const* key) const
{
    std::shared_ptr<Actor> actor = FindObjectFromProperty<Actor>(*m_Level, *this, key);
    if (!actor) {
        return nullptr;
    }
    actor->Start();
    for (auto const& behaviour : actor->GetBehaviours()) {
        if (auto button = std::dynamic_pointer_cast<ButtonBaseBehaviour>(behaviour)) {
            return button;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<Actor>> LevelSelectController::ActorsOfClass(char const* key) const
{
    std::vector<std::shared_ptr<Actor>> actors;
    std::uint64_t const classId = GetProperties().GetUInt64(key, 0);
    // A class of 0 names no icons: otherwise every actor made without a
    // template would be taken for one.
    if (classId == 0) {
        return actors;
    }
    for (auto const& object : m_Level->GetObjects()) {
        if (object->GetDataId() != classId) {
            continue;
        }
        if (auto actor = std::dynamic_pointer_cast<Actor>(object)) {
            actors.push_back(actor);
        }
    }
    return actors;
}

void LevelSelectController::OnStart()
{
    Project* project = m_Level->GetProject();
    if (project != nullptr) {
        int const world = m_Level->GetProperties().GetInt("world", 1);
        project->GetPersistentData().SetInt("last-world", world, OnConflict::KeepLocal, true);
        project->GetPersistentData().Commit();
    }
    std::shared_ptr<ButtonBaseBehaviour> const back = FindAnchor("backButton");
    std::shared_ptr<ButtonBaseBehaviour> const minimize = FindAnchor("minimizeButton");
    if (project != nullptr) {
        // Iterates over a copy: starting a button in the loop must not disturb the iteration, even
        // if it changes the level's own list.
        LevelTask::ObjectList const objects = m_Level->GetObjects();
        for (auto const& object : objects) {
            for (auto const& behaviour : object->GetBehaviours()) {
                if (auto button = std::dynamic_pointer_cast<LevelButtonBehaviour>(behaviour)) {
                    SetUpLevelButton(*project, button, back, minimize);
                }
            }
        }
        for (auto const& icon : ActorsOfClass("salamanderClass")) {
            SetUpIcon(*project, *icon, IconKind::Salamander);
        }
        for (auto const& icon : ActorsOfClass("diamondClass")) {
            SetUpIcon(*project, *icon, IconKind::Diamond);
        }
        for (auto const& icon : ActorsOfClass("shoeClass")) {
            SetUpIcon(*project, *icon, IconKind::Shoe);
        }
    }
    // Collected even without a project, so that the stars still spin; their visibility depends on
    // saved progress and then stays as it was.
    for (auto const& star : ActorsOfClass("starClass")) {
        m_Stars.push_back(star);
    }
    for (auto const& weak : m_Stars) {
        std::shared_ptr<Actor> star = weak.lock();
        if (!star || project == nullptr) {
            continue;
        }
        star->Start();
        LevelProgress const record = LevelProgress::ForLevel(*project, star->GetProperties().GetUInt64("level", 0));
        if (record.IsGameLevel()) {
            star->SetVisible(record.IsUnlocked() && record.IsPerfect());
        }
    }
    if (std::shared_ptr<RuxPlayerBehaviour> player = m_Level->FindBehaviour<RuxPlayerBehaviour>()) {
        player->SetLevelSelectMode(true);
    }
}

void LevelSelectController::SetUpLevelButton(Project& project, std::shared_ptr<LevelButtonBehaviour> const& button,
                                             std::shared_ptr<ButtonBaseBehaviour> const& back,
                                             std::shared_ptr<ButtonBaseBehaviour> const& minimize)
{
    button->Start();
    std::uint64_t const id = button->GetLevel();
    if (id == 0) {
        return;
    }
    LevelProgress const record = LevelProgress::ForLevel(project, id);
    if (!record.IsGameLevel()) {
        return;
    }
    button->SetEnabled(record.IsUnlocked());
    std::shared_ptr<Actor> actor = button->GetOwnerActor();
    if (!actor) {
        return;
    }
    // The level's width decides the column: in a level 1000 wide a button at x 500 or more belongs
    // to the minimize button, one at 499 to the back button.
    float const half = 0.5f * actor->GetLevel()->GetSize().x;
    bool const rightHalf = actor->GetPosition().x >= half;
    std::shared_ptr<ButtonBaseBehaviour> const anchor = rightHalf ? minimize : back;
    std::shared_ptr<Actor> const anchorActor = anchor ? anchor->GetOwnerActor() : nullptr;
    // Without its half's anchor a button keeps the links data gave it.
    if (!anchorActor) {
        return;
    }
    // Each end is linked on its own, so a button with one link from the data still gets the other
    // from the anchor.
    LinkEnd(*button, actor, *anchor, anchorActor, rightHalf, true);
    LinkEnd(*button, actor, *anchor, anchorActor, rightHalf, false);
}

void LevelSelectController::SetUpIcon(Project& project, Actor& icon, IconKind kind) const
{
    icon.Start();
    LevelProgress const record = LevelProgress::ForLevel(project, icon.GetProperties().GetUInt64("level", 0));
    if (!record.IsGameLevel()) {
        return;
    }
    icon.SetVisible(record.IsUnlocked());
    // A null look means nothing was earned, and the icon keeps the animation it already has.
    char const* look = nullptr;
    switch (kind) {
    case IconKind::Salamander:
        look = record.GotSalamander() ? "on" : nullptr;
        break;
    case IconKind::Diamond:
        look = record.HasAllCoins() ? "on" : nullptr;
        break;
    case IconKind::Shoe:
        // The best is tested first, so a run that beats both the best and the par shows "best".
        look = record.BeatJumpBest() ? "best" : (record.BeatJumpPar() ? "on" : nullptr);
        break;
    }
    if (look != nullptr) {
        icon.SetCurrentAnimation(look, look);
    }
}

void LevelSelectController::Update(ZUtil::TimeStep const& ts)
{
    SetScreenKind(ScreenKind::LevelSelect);
    // True until a step longer than zero has been added below, so the effects are scaled in the
    // first update.
    if (m_Elapsed == 0.0f) {
        for (auto const& object : m_Level->GetObjects()) {
            if (auto effect = std::dynamic_pointer_cast<ParticleEffect>(object)) {
                effect->SetScale(b2Vec2(0.5f, 0.5f));
            }
        }
    }
    float const delta = ts.GetDelta();
    m_Elapsed += delta;
    // Computed from the total time rather than added up per frame, so all stars share one angle in
    // radians: after 2 seconds it is -270 degrees, about -4.71.
    float const angle = m_Elapsed * StarDegreesPerSecond * std::numbers::pi_v<float> / 180.0f;
    for (auto const& weak : m_Stars) {
        if (std::shared_ptr<Actor> star = weak.lock()) {
            star->SetAngle(angle);
        }
    }
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    std::shared_ptr<IObject> owner = GetOwner();
    // Without a camera or layer there is no view height to slide by; the stars have turned by now,
    // but the slide's progress waits.
    if (!camera || !owner || !owner->GetLayer()) {
        return;
    }
    b2AABB const view = camera->GetViewAABB(owner->GetLayer());
    float const height = view.upperBound.y - view.lowerBound.y;
    float const target = m_Minimized ? 1.0f : 0.0f;
    // Moves toward the target by a limited step and stops exactly on it: with frames of 0.1
    // seconds progress goes 0, 0.4, 0.8, 1. A toggle halfway reverses from the current place
    // without a jump.
    if (m_MinimizeProgress < target) {
        m_MinimizeProgress = std::min(m_MinimizeProgress + MinimizeRate * delta, target);
    } else if (m_MinimizeProgress > target) {
        m_MinimizeProgress = std::max(m_MinimizeProgress - MinimizeRate * delta, target);
    }
    // Smoothstep eases both ends of the slide: p 0.25 gives s 0.156 and p 0.5 gives 0.5, which is
    // an offset of minus one view height. Fully minimized, the layer is two view heights away.
    float const p = m_MinimizeProgress;
    float const s = p * p * (3.0f - 2.0f * p);
    float const offset = s <= 0.0f ? 0.0f : (s >= 1.0f ? -2.0f * height : -2.0f * height * s);
    owner->GetLayer()->SetOffset(b2Vec2(0.0f, offset));
}

} // namespace App
