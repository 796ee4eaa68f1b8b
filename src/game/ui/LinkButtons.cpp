#include "game/ui/LinkButtons.h"

#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "services/PlatformBridges.h"
#include "util/Properties.h"

namespace App {

void WebLinkButtonBehaviour::OnStart()
{
    ButtonBaseBehaviour::OnStart();
    m_Url = GetProperties().GetString("url", "");
    m_PromptTitle = GetProperties().GetString("promptTitle", "");
    m_PromptMessage = GetProperties().GetString("promptMessage", "");
    SetEnabled(!m_Url.empty());
}

void WebLinkButtonBehaviour::OnPressed()
{
    if (m_Url.empty()) {
        return;
    }
    Project* project = GetLevel()->GetProject();
    if ((m_PromptTitle.empty() && m_PromptMessage.empty()) || project == nullptr) {
        OpenURL(m_Url);
        return;
    }
    // The Yes action owns its copy of the address; the button may be gone by then.
    std::string const url = m_Url;
    project->ShowYesNoPrompt(m_PromptTitle, m_PromptMessage, nullptr, [url] { OpenURL(url); });
}

void ResetButtonBehaviour::OnStart()
{
    ButtonBaseBehaviour::OnStart();
    m_PromptTitle = GetProperties().GetString("promptTitle", "");
    m_PromptMessage = GetProperties().GetString("promptMessage", "");
}

void ResetButtonBehaviour::OnPressed()
{
    Project* project = GetLevel()->GetProject();
    if (project == nullptr) {
        return;
    }
    // The answer comes in a later frame: by then the button may be gone, so
    // the action reaches the project, which outlives every level.
    project->ShowYesNoPrompt(m_PromptTitle, m_PromptMessage, nullptr, [project] { project->ResetSaveData(); });
}

void ResetButtonBehaviour::DoReset()
{
    if (Project* project = GetLevel()->GetProject()) {
        project->ResetSaveData();
    }
}

} // namespace App
