/*
 * Each Update adds up the sources holding the button, pointers and armed actions alike, into one
 * count, and compares it with the count of the frame before. Going from none to some shows the
 * down look, going back to none shows the up look, and a release in a frame that ends with no
 * holds leads to OnPressed. ReleaseAllPresses is the common way to forget pointer holds when the
 * button is disabled, hidden, moved or given new animations. Update also samples the focus, which
 * LateUpdate needs before it may pass the focus on.
 */
#include "game/ui/ButtonBaseBehaviour.h"

#include "game/ui/ObjectLookups.h"

#include "game/level/AnimationInstance.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/ui/InputHelper.h"

#include "engine/core/BufferedInput.h"
#include "engine/core/Engine.h"
#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <cmath>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

bool Inside(b2AABB const& box, b2Vec2 const& point)
{
    // Comparisons with NaN are false, so a point that is not a number is outside.
    return point.x >= box.lowerBound.x && point.x <= box.upperBound.x && point.y >= box.lowerBound.y &&
           point.y <= box.upperBound.y;
}

std::shared_ptr<AnimationInstance> Look(Actor& owner, char const* name)
{
    return owner.GetAnimationInstance(name, name);
}

} // namespace

ButtonBaseBehaviour::ButtonBaseBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                         LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

ButtonBaseBehaviour::~ButtonBaseBehaviour() = default;

void ButtonBaseBehaviour::OnStart()
{
    std::shared_ptr<Actor> owner = GetOwner();
    if (!owner) {
        return;
    }
    m_Up = Look(*owner, "up");
    m_Down = Look(*owner, "down");
    m_Disabled = Look(*owner, "disabled");
    m_UpToDown = Look(*owner, "upToDown");
    m_DownToUp = Look(*owner, "downToUp");
    for (auto const& transition : {m_UpToDown, m_DownToUp}) {
        if (transition) {
            transition->SetEndMode(1);
        }
    }
    // m_Enabled begins false, so a fresh button is enabled here. This has to follow the lookups
    // above, because it shows m_Up.
    if (!m_Enabled) {
        m_Enabled = true;
        ReleaseAllPresses(true);
    }
    Properties const& properties = GetProperties();
    m_Sound = properties.GetString("sound", "");
    m_InputHelper = InputHelper::FindOrSpawn(*m_Level);
    // Without a helper the button still answers to pointers; only focus and cancel handling stay
    // off.
    if (!m_InputHelper) {
        return;
    }
    if (properties.GetInt("focusInitial", 0) != 0) {
        m_InputHelper->SetFocus(owner);
    }
    m_FocusLeft = FindObjectFromProperty<Actor>(*m_Level, *this, "focusLeft");
    m_FocusRight = FindObjectFromProperty<Actor>(*m_Level, *this, "focusRight");
    m_FocusDown = FindObjectFromProperty<Actor>(*m_Level, *this, "focusDown");
    m_FocusUp = FindObjectFromProperty<Actor>(*m_Level, *this, "focusUp");
    m_CancelButton = properties.GetInt("cancelButton", 0) != 0;
}

void ButtonBaseBehaviour::SaveState(SaveStateScope& scope) { scope.Set(Keys::enab, m_Enabled); }

void ButtonBaseBehaviour::RestoreState(SaveStateScope& scope)
{
    m_Enabled = scope.Get<bool>(Keys::enab);
    // The restored state shows at once: a button restored enabled does not
    // keep a "disabled" look, nor the other way round.
    ShowRestingLook();
}

void ButtonBaseBehaviour::SetEnabled(bool enabled)
{
    // A call that changes nothing falls through both branches, so it neither drops a hold nor
    // restarts an animation.
    if (m_Enabled && !enabled) {
        m_Enabled = false;
        ReleaseAllPresses(false);
        Show(m_Disabled);
    } else if (!m_Enabled && enabled) {
        m_Enabled = true;
        ReleaseAllPresses(true);
    }
}

