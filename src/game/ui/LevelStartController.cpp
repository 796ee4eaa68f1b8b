/*
 * Plays the title card as a timeline driven by m_Elapsed. OnStart fills in the texts and records
 * where the card's objects rest, and must do so before it calls Show, which moves them aside and
 * swaps the HUD's layer for the card's. Update then derives positions from those recorded homes
 * and the current view, so no error builds up from frame to frame. Once the time is past
 * HideAfter, Hide swaps the layers back and clears m_Active, which turns later updates into
 * no-ops.
 */
#include "game/ui/LevelStartController.h"

#include "engine/core/BufferedInput.h"
#include "engine/core/Engine.h"
#include "game/input/InputAction.h"
#include "util/Properties.h"
#include "util/TimeStep.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/objects/Actor.h"
#include "game/objects/Camera.h"
#include "game/objects/TextObject.h"
#include "game/ui/HUDController.h"
#include "game/ui/InputHelper.h"
#include "game/ui/ScreenKind.h"
#include "game/ui/ScreenMotion.h"
#include "game/ui/WorldSelectController.h"
#include "game/level/LevelProgress.h"

#include <boost/format.hpp>

#include <cmath>

namespace App {

LevelStartController::LevelStartController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                           LevelTask* level)
    : Behaviour<IObject>(id, data), m_Level(level)
{
}

LevelStartController::~LevelStartController() = default;

int LevelStartController::DisplayedWorld(int world)
{
    // The world map and the card number worlds alike.
    return WorldSelectController::MapWorld(world);
}

void LevelStartController::OnStart()
{
    std::shared_ptr<IObject> owner = GetOwner();
    if (!owner) {
        return;
    }
    std::shared_ptr<LevelLayer> const layer = owner->GetLayer();
    if (layer) {
        layer->SetVisible(false);
    }
    m_Active = false;
    m_Inputs = InputHelper::FindOrSpawn(*m_Level);
    LevelProgress const record = LevelProgress::ForCurrentLevel(*m_Level);
    m_Hud = m_Level->FindBehaviour<HUDController>();

    Properties const& properties = GetProperties();
    // Id 0 means the data names no object; the pointer then stays empty and the steps that use it
    // are skipped.
    if (std::uint64_t const id = properties.GetUInt64("stage", 0); id != 0) {
        m_StageText = m_Level->FindObject<TextObject>(id);
    }
    if (std::uint64_t const id = properties.GetUInt64("stageName", 0); id != 0) {
        m_NameText = m_Level->FindObject<TextObject>(id);
    }
    if (std::uint64_t const id = properties.GetUInt64("ready", 0); id != 0) {
        m_Ready = m_Level->FindObject<Actor>(id);
    }
    if (std::shared_ptr<TextObject> stage = m_StageText.lock()) {
        stage->SetText(
            (boost::format("STAGE %1%-%2%") % DisplayedWorld(record.GetWorld()) % record.GetLevelNumber()).str());
    }
    if (std::shared_ptr<TextObject> name = m_NameText.lock()) {
        name->SetText(record.GetName());
    }
    // Only the home's y is used later: Update centres the sign horizontally in the view.
    if (std::shared_ptr<Actor> ready = m_Ready.lock()) {
        ready->Start();
        m_ReadyHome = ready->GetPosition();
    }
    for (ScreenElement const& element : CollectScreenElements(*m_Level, layer)) {
        m_Entries.push_back(Entry{element.object, element.home});
    }
    Show();
}

void LevelStartController::Show()
{
    if (std::shared_ptr<HUDController> hud = m_Hud.lock()) {
        if (std::shared_ptr<IObject> hudOwner = hud->GetOwnerObject(); hudOwner && hudOwner->GetLayer()) {
            hudOwner->GetLayer()->SetVisible(false);
        }
    }
    std::shared_ptr<IObject> owner = GetOwner();
    if (owner && owner->GetLayer()) {
        owner->GetLayer()->SetVisible(true);
    }
    // Set before the camera check, so the card counts as active even when its objects could not be
    // moved aside.
    m_Active = true;
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    if (!camera || !owner) {
        return;
    }
    b2AABB const view = camera->GetViewAABB(owner->GetLayer());
    float const width = view.upperBound.x - view.lowerBound.x;
    // One view width to the left: with a width of 480, a home x of 100 becomes -380. The first
    // Update that has a camera puts the entries back at their home x, while the sign flies in.
    for (Entry const& entry : m_Entries) {
        if (std::shared_ptr<IObject> object = entry.object.lock()) {
            object->SetPosition(b2Vec2(entry.home.x - width, entry.home.y));
        }
    }
}

