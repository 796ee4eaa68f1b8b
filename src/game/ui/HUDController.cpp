#include "game/ui/HUDController.h"

#include "game/level/AnimationInstance.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/Actor.h"
#include "game/objects/Camera.h"
#include "game/objects/TextObject.h"
#include "persistence/PersistentData.h"

#include "engine/util/Properties.h"
#include "engine/util/SaveKeys.h"
#include "engine/util/SaveState.h"

#include <boost/format.hpp>

#include <algorithm>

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
    if (owner->GetLayer()) {
        owner->GetLayer()->SetVisible(true);
    }
    if (Project* project = m_Level->GetProject()) {
        int const scheme = project->GetPersistentData().GetInt("control-scheme", 0);
        m_ControlScheme = static_cast<unsigned int>(scheme) <= NoOnScreenControls ? scheme : 0;
    }
    Properties const& properties = GetProperties();
    if (std::uint64_t const id = properties.GetUInt64("coinText", 0); id != 0) {
        m_CoinText = m_Level->FindObject<TextObject>(id);
    }
    if (std::uint64_t const id = properties.GetUInt64("jumpText", 0); id != 0) {
        m_JumpText = m_Level->FindObject<TextObject>(id);
    }
    if (std::uint64_t const id = properties.GetUInt64("dpad", 0); id != 0) {
        m_DPad = m_Level->FindObject<Actor>(id);
    }
    if (std::shared_ptr<Actor> dpad = m_DPad.lock()) {
        dpad->Start();
        m_DPadNeutralAnimation = dpad->GetCurrentAnimation();
        m_DPadLeftAnimation = dpad->GetAnimationInstance("left", "left");
        m_DPadRightAnimation = dpad->GetAnimationInstance("right", "right");
        dpad->SetVisible(IsDPadVisible());
    }
}

void HUDController::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::gt_dir, m_DPadDirection);
    scope.Set(Keys::swTR, m_SwitchTimeRemaining);
    scope.Set(Keys::swAI, m_SwitchActive);
    scope.Set(Keys::swAT, m_SwitchSlideTime);
    scope.Set(Keys::rstg, m_Restoring);
}

void HUDController::RestoreState(SaveStateScope& scope)
{
    m_DPadDirection = scope.Get<int>(Keys::gt_dir);
    m_SwitchTimeRemaining = scope.Get<float>(Keys::swTR);
    m_SwitchActive = scope.Get<bool>(Keys::swAI);
    m_SwitchSlideTime = scope.Get<float>(Keys::swAT);
    m_Restoring = scope.Get<bool>(Keys::rstg);
}

void HUDController::Update(ZUtil::TimeStep const& ts)
{
    float const delta = ts.GetDelta();
    if (m_SwitchSlideTime < 0.75f) {
        m_SwitchSlideTime += delta;
    }
    if (m_SwitchTimeRemaining > 0.0f) {
        m_SwitchTimeRemaining = std::max(m_SwitchTimeRemaining - delta, 0.0f);
        if (m_SwitchTimeRemaining <= 0.0f) {
            m_SwitchSlideTime = 0.0f;
            m_SwitchActive = false;
        }
    }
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
        text->SetText((boost::format("%1% / |FFFF00|%2%") % jumps % std::min(jumpPar, jumpBest)).str());
    }
}

void HUDController::SetDPadDirection(int direction)
{
    if (direction == m_DPadDirection) {
        return;
    }
    m_DPadDirection = direction;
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
    if (m_SwitchTimeRemaining <= 0.0f) {
        m_SwitchWorldPosition = switchWorldPosition;
        m_SwitchActive = true;
        m_SwitchSlideTime = 0.0f;
    }
    m_SwitchTimeRemaining = seconds;
}

void HUDController::HideLeftAndTopAnchors()
{
    for (auto const& object : m_Level->GetObjects()) {
        Properties const& properties = object->GetProperties();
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
