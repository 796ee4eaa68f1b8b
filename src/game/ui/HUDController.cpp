/*
 * Lays the HUD's objects out against the visible edges, runs the switch countdown and shows the
 * counters and the pressed direction. OnStart binds the objects named by id in the properties and
 * then calls UpdateLayout, which runs again whenever the viewport changes. StartSwitchTimer arms
 * the countdown, Update advances it and the slide, and UpdateSwitchSlide places the items from
 * m_SwitchActive and m_SwitchSlideTime. The slide measures from the home positions the layout
 * records, so a layout has to come first.
 */
#include "game/ui/HUDController.h"

#include "game/behaviours/switches/AnimationToggleBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/Actor.h"
#include "game/objects/BehaviourLookup.h"
#include "game/objects/Camera.h"
#include "game/objects/ObjectData.h"
#include "game/objects/TextObject.h"
#include "game/ui/InputHelper.h"
#include "game/ui/ScreenMotion.h"
#include "persistence/PersistentData.h"

#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <boost/format.hpp>

#include "util/Log.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

constexpr float DPadMargin = 16.0f;
constexpr int NoOnScreenControls = 4;

} // namespace

HUDController::HUDController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level)
    : Behaviour<IObject>(id, data), m_Level(level)
{
}

HUDController::~HUDController() = default;

void HUDController::OnStart()
{
    std::shared_ptr<IObject> owner = GetOwner();
    if (!owner) {
        return;
    }
    m_Input = InputHelper::FindOrSpawn(*m_Level);
    if (owner->GetLayer()) {
        owner->GetLayer()->SetVisible(true);
    }
    int scheme = 0;
    if (Project* project = m_Level->GetProject()) {
        scheme = project->GetPersistentData().GetInt("control-scheme", 0);
    }
    if (m_Input && InputHelper::IsDesktop()) {
        scheme = NoOnScreenControls;
    }
    // The unsigned cast rejects negative and large values in one test: -1 becomes a huge number
    // and 5 is above 4, so both fall back to scheme 0.
    m_ControlScheme = static_cast<unsigned int>(scheme) <= NoOnScreenControls ? scheme : 0;

    Properties const& properties = GetProperties();
    // The field's own pointer type picks the class to look for; an id of 0 counts as not set, and
    // the field stays empty.
    auto bind = [&](auto& field, char const* key) {
        if (std::uint64_t const id = properties.GetUInt64(key, 0); id != 0) {
            using Target = typename std::remove_reference_t<decltype(field)>::element_type;
            field = m_Level->FindObject<Target>(id);
        }
    };
    bind(m_CoinText, "coinText");
    bind(m_JumpText, "jumpText");
    bind(m_SwitchTimeText, "switchTime");
    bind(m_SwitchIcon, "switchIcon");
    bind(m_SwitchBacking, "switchBacking");
    bind(m_DPad, "dpad");
    std::pair<char const*, std::weak_ptr<AnimationToggleBehaviour>*> const arrows[] = {
        {"leftArrow", &m_LeftArrowToggle}, {"rightArrow", &m_RightArrowToggle}};
    for (auto const& [key, toggle] : arrows) {
        std::uint64_t const id = properties.GetUInt64(key, 0);
        if (std::shared_ptr<Actor> arrow = id != 0 ? m_Level->FindObject<Actor>(id) : nullptr) {
            arrow->Start();
            arrow->SetVisible(m_ControlScheme == 0);
            *toggle = FirstBehaviourOf<AnimationToggleBehaviour>(*arrow);
        }
    }
    UpdateLayout();
}

void HUDController::OnViewportChanged(ZEngine::ScreenRect& viewport, float scale)
{
    if (std::shared_ptr<Camera> camera = m_Level->GetActiveCamera()) {
        // The camera takes the new viewport first, as UpdateLayout reads its view size.
        camera->OnViewportChanged(viewport, scale);
    }
    UpdateLayout();
}

