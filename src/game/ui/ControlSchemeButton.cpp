/*
 * Keeps the chosen scheme as an index into one table, which supplies both the preview animation's
 * name and the caption text. OnStart loads the previews and the stored index, OnPressed moves to
 * the next index and saves it, and both end in Refresh, which brings the button's looks and the
 * caption into line.
 */
#include "game/ui/ControlSchemeButton.h"

#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/TextObject.h"
#include "persistence/PersistentData.h"
#include "util/Properties.h"

#include <array>

namespace App {

namespace {

struct Scheme {
    char const* preview;
    std::string label;
};

// By stored value: "Default (No Arrows)" is 4, after the three pad positions.
std::array<Scheme, ControlSchemeButton::SchemeCount> const& Schemes()
{
    // The position in this table is the number that gets saved, so reordering entries would change
    // what existing saves mean. Being static, it outlives the references that Label hands out.
    static std::array<Scheme, ControlSchemeButton::SchemeCount> const schemes = {{
        {"default", "Default"},
        {"dpadLeft", "D-Pad (Left)"},
        {"dpadCentre", "D-Pad (Middle)"},
        {"dpadRight", "D-Pad (Right)"},
        {"defaultHidden", "Default (No Arrows)"},
    }};
    return schemes;
}

} // namespace

std::string const& ControlSchemeButton::Label(int scheme)
{
    // The cast turns a negative index into a huge one, so a single comparison catches both ends:
    // -1 and 5 both give entry 0.
    return Schemes()[static_cast<unsigned int>(scheme) < SchemeCount ? scheme : 0].label;
}

void ControlSchemeButton::OnStart()
{
    // The base goes first, since it sets the up and down looks that Refresh then replaces.
    ButtonBaseBehaviour::OnStart();
    std::shared_ptr<Actor> owner = GetOwner();
    if (!owner) {
        return;
    }
    for (int scheme = 0; scheme < SchemeCount; ++scheme) {
        char const* name = Schemes()[scheme].preview;
        m_Previews[scheme] = owner->GetAnimationInstance(name, name);
    }
    int stored = 0;
    if (Project* project = GetLevel()->GetProject()) {
        stored = project->GetPersistentData().GetInt("control-scheme", 0);
    }
    // An unknown stored value falls back to scheme 0.
    m_Scheme = static_cast<unsigned int>(stored) < SchemeCount ? stored : 0;
    if (std::uint64_t const id = GetProperties().GetUInt64("caption", 0); id != 0) {
        m_Caption = GetLevel()->FindObject<TextObject>(id);
    }
    Refresh();
}

void ControlSchemeButton::OnPressed()
{
    // Wraps round: from 4, (4 + 1) % 5 gives 0.
    m_Scheme = (m_Scheme + 1) % SchemeCount;
    if (Project* project = GetLevel()->GetProject()) {
        project->GetPersistentData().SetInt("control-scheme", m_Scheme, OnConflict::KeepLocal, true);
        project->GetPersistentData().Commit();
    }
    Refresh();
}

void ControlSchemeButton::Refresh()
{
    // An actor without the scheme's preview keeps its own looks rather than
    // showing nothing.
    if (std::shared_ptr<AnimationInstance> const& preview = m_Previews[m_Scheme]) {
        // On an enabled button this shows the preview at once.
        SetUpAnimation(preview);
        SetDownAnimation(preview);
    }
    if (std::shared_ptr<TextObject> caption = m_Caption.lock()) {
        caption->SetText(Label(m_Scheme));
    }
}

} // namespace App
