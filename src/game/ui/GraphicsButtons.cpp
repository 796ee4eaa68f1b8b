/*
 * Two chooser buttons step through lists they fetch once, in OnStart. A press, or focus left or
 * right while focused, ends in the button's Cycle method, which gets the next index from
 * StepIndex, stores the entry in m_Current and rewrites the caption. Choosing applies nothing by
 * itself; the pick is read through the getters.
 */
#include "game/ui/GraphicsButtons.h"

#include "game/ui/ObjectLookups.h"

#include "game/level/LevelTask.h"
#include "game/ui/InputHelper.h"
#include "util/Properties.h"

#include <algorithm>

#include <boost/format.hpp>

namespace App {

namespace {

// -1 for "left", +1 for "right", 0 for neither, while the button has the focus.
int DirectionPressed(InputHelper& input)
{
    if (input.GetFocusLeft().WasPressed()) {
        return -1;
    }
    return input.GetFocusRight().WasPressed() ? 1 : 0;
}

// The index after stepping from the current choice; the first entry when the
// current one is not in the list.
template <typename T>
std::size_t StepIndex(std::vector<T> const& list, T const& current, int step, bool wrap)
{
    auto const found = std::find(list.begin(), list.end(), current);
    if (found == list.end()) {
        return 0;
    }
    int const n = static_cast<int>(list.size());
    int const next = static_cast<int>(found - list.begin()) + step;
    // C++ keeps the sign in %, hence the second one: with three entries, stepping back from 0
    // gives -1 % 3 = -1, then (-1 + 3) % 3 = 2. Without wrap, -1 is held at 0 and 3 at 2. A found
    // entry means n is at least 1.
    return static_cast<std::size_t>(wrap ? ((next % n) + n) % n : std::clamp(next, 0, n - 1));
}

} // namespace

void GfxWindowModeButton::OnStart()
{
    ButtonBaseBehaviour::OnStart();
    int current = -1;
    GetWindowModes(m_Modes, current);
    // An index outside the list sets no pick; if m_Current then matches no entry, the first step
    // lands on entry 0.
    if (current >= 0 && current < static_cast<int>(m_Modes.size())) {
        m_Current = m_Modes[static_cast<std::size_t>(current)];
    }
    m_Caption = FindObjectFromProperty<TextObject>(*GetLevel(), *this, "caption");
    if (std::shared_ptr<TextObject> caption = m_Caption.lock()) {
        caption->SetText(m_Current);
    }
}

void GfxWindowModeButton::Update(ZUtil::TimeStep const& ts)
{
    ButtonBaseBehaviour::Update(ts);
    if (std::shared_ptr<InputHelper> input = GetInputHelper(); input && HasFocus()) {
        if (int const step = DirectionPressed(*input); step != 0) {
            CycleWindowMode(step);
        }
    }
}

void GfxWindowModeButton::CycleWindowMode(int step)
{
    // StepIndex answers 0 for an empty list too, which would then be indexed out of range.
    if (m_Modes.empty()) {
        return;
    }
    m_Current = m_Modes[StepIndex(m_Modes, m_Current, step, true)];
    if (std::shared_ptr<TextObject> caption = m_Caption.lock()) {
        caption->SetText(m_Current);
    }
}

void GfxResolutionButton::OnStart()
{
    ButtonBaseBehaviour::OnStart();
    GetDisplayResolutions(m_Resolutions, m_Current);
    m_Caption = FindObjectFromProperty<TextObject>(*GetLevel(), *this, "caption");
    ShowCaption();
}

void GfxResolutionButton::Update(ZUtil::TimeStep const& ts)
{
    ButtonBaseBehaviour::Update(ts);
    if (std::shared_ptr<InputHelper> input = GetInputHelper(); input && HasFocus()) {
        if (int const step = DirectionPressed(*input); step != 0) {
            CycleResolution(step);
        }
    }
}

void GfxResolutionButton::CycleResolution(int step)
{
    if (m_Resolutions.empty()) {
        return;
    }
    // No wrap here, so a press on the last entry leaves the pick as it is.
    m_Current = m_Resolutions[StepIndex(m_Resolutions, m_Current, step, false)];
    ShowCaption();
}

void GfxResolutionButton::ShowCaption() const
{
    if (std::shared_ptr<TextObject> caption = m_Caption.lock()) {
        caption->SetText(boost::format("%1% x %2%") % m_Current.width % m_Current.height);
    }
}

} // namespace App
