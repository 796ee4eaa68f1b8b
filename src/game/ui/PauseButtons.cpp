#include "game/ui/PauseButtons.h"

#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/Actor.h"
#include "game/objects/Camera.h"
#include "game/ui/PauseMenuController.h"
#include "game/ui/QuitRequest.h"
#include "util/Properties.h"

#include <algorithm>

namespace App {

void PauseResumeBehaviour::OnPressed()
{
    if (std::shared_ptr<PauseMenuController> menu = GetPauseMenu()) {
        menu->Close(true);
    }
}

void QuitButtonBehaviour::OnStart()
{
    ButtonBaseBehaviour::OnStart();
    m_PromptTitle = GetProperties().GetString("promptTitle", DefaultPromptTitle);
    m_PromptMessage = GetProperties().GetString("promptMessage", DefaultPromptMessage);
    std::shared_ptr<Actor> owner = GetOwner();
    if (std::optional<b2Vec2> const corner = CornerPosition()) {
        owner->SetPosition(*corner);
    }
}

std::optional<b2Vec2> QuitButtonBehaviour::CornerPosition() const
{
    std::shared_ptr<Actor> owner = GetOwner();
    std::shared_ptr<Camera> camera = GetLevel()->GetActiveCamera();
    if (!owner || !camera) {
        return std::nullopt;
    }
    // A view larger than the level sees only the level.
    b2Vec2 const view = camera->GetViewSize();
    b2Vec2 const levelSize = GetLevel()->GetSize();
    float const width = std::min(view.x, levelSize.x);
    float const height = std::min(view.y, levelSize.y);
    // The centre of the view as the button's own layer sees it: a menu on a
    // layer fixed to the screen has its corner on the screen, wherever the
    // camera stands in the level.
    b2Vec2 const p = camera->GetLayerPosition(owner->GetLayer());
    b2Vec2 const half = owner->GetHalfSize();
    // The whole button, and the focus frame around it, stays inside the view.
    return b2Vec2(p.x - width / 2 + half.x + EdgeInset, p.y + height / 2 - half.y - EdgeInset);
}

void QuitButtonBehaviour::OnPressed()
{
    Project* project = GetLevel()->GetProject();
    if (project == nullptr) {
        return;
    }
    // The answer comes in a later frame, when the button may be gone; the
    // request is the process's own.
    project->ShowYesNoPrompt(m_PromptTitle, m_PromptMessage, nullptr, [] { RequestQuit(); });
}

} // namespace App
