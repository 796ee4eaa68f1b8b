/*
 * Buttons that open a level or fold the level select's panel. LevelButtonBehaviour reads its
 * target at start and, when pressed, chooses between it and a first-time level; LevelSelectButton
 * keeps that behaviour but takes its target from the running level. The minimize button holds weak
 * references to the controller and the caption, and rewrites the caption at start and after each
 * press.
 */
#include "game/ui/LevelButtons.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "game/behaviours/common/BehaviourChecks.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/ui/ActionButtons.h"
#include "game/ui/LevelSelectController.h"
#include "game/ui/ObjectLookups.h"
#include "game/objects/TextObject.h"
#include "persistence/PersistentData.h"

#include <boost/format.hpp>

namespace App {

namespace Keys = ZUtil::Keys;

void LevelButtonBehaviour::OnStart()
{
    ButtonBaseBehaviour::OnStart();
    m_LevelId = GetProperties().GetUInt64("level", 0);
    // Id 0 means no level, here and in SetLevel, and leaves the button disabled.
    SetEnabled(m_LevelId != 0);
    m_FirstTimeLevel = GetProperties().GetUInt64("firstTimeLevel", 0);
    // A first-time level the project lacks would make the first press, and
    // every one after it, open nothing.
    Project const* project = ButtonBaseBehaviour::GetLevel()->GetProject();
    if (m_FirstTimeLevel != 0 && project != nullptr && !project->HasLevel(m_FirstTimeLevel)) {
        LogDataFix(*this, GetOwner().get(), "firstTimeLevel",
                   "names no level of the project; the button opens its \"level\"");
        m_FirstTimeLevel = 0;
    }
}

void LevelButtonBehaviour::SetLevel(std::uint64_t levelId)
{
    m_LevelId = levelId;
    SetEnabled(levelId != 0);
}

void LevelButtonBehaviour::SaveState(SaveStateScope& scope) { scope.Set<std::uint64_t>(Keys::lvId, m_LevelId); }

void LevelButtonBehaviour::RestoreState(SaveStateScope& scope)
{
    m_LevelId = scope.Get<std::uint64_t>(Keys::lvId);
}

void LevelButtonBehaviour::OnPressed()
{
    // The base class is named because this class's own GetLevel returns the target's id and hides
    // the one that returns the running level.
    Project* project = ButtonBaseBehaviour::GetLevel()->GetProject();
    std::shared_ptr<Actor> owner = GetOwner();
    if (project == nullptr || !owner) {
        return;
    }
    // The owner's id keeps buttons apart: owner 42 uses "level-button/42/first-done", so another
    // button with the same first-time level still opens it once.
    std::string const key = (boost::format("level-button/%1%/first-done") % owner->GetId()).str();
    PersistentData& data = project->GetPersistentData();
    if (data.GetBool(key, false) || m_FirstTimeLevel == 0) {
        LoadMenuLevel(*ButtonBaseBehaviour::GetLevel(), m_LevelId);
        return;
    }
    LoadMenuLevel(*ButtonBaseBehaviour::GetLevel(), m_FirstTimeLevel);
    // Only this branch writes the mark, so a button without a first-time level leaves nothing in
    // the dictionary.
    data.SetBool(key, true, OnConflict::KeepLocal, true);
    data.Commit();
}

void LevelSelectButton::OnStart()
{
    LevelButtonBehaviour::OnStart();
    // Must follow the base start, which sets the id from the button's own "level" and would
    // overwrite this one. A level without "levelSelect" gives 0 and disables the button.
    SetLevel(ButtonBaseBehaviour::GetLevel()->GetProperties().GetUInt64("levelSelect", 0));
}

void LevelSelectMinimizeButton::OnStart()
{
    ButtonBaseBehaviour::OnStart();
    m_Controller = GetLevel()->FindBehaviour<LevelSelectController>();
    std::shared_ptr<Actor> const owner = GetOwner();
    if (owner && m_Controller.expired()) {
        LogMissing(*this, *owner, "no LevelSelectController in the level; pressing it does nothing");
    }
    m_Caption = FindObjectFromProperty<TextObject>(*GetLevel(), *this, "caption");
    // A caption is optional: an id of 0 is accepted silently, and only an id that finds no text
    // object is logged.
    if (owner && m_Caption.expired() && GetProperties().GetUInt64("caption", 0) != 0) {
        LogMissing(*this, *owner, "no text object under its \"caption\" id; the button shows no words");
    }
    ShowCaption();
}

void LevelSelectMinimizeButton::OnPressed()
{
    if (std::shared_ptr<LevelSelectController> controller = m_Controller.lock()) {
        controller->ToggleMinimized();
    }
    // Follows the toggle because ShowCaption asks the controller for its state.
    ShowCaption();
}

void LevelSelectMinimizeButton::ShowCaption() const
{
    std::shared_ptr<TextObject> const caption = m_Caption.lock();
    if (!caption) {
        return;
    }
    std::shared_ptr<LevelSelectController> const controller = m_Controller.lock();
    // Without a controller the panel counts as showing, so the caption takes the "captionHide"
    // words.
    bool const folded = controller && controller->IsMinimized();
    caption->SetText(folded ? GetProperties().GetString("captionShow", DefaultShow)
                            : GetProperties().GetString("captionHide", DefaultHide));
}

} // namespace App