void ButtonBaseBehaviour::SetUpAnimation(std::shared_ptr<AnimationInstance> const& animation)
{
    m_Up = animation;
    // Swapping a look on an enabled button ends its current hold; a disabled button just stores
    // the animation and keeps its disabled look.
    if (m_Enabled) {
        ReleaseAllPresses(true);
    }
}

void ButtonBaseBehaviour::SetDownAnimation(std::shared_ptr<AnimationInstance> const& animation)
{
    m_Down = animation;
    if (m_Enabled) {
        ReleaseAllPresses(true);
    }
}

bool ButtonBaseBehaviour::HasFocus() const
{
    std::shared_ptr<Actor> owner = GetOwner();
    // The owner is tested first because a cleared focus is null and would otherwise equal an owner
    // that has gone.
    return m_InputHelper && owner && m_InputHelper->GetFocus() == owner;
}

void ButtonBaseBehaviour::ShowRestingLook()
{
    if (m_Enabled) {
        ReleaseAllPresses(true);
    } else {
        ReleaseAllPresses(false);
        Show(m_Disabled);
    }
}

void ButtonBaseBehaviour::ReleaseAllPresses(bool showUp)
{
    // A pointer forgotten here is ignored until it is pressed on the button again, so its later
    // release does not call OnPressed.
    m_PressingPointers.clear();
    m_PressCount = 0;
    if (showUp) {
        Show(m_Up);
    }
}

void ButtonBaseBehaviour::Show(std::shared_ptr<AnimationInstance> const& animation)
{
    std::shared_ptr<Actor> owner = GetOwner();
    if (!owner) {
        return;
    }
    if (animation) {
        animation->Restart();
    }
    owner->SetCurrentAnimation(animation);
}

void ButtonBaseBehaviour::Update(ZUtil::TimeStep const& ts)
{
    (void)ts;
    std::shared_ptr<Actor> owner = GetOwner();
    if (!owner) {
        return;
    }
    m_Focused = HasFocus();
    if (!m_Enabled) {
        return;
    }
    std::shared_ptr<LevelLayer> const layer = owner->GetLayer();
    // Returning here leaves m_LastScreenPosition alone, so a button that reappears elsewhere
    // counts as moved.
    if (!owner->IsVisible() || !layer || !layer->IsVisible() || owner->IsPaused() || layer->IsPaused()) {
        ReleaseAllPresses(true);
        return;
    }
    b2Vec2 const screen = m_Level->WorldToScreen(owner->GetPosition(), layer);
    // The comparison is with the previous frame, not with where the press began: a drift of 0.05 a
    // frame keeps the hold however far it leads, while a jump of 0.2 drops it. It runs before
    // CountPointers so that a press beginning in this frame still counts.
    if (m_LastScreenPosition && (std::fabs(screen.x - m_LastScreenPosition->x) > MoveTolerance ||
                                 std::fabs(screen.y - m_LastScreenPosition->y) > MoveTolerance)) {
        ReleaseAllPresses(true);
    }
    m_LastScreenPosition = screen;

    bool released = false;
    int count = CountPointers(*owner, released);
    if (HasFocus()) {
        // TrackAction stands before the || so that it runs, and can add to count, even when a
        // pointer has already set released.
        released = TrackAction(m_InputHelper->GetAccept(), m_AcceptArmed, count) || released;
    } else {
        m_AcceptArmed = false;
    }
    if (m_InputHelper && m_CancelButton) {
        released = TrackAction(m_InputHelper->GetCancel(), m_CancelArmed, count) || released;
    } else {
        m_CancelArmed = false;
    }

    int const previous = m_PressCount;
    // Stored before any callback, so IsHeld is already false inside OnPressed.
    m_PressCount = count;
    // While another source still holds, a release is discarded. With two fingers down, lifting the
    // first leaves count at 1 and does nothing; lifting the second over the button presses it.
    if (count >= 1) {
        if (previous == 0) {
            Show(m_Down);
        }
        return;
    }
    if (previous >= 1) {
        Show(m_Up);
    }
    if (released) {
        if (!m_Sound.empty()) {
            // Heard at the point of the level that the button shows over: the
            // listener follows the camera over the level, and a button on a
            // layer pinned to the screen may lie far from it in its own
            // coordinates (quiet, and off to one side).
            owner->PlaySoundAt(m_Sound, m_Level->ScreenToWorld(screen, nullptr), 1.0f, 1.0f);
        }
        // Comes after the up look is shown, so a look chosen by the override is the one that
        // stays.
        OnPressed();
    }
}