void LevelStartController::Hide()
{
    if (std::shared_ptr<HUDController> hud = m_Hud.lock()) {
        if (std::shared_ptr<IObject> hudOwner = hud->GetOwnerObject(); hudOwner && hudOwner->GetLayer()) {
            hudOwner->GetLayer()->SetVisible(true);
        }
    }
    if (std::shared_ptr<IObject> owner = GetOwner(); owner && owner->GetLayer()) {
        owner->GetLayer()->SetVisible(false);
    }
    m_Active = false;
}

bool LevelStartController::SkipPressed() const
{
    ZEngine::Engine* engine = m_Level->GetEngine();
    ZEngine::BufferedInput const* input = engine != nullptr ? engine->GetBufferedInput() : nullptr;
    // The count is checked first, so the primary pointer is read only when there is one.
    if (input != nullptr && input->GetPointerCount() > 0 && input->GetPrimaryPointer().IsDown()) {
        return true;
    }
    return m_Inputs && (m_Inputs->GetLeft().IsDown() || m_Inputs->GetRight().IsDown());
}

void LevelStartController::Update(ZUtil::TimeStep const& ts)
{
    if (!m_Active) {
        return;
    }
    SetScreenKind(ScreenKind::Playing);
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    std::shared_ptr<IObject> owner = GetOwner();
    // Returns before the clock advances, so without a camera the card waits instead of running out
    // unseen.
    if (!camera || !owner) {
        return;
    }
    b2AABB const view = camera->GetViewAABB(owner->GetLayer());
    float const width = view.upperBound.x - view.lowerBound.x;
    float const height = view.upperBound.y - view.lowerBound.y;
    float const cx = (view.lowerBound.x + view.upperBound.x) * 0.5f;

    m_Elapsed += ts.GetDelta();
    // A skip jumps to SkipTo, not to the end, so the split still plays: a press at 0.6 seconds
    // saves 1.4 and leaves half a second of card.
    if (m_Elapsed >= SkipFrom && m_Elapsed <= SkipTo && SkipPressed()) {
        m_Elapsed = SkipTo;
    }

    // Progress of the split. The factor 4 is 1 / (HideAfter - SplitStart), so it has to change
    // along with those constants; at 2.35 seconds q is 0.4.
    float const q = ScreenMotion::Clamp01((m_Elapsed - SplitStart) * 4.0f);
    std::shared_ptr<Actor> ready = m_Ready.lock();
    if (ready) {
        // Progress of the fly-in, complete when the skip window opens: at 0.3 seconds p is 0.4.
        float const p = ScreenMotion::Clamp01((m_Elapsed - FlyInStart) / (SkipFrom - FlyInStart));
        float x = cx;
        if (p <= 0.0f) {
            x = cx - width;
        } else if (p < 1.0f) {
            float const e = ScreenMotion::Overshoot(p);
            // Blends from one view width left of the centre (e = 0) to the centre (e = 1); a value
            // of e above 1 carries the sign past it to the right.
            x = cx * e + (cx - width) * (1.0f - e);
        }
        // The sign leaves downwards whatever its height. The cosine makes it start slowly and
        // gather speed: at q 0.5 it has dropped about 0.59 of a view height out of 2.
        float const low = m_ReadyHome.y - 2.0f * height;
        float y = m_ReadyHome.y;
        if (q >= 1.0f) {
            y = low;
        } else if (q > 0.0f) {
            float const k = std::cos(q * ScreenMotion::Pi / 2.0f);
            y = low * (1.0f - k) + m_ReadyHome.y * k;
        }
        ready->SetPosition(b2Vec2(x, y));
    }
    if (m_Elapsed > HideAfter) {
        Hide();
        return;
    }
    // The same curve as the sign's, as a distance from home. With a view height of 320 and q 0.5,
    // d is about 187: an entry at y 224 rises to 411 and one at 100 sinks to -87.
    float const d = q <= 0.0f ? 0.0f : q >= 1.0f ? 2.0f * height : 2.0f * height * (1.0f - std::cos(q * ScreenMotion::Pi / 2.0f));
    for (Entry const& entry : m_Entries) {
        std::shared_ptr<IObject> object = entry.object.lock();
        // The sign may be among the entries too; moving it here would overwrite the position it
        // was given above.
        if (!object || (ready && object == std::static_pointer_cast<IObject>(ready))) {
            continue;
        }
        object->SetPosition(b2Vec2(entry.home.x, entry.home.y >= SplitLine ? entry.home.y + d : entry.home.y - d));
    }
}

} // namespace App