void HUDController::UpdateLayout()
{
    std::shared_ptr<IObject> owner = GetOwner();
    if (!owner) {
        return;
    }
    std::shared_ptr<LevelLayer> const layer = owner->GetLayer();
    bool laidOut = false;
    if (std::shared_ptr<Camera> camera = m_Level->GetActiveCamera(); camera && layer) {
        laidOut = true;
        camera->Start();
        b2Vec2 const view = camera->GetViewSize();
        b2Vec2 const levelSize = m_Level->GetSize();
        b2Vec2 const design = layer->GetDesignSize();
        // Half of what the design size has beyond the visible size, which is the smaller of view
        // and level. A design 480 wide in a view of 400 on a level 1000 wide gives 40, so left
        // anchors move 40 right and right anchors 40 left. A visible width above the design's
        // makes the margin negative and moves them outwards.
        b2Vec2 const margin((design.x - (levelSize.x > view.x ? view.x : levelSize.x)) * 0.5f,
                            (design.y - (levelSize.y > view.y ? view.y : levelSize.y)) * 0.5f);
        for (auto const& object : m_Level->GetObjects()) {
            if (object->GetLayer() != layer) {
                continue;
            }
            object->Start();
            ObjectData const* record = object->GetObjectData();
            if (record == nullptr) {
                continue;
            }
            // Placement starts from the bounds in the object's record, not from where it stands
            // now, so repeated layouts do not add up. Left wins over right, and bottom over top,
            // when both are set.
            float const* bounds = record->GetBounds();
            b2Vec2 centre(0.5f * (bounds[0] + bounds[2]), 0.5f * (bounds[1] + bounds[3]));
            Properties const& anchors = object->GetProperties();
            if (anchors.GetInt("anchorLeft", 0) != 0) {
                centre.x += margin.x;
            } else if (anchors.GetInt("anchorRight", 0) != 0) {
                centre.x -= margin.x;
            }
            if (anchors.GetInt("anchorBottom", 0) != 0) {
                centre.y += margin.y;
            } else if (anchors.GetInt("anchorTop", 0) != 0) {
                centre.y -= margin.y;
            }
            object->SetPosition(centre);
        }
        if (std::shared_ptr<Actor> dpad = m_DPad.lock()) {
            dpad->Start();
            m_DPadLeftAnimation = dpad->GetAnimationInstance("left", "left");
            m_DPadRightAnimation = dpad->GetAnimationInstance("right", "right");
            // A layout while the d-pad leans left or right keeps the neutral look it had.
            std::shared_ptr<AnimationInstance> const& current = dpad->GetCurrentAnimation();
            if (!m_DPadNeutralAnimation ||
                (current && current != m_DPadLeftAnimation && current != m_DPadRightAnimation)) {
                m_DPadNeutralAnimation = current;
            }
            // Taken again on every layout: each level's d-pad has its own size.
            b2Vec2 const inset = dpad->GetHalfSize() + b2Vec2(DPadMargin, DPadMargin);
            // Schemes 1 to 3 replace the place the loop gave the d-pad with bottom left, centre or
            // right. With a margin of 40 and a half width of 50, scheme 1 puts its centre at 40 +
            // 50 + 16 = 106.
            switch (m_ControlScheme) {
            case 1:
                dpad->SetPosition(b2Vec2(margin.x + inset.x, margin.y + inset.y));
                break;
            case 2:
                dpad->SetPosition(b2Vec2(design.x * 0.5f, margin.y + inset.y));
                break;
            case 3:
                dpad->SetPosition(b2Vec2(design.x - margin.x - inset.x, margin.y + inset.y));
                break;
            default:
                break;
            }
            dpad->SetVisible(IsDPadVisible());
        }
    }
    ParkSwitchItem(m_SwitchTimeText.lock(), m_SwitchTimeHome, layer, laidOut);
    ParkSwitchItem(m_SwitchIcon.lock(), m_SwitchIconHome, layer, laidOut);
    ParkSwitchItem(m_SwitchBacking.lock(), m_SwitchBackingHome, layer, laidOut);
    // Set only after all three items are parked, since ParkSwitchItem takes the false flag to mean
    // the first layout.
    m_SwitchHomesTaken = true;
    SetSwitchItemsVisible(false);
    // A layout during a countdown puts the items back where the slide has them.
    if (m_SwitchActive || m_SwitchSlideTime < SwitchSlideSeconds) {
        SetSwitchItemsVisible(true);
        UpdateSwitchSlide();
    }
}