int ButtonBaseBehaviour::CountPointers(Actor& owner, bool& released)
{
    ZEngine::Engine const* engine = m_Level->GetEngine();
    ZEngine::BufferedInput const* input = engine != nullptr ? engine->GetBufferedInput() : nullptr;
    if (input == nullptr) {
        return 0;
    }
    b2AABB box = owner.GetAABB();
    // A box from 0 to 100 accepts touches from -8 to 108.
    box.lowerBound -= b2Vec2(TouchMargin, TouchMargin);
    box.upperBound += b2Vec2(TouchMargin, TouchMargin);
    std::shared_ptr<LevelLayer> const layer = owner.GetLayer();
    int count = 0;
    for (int i = 0; i < input->GetPointerCount(); ++i) {
        ZEngine::BufferedInput::Pointer const& pointer = input->GetPointer(i);
        bool const inside = Inside(box, m_Level->ScreenToWorld(pointer.GetPosition(), layer));
        if (pointer.WasPressed()) {
            if (inside) {
                m_PressingPointers.insert(i);
                ++count;
            }
        } else if (m_PressingPointers.count(i) == 0) {
            // A pointer that went down elsewhere is not tracked, so sliding onto the button does
            // not press it.
            continue;
        } else if (pointer.WasReleased()) {
            m_PressingPointers.erase(i);
            // Letting go outside ends the hold without a press, which lets the player back out.
            released = released || inside;
        } else if (pointer.IsDown()) {
            // A tracked pointer that slides off stays in the set but adds nothing, so the up look
            // returns until it slides back.
            count += inside ? 1 : 0;
        } else {
            // Neither down nor released: the pointer is dropped without a press.
            m_PressingPointers.erase(i);
        }
    }
    return count;
}

// Arming needs a press seen here. If accept is already down when the focus arrives, armed is
// false, so neither the hold nor its release counts.
bool ButtonBaseBehaviour::TrackAction(InputAction& action, bool& armed, int& count)
{
    if (action.WasPressed()) {
        armed = true;
        ++count;
    } else if (action.IsDown() && armed) {
        ++count;
    } else if (action.WasReleased()) {
        return armed;
    }
    return false;
}

void ButtonBaseBehaviour::LateUpdate(float value)
{
    (void)value;
    // m_Focused dates from Update. A button given the focus since then still has it false, so one
    // key press cannot run on through several buttons.
    if (!m_Focused || !HasFocus()) {
        return;
    }
    MenuAction const& left = m_InputHelper->GetFocusLeft();
    MenuAction const& right = m_InputHelper->GetFocusRight();
    MenuAction const& up = m_InputHelper->GetFocusUp();
    MenuAction const& down = m_InputHelper->GetFocusDown();
    // A direction is ignored while the other axis is held: pressing left with up still down moves
    // nothing.
    bool const vertical = up.IsDown() || down.IsDown();
    bool const horizontal = left.IsDown() || right.IsDown();
    std::shared_ptr<Actor> target;
    if (left.WasPressed() && !vertical) {
        target = m_FocusLeft.lock();
    }
    // A missing neighbour leaves target null, so the next direction gets its chance.
    if (!target && right.WasPressed() && !vertical) {
        target = m_FocusRight.lock();
    }
    if (!target && up.WasPressed() && !horizontal) {
        target = m_FocusUp.lock();
    }
    if (!target && down.WasPressed() && !horizontal) {
        target = m_FocusDown.lock();
    }
    if (target) {
        m_InputHelper->SetFocus(target);
    }
}

} // namespace App