void HUDController::ParkSwitchItem(std::shared_ptr<IObject> const& item, b2Vec2& home,
                                   std::shared_ptr<LevelLayer> const& hudLayer, bool laidOut)
{
    if (!item) {
        return;
    }
    item->Start();
    // An item the anchors have just placed stands at its home. Any other
    // stands where the last layout or slide left it, so its home is the one
    // taken at the first layout: taking it again would move it 128 further
    // at every layout.
    bool const placed = laidOut && item->GetLayer() == hudLayer && item->GetObjectData() != nullptr;
    if (!m_SwitchHomesTaken || placed) {
        home = item->GetPosition();
    }
    item->SetPosition(home + b2Vec2(SwitchHiddenOffset, 0.0f));
}

void HUDController::SetSwitchItemsVisible(bool visible)
{
    if (std::shared_ptr<TextObject> text = m_SwitchTimeText.lock()) {
        text->SetVisible(visible);
    }
    if (std::shared_ptr<Actor> icon = m_SwitchIcon.lock()) {
        icon->SetVisible(visible);
    }
    if (std::shared_ptr<Actor> backing = m_SwitchBacking.lock()) {
        backing->SetVisible(visible);
    }
}

void HUDController::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::gt_dir, m_DPadDirection);
    scope.Set(Keys::swTR, m_SwitchTimeRemaining);
    scope.Set(Keys::swAI, m_SwitchActive);
    scope.Set(Keys::swAT, m_SwitchSlideTime);
    // StartRestore raises this flag and RestoreState replaces it with the stored value, so a
    // snapshot taken with no restore under way lowers it again.
    scope.Set(Keys::rstg, m_Restoring);
}

void HUDController::RestoreState(SaveStateScope& scope)
{
    // A snapshot without the HUD's record (taken before the HUD existed, or
    // by a level without it) leaves the HUD as it is.
    for (ZUtil::FourCC key : {Keys::gt_dir, Keys::swTR, Keys::swAI, Keys::swAT, Keys::rstg}) {
        if (!scope.Has(key)) {
            ZUtil::Log("HUDController: the snapshot holds no HUD record; the HUD keeps its state");
            return;
        }
    }
    // Reached only when all five keys are present, so the HUD takes the whole record or none of
    // it.
    m_DPadDirection = scope.Get<int>(Keys::gt_dir);
    m_SwitchTimeRemaining = scope.Get<float>(Keys::swTR);
    m_SwitchActive = scope.Get<bool>(Keys::swAI);
    m_SwitchSlideTime = scope.Get<float>(Keys::swAT);
    m_Restoring = scope.Get<bool>(Keys::rstg);
    // The items show exactly while a countdown or its slide runs.
    SetSwitchItemsVisible(m_SwitchActive || m_SwitchSlideTime < SwitchSlideSeconds);
}

void HUDController::Update(ZUtil::TimeStep const& ts)
{
    float const delta = ts.GetDelta();
    if (m_SwitchSlideTime < SwitchSlideSeconds) {
        // The slide advances before the countdown is checked, so a slide-out that begins below at
        // time 0 first moves in the next update.
        m_SwitchSlideTime += delta;
        UpdateSwitchSlide();
        if (!m_SwitchActive && m_SwitchSlideTime >= SwitchSlideSeconds) {
            // Slid out: parked out of sight until the next timer.
            SetSwitchItemsVisible(false);
        }
    }
    if (m_SwitchTimeRemaining > 0.0f) {
        m_SwitchTimeRemaining = std::max(m_SwitchTimeRemaining - delta, 0.0f);
        UpdateSwitchTimeText();
        if (m_SwitchTimeRemaining <= 0.0f) {
            m_SwitchSlideTime = 0.0f;
            m_SwitchActive = false;
        }
    }
}

void HUDController::UpdateSwitchTimeText()
{
    if (std::shared_ptr<TextObject> text = m_SwitchTimeText.lock()) {
        // The test uses the exact time, not the printed one: 1.996 prints as 2.00 but already
        // carries the prefix.
        char const* format = m_SwitchTimeRemaining >= 2.0f ? "%0.2f" : "|FF5000|%0.2f";
        text->SetText((boost::format(format) % m_SwitchTimeRemaining).str());
    }
}

void HUDController::UpdateSwitchSlide()
{
    float const t = ScreenMotion::Clamp01(m_SwitchSlideTime / SwitchSlideSeconds);
    std::shared_ptr<TextObject> text = m_SwitchTimeText.lock();
    std::shared_ptr<Actor> icon = m_SwitchIcon.lock();
    std::shared_ptr<Actor> backing = m_SwitchBacking.lock();
    float offset = 0.0f;
    // The offset runs from hidden to 0 while active and back once the countdown is over, with both
    // ends set outright rather than left to the curve. The way out starts gently: halfway through,
    // 1 - cos(45 degrees) is about 0.29 of the hidden offset.
    if (m_SwitchActive) {
        offset = t <= 0.0f ? SwitchHiddenOffset
               : t >= 1.0f ? 0.0f
                           : SwitchHiddenOffset * (1.0f - ScreenMotion::Overshoot(t));
    } else {
        offset = t <= 0.0f ? 0.0f
               : t >= 1.0f ? SwitchHiddenOffset
                           : SwitchHiddenOffset * (1.0f - std::cos(t * ScreenMotion::Pi / 2.0f));
    }
    b2Vec2 const shift(offset, 0.0f);
    if (text) {
        text->SetPosition(m_SwitchTimeHome + shift);
    }
    if (backing) {
        backing->SetPosition(m_SwitchBackingHome + shift);
    }
    // The icon comes last because its path differs: going out it slides with the rest, but coming
    // in it flies from the switch to its home.
    if (!icon) {
        return;
    }
    if (!m_SwitchActive) {
        icon->SetPosition(m_SwitchIconHome + shift);
        return;
    }
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    if (!camera) {
        return;
    }
    // The switch's position goes through screen space into the coordinates of the icon's layer.
    // Doing this on each call keeps the start of the flight on the switch while the camera moves.
    b2Vec2 const screen = camera->WorldToScreen(m_SwitchWorldPosition, nullptr);
    b2Vec2 const from = camera->ScreenToWorld(screen, icon->GetLayer());
    // Eases at both ends: at t = 0.25 it is 0.0625 * 2.5, about 0.16, so the icon has covered 16
    // percent of the way.
    float const f = t * t * (3.0f - 2.0f * t);
    icon->SetPosition(f <= 0.0f ? from : f >= 1.0f ? m_SwitchIconHome : (1.0f - f) * from + f * m_SwitchIconHome);
}

void HUDController::SetCoinCounter(int collected, int total)
{
    if (std::shared_ptr<TextObject> text = m_CoinText.lock()) {
        text->SetText(boost::format("%1% / %2%") % collected % total);
    }
}

void HUDController::SetJumpCounter(int jumps, int jumpPar, int jumpBest)
{
    if (std::shared_ptr<TextObject> text = m_JumpText.lock()) {
        // The goal shown is the lower of par and best: a par of 12 and a best of 9 give 9.
        text->SetText((boost::format("%1% / |FFFF00|%2%") % jumps % std::min(jumpPar, jumpBest)).str());
    }
}

void HUDController::SetDPadDirection(int direction)
{
    // Leaving here on an unchanged direction keeps the animation from restarting at every call.
    if (direction == m_DPadDirection) {
        return;
    }
    m_DPadDirection = direction;
    if (std::shared_ptr<AnimationToggleBehaviour> left = m_LeftArrowToggle.lock()) {
        direction == -1 ? left->TurnOn() : left->TurnOff();
    }
    if (std::shared_ptr<AnimationToggleBehaviour> right = m_RightArrowToggle.lock()) {
        direction == 1 ? right->TurnOn() : right->TurnOff();
    }
    std::shared_ptr<Actor> dpad = m_DPad.lock();
    if (!dpad) {
        return;
    }
    std::shared_ptr<AnimationInstance> const& shown =
        direction == 0 ? m_DPadNeutralAnimation : direction < 0 ? m_DPadLeftAnimation : m_DPadRightAnimation;
    if (shown) {
        shown->Restart();
        dpad->SetCurrentAnimation(shown);
    }
}

// Tells which half of the d-pad a pointer is on, -1 for left and 1 for right, or 0 when it is
// outside. The box is grown by DPadMargin, so one from 100 to 200 accepts x from 84 to 216; the
// split stays at 150, which itself counts as right.
int HUDController::GetDPadDirection(ZEngine::BufferedInput::Pointer const& pointer) const
{
    std::shared_ptr<Actor> dpad = m_DPad.lock();
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    if (!dpad || !camera) {
        return 0;
    }
    b2AABB box = dpad->GetAABB();
    box.lowerBound -= b2Vec2(DPadMargin, DPadMargin);
    box.upperBound += b2Vec2(DPadMargin, DPadMargin);
    b2Vec2 const p = camera->ScreenToWorld(pointer.GetPosition(), dpad->GetLayer());
    if (p.x < box.lowerBound.x || p.x > box.upperBound.x || p.y < box.lowerBound.y || p.y > box.upperBound.y) {
        return 0;
    }
    return p.x < 0.5f * (box.lowerBound.x + box.upperBound.x) ? -1 : 1;
}

void HUDController::StartRestore()
{
    if (m_Restoring) {
        return;
    }
    m_Restoring = true;
    m_Level->RequestRestoreState(true, true);
}

void HUDController::StartSwitchTimer(b2Vec2 const& switchWorldPosition, float seconds)
{
    // A running countdown only gets its new time: with 3 s left and 5 given it shows 5, and the
    // items neither slide in again nor change the switch the icon comes from.
    if (m_SwitchTimeRemaining <= 0.0f) {
        m_SwitchWorldPosition = switchWorldPosition;
        m_SwitchActive = true;
        m_SwitchSlideTime = 0.0f;
        // The layout parked them out of sight; a countdown shows them.
        SetSwitchItemsVisible(true);
    }
    m_SwitchTimeRemaining = seconds;
    UpdateSwitchTimeText();
    // Puts the items where the slide stands without waiting for the next update, so on a fresh
    // start the icon begins at the switch and not at its parked place.
    UpdateSwitchSlide();
}

void HUDController::HideLeftAndTopAnchors()
{
    for (auto const& object : m_Level->GetObjects()) {
        Properties const& properties = object->GetProperties();
        // Both anchors are needed, so an object held only to the left or only to the top stays.
        // The walk covers the whole level, not just the HUD's layer.
        if (properties.GetInt("anchorLeft", 0) == 0 || properties.GetInt("anchorTop", 0) == 0) {
            continue;
        }
        if (auto actor = std::dynamic_pointer_cast<Actor>(object)) {
            actor->SetVisible(false);
        } else if (auto text = std::dynamic_pointer_cast<TextObject>(object)) {
            text->SetVisible(false);
        }
    }
}

} // namespace App
