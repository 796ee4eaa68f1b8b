/*
 * Runs the pause menu on two flags and two clocks: m_Open and m_Closing tell the phase, m_ShowTime
 * and m_HideTime how far a slide has come. Update reads the input, calls Open or Close, then
 * places the buttons at an offset from the homes OnStart collected. Open pauses the layers at
 * once, while an animated Close only starts the slide and a later Update ends it with
 * Close(false), which resumes them. m_Paused and m_PausedLayers pair each push with one pop, so
 * only PauseLayers and ResumeLayers may change them.
 */
#include "game/ui/PauseMenuController.h"

#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/objects/Camera.h"
#include "game/ui/HUDController.h"
#include "game/ui/InputHelper.h"
#include "game/ui/LevelCompleteController.h"
#include "game/ui/LevelStartController.h"
#include "game/ui/ObjectLookups.h"
#include "game/ui/PauseButtons.h"
#include "game/ui/ScreenKind.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <cmath>
#include <optional>

namespace App {

namespace Keys = ZUtil::Keys;
using ScreenMotion::Clamp01;
using ScreenMotion::Pi;

// The level is not owned and is used unchecked, so it must outlive the controller.
PauseMenuController::PauseMenuController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                         LevelTask* level)
    : Behaviour<IObject>(id, data), m_Level(level)
{
}

PauseMenuController::~PauseMenuController() = default;

std::shared_ptr<LevelLayer> PauseMenuController::MenuLayer() const
{
    std::shared_ptr<IObject> owner = GetOwner();
    return owner ? owner->GetLayer() : nullptr;
}

void PauseMenuController::OnStart()
{
    std::shared_ptr<LevelLayer> const layer = MenuLayer();
    if (layer) {
        layer->SetVisible(false);
    }
    m_Hud = m_Level->FindBehaviour<HUDController>();
    m_LevelComplete = m_Level->FindBehaviour<LevelCompleteController>();
    m_LevelStart = m_Level->FindBehaviour<LevelStartController>();
    ResolveObjectProperty(m_Background, m_Level, this, "background");
    // This starts the layer's objects before it reads their positions, so the quit button's home
    // is already its corner. Without a layer the list stays empty.
    m_Elements = CollectScreenElements(*m_Level, layer);
    m_Input = InputHelper::FindOrSpawn(*m_Level);
}

bool PauseMenuController::IsOpeningBlocked() const
{
    std::shared_ptr<LevelCompleteController> results = m_LevelComplete.lock();
    std::shared_ptr<LevelStartController> start = m_LevelStart.lock();
    // A pending restore would bring back a snapshot taken with the menu shut
    // while its layers stay paused; opening waits for it.
    return (results && results->IsShowing()) || (start && start->IsActive()) || m_Level->IsRestorePending();
}

void PauseMenuController::Open(bool animate)
{
    if (m_Open) {
        return;
    }
    SetScreenKind(ScreenKind::PauseMenu);
    if (IsOpeningBlocked()) {
        return;
    }
    // The pause comes before the camera check, so a level without a camera still stops; it merely
    // gets no layout.
    PauseLayers();
    m_Open = true;
    m_Closing = false;
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    std::shared_ptr<LevelLayer> const layer = MenuLayer();
    if (!camera || !layer) {
        return;
    }
    b2AABB const view = camera->GetViewAABB(layer);
    float const width = view.upperBound.x - view.lowerBound.x;
    FitBackground(*camera);
    if (animate) {
        m_ShowTime = 0.0f;
        // One view width to the left is only a parking place: the next slide step in Update
        // replaces it with the vertical offset.
        PlaceElements(-width, 0.0f);
    } else {
        // The clock starts at its end, so Update finds no slide to run and gives no focus; it is
        // given here instead.
        m_ShowTime = SlideSeconds;
        PlaceElements(0.0f, 0.0f);
        GiveInitialFocus();
    }
}

void PauseMenuController::Close(bool animate)
{
    if (!m_Open) {
        return;
    }
    SetScreenKind(ScreenKind::Playing);
    // Without a camera there is no slide to wait for, so the close completes now.
    if (animate && m_Level->GetActiveCamera()) {
        // A second press while the menu slides out must not set the clock back, or each press
        // would delay the close.
        if (!m_Closing) {
            m_Closing = true;
            m_HideTime = 0.0f;
        }
    } else {
        ResumeLayers();
        m_Open = false;
        m_Closing = false;
    }
    if (m_Input) {
        m_Input->SetFocus(nullptr);
    }
}

void PauseMenuController::Restart()
{
    // Closed without a slide, so the paused entries are popped before the restore is asked for,
    // not some frames later.
    Close(false);
    if (std::shared_ptr<HUDController> hud = m_Hud.lock()) {
        hud->StartRestore();
    }
}

void PauseMenuController::OnDeactivated()
{
    if (!m_Level->IsRestorePending() && !m_Open && !m_AutoPauseDisabled) {
        Open(false);
    }
}

void PauseMenuController::FitBackground(Camera const& camera)
{
    std::shared_ptr<Actor> background = m_Background.lock();
    std::shared_ptr<LevelLayer> const layer = MenuLayer();
    if (background && layer) {
        b2AABB const view = camera.GetViewAABB(layer);
        background->SetPosition(view.GetCenter());
        background->SetHalfSize(view.GetExtents());
    }
}

void PauseMenuController::OnViewportChanged(ZEngine::ScreenRect& viewport, float scale)
{
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    if (!camera) {
        return;
    }
    // Listeners hear the change in no set order: the camera must know the
    // new view before the corner is taken from it.
    camera->OnViewportChanged(viewport, scale);
    for (ScreenElement& element : m_Elements) {
        std::shared_ptr<IObject> object = element.object.lock();
        if (!object) {
            continue;
        }
        for (auto const& behaviour : object->GetBehaviours()) {
            auto const quit = std::dynamic_pointer_cast<QuitButtonBehaviour>(behaviour);
            if (std::optional<b2Vec2> const corner = quit ? quit->CornerPosition() : std::nullopt) {
                // The quit button's home moves with the corner; the menu
                // places it from there as it places the others.
                element.home = *corner;
            }
        }
    }
    if (!m_Open) {
        return;
    }
    FitBackground(*camera);
    // A slide under way places the buttons on its next step, and a closed
    // menu as it opens; a menu at rest is placed now.
    if (!m_Closing && m_ShowTime >= SlideSeconds) {
        PlaceElements(0.0f, 0.0f);
    }
}

void PauseMenuController::PauseLayers()
{
    m_Level->SetPhysicsPaused(true);
    std::shared_ptr<LevelLayer> const menuLayer = MenuLayer();
    std::shared_ptr<LevelLayer> inputLayer;
    if (m_Input) {
        if (std::shared_ptr<IObject> inputOwner = FindBehaviourOwner(*m_Level, m_Input.get())) {
            inputLayer = inputOwner->GetLayer();
        }
    }
    m_PausedLayers.clear();
    for (int i = 0; i < m_Level->GetLayerCount(); ++i) {
        std::shared_ptr<LevelLayer> layer = m_Level->GetLayer(i);
        if (!layer) {
            continue;
        }
        // The menu's and the input helper's layers get a false entry rather than none, so
        // ResumeLayers can pop one from each remembered layer without telling them apart. With
        // five layers, those two being separate, three get true, two get false, and all five are
        // popped.
        layer->PushPaused(layer != menuLayer && layer != inputLayer);
        m_PausedLayers.push_back(layer);
    }
    m_Paused = true;
    ShowMenu(true);
}

void PauseMenuController::ResumeLayers()
{
    // Without a pause of its own in force this pops nothing, since any entry on the layers would
    // then be another's.
    if (m_Paused) {
        m_Level->SetPhysicsPaused(false);
        for (auto const& weak : m_PausedLayers) {
            if (std::shared_ptr<LevelLayer> layer = weak.lock()) {
                layer->PopPaused();
            }
        }
    }
    m_PausedLayers.clear();
    m_Paused = false;
    ShowMenu(false);
}

void PauseMenuController::ShowMenu(bool show)
{
    if (m_Hud.lock()) {
        SetOwnerLayerVisible(*m_Level, m_Hud.lock().get(), !show);
    }
    if (std::shared_ptr<LevelLayer> layer = MenuLayer()) {
        layer->SetVisible(show);
    }
}

void PauseMenuController::PlaceElements(float offsetX, float offsetY)
{
    std::shared_ptr<Actor> const background = m_Background.lock();
    for (ScreenElement const& element : m_Elements) {
        std::shared_ptr<IObject> object = element.object.lock();
        // The background is left to FitBackground, which keeps it centred on the view while the
        // buttons slide.
        if (!object || object == background) {
            continue;
        }
        // Measured from home each time, not from the last position, so offsets never add up and a
        // zero offset restores the layout.
        object->SetPosition(element.home + b2Vec2(offsetX, offsetY));
    }
}

void PauseMenuController::GiveInitialFocus()
{
    if (!m_Input) {
        return;
    }
    if (std::shared_ptr<Actor> focus = FindObjectFromProperty<Actor>(*m_Level, *this, "initialFocus")) {
        m_Input->SetFocus(focus);
    }
}

void PauseMenuController::Update(ZUtil::TimeStep const& ts)
{
    if (m_Input) {
        // Cancel is tested first, so it decides when both are pressed in one frame.
        if (m_Input->GetCancel().WasPressed()) {
            if (m_Open) {
                Close(true);
            } else {
                Open(true);
            }
        } else if (m_Input->GetMenu().WasPressed() && !m_Open) {
            Open(true);
        }
    }
    if (!m_Open) {
        return;
    }
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    std::shared_ptr<LevelLayer> const layer = MenuLayer();
    if (!camera || !layer) {
        // A slide out cannot go on without a view, so the close completes now rather than leave
        // the level paused.
        if (m_Closing) {
            Close(false);
        }
        return;
    }
    b2AABB const view = camera->GetViewAABB(layer);
    // Two view heights along negative y: a view 200 units high gives -400.
    float const distance = -2.0f * (view.upperBound.y - view.lowerBound.y);
    float const delta = ts.GetDelta();
    if (m_Closing) {
        float const previous = m_HideTime;
        m_HideTime += delta;
        // The end is judged by the clock before this step, so the buttons get a frame at the full
        // distance before the layers resume. With steps of 0.1 s the clock reads 0.1, then 0.2,
        // and the third step finds 0.2 >= 0.15 and closes.
        if (previous >= SlideSeconds) {
            Close(false);
            return;
        }
        float const p = Clamp01(m_HideTime / SlideSeconds);
        // Slow at first, then faster: at 0.1 s p is 0.667 and 1 - cos(60 degrees) is 0.5, so the
        // offset is -200 of -400. Both ends are taken exactly, free of rounding in the cosine.
        float const offset = p <= 0.0f ? 0.0f : (p >= 1.0f ? distance : distance * (1.0f - std::cos(p * Pi / 2)));
        PlaceElements(0.0f, offset);
        return;
    }
    float const previous = m_ShowTime;
    m_ShowTime += delta;
    if (previous >= SlideSeconds) {
        return;
    }
    float const p = Clamp01(m_ShowTime / SlideSeconds);
    // Fast at first, then slower: at 0.1 s the sine is 0.866, which leaves -53.6 of -400. From p =
    // 1 on the offset is exactly 0, so the buttons rest on their homes.
    float const offset = p <= 0.0f ? distance : (p >= 1.0f ? 0.0f : distance * (1.0f - std::sin(p * Pi / 2)));
    PlaceElements(0.0f, offset);
    // True only in the step that crosses the end, such as 0.14 to 0.156, so later frames do not
    // pull the focus back.
    if (previous < SlideSeconds && SlideSeconds <= m_ShowTime) {
        GiveInitialFocus();
    }
}

void PauseMenuController::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::paus, m_Open);
    scope.Set(Keys::shTm, m_ShowTime);
    scope.Set(Keys::unps, m_Closing);
    scope.Set(Keys::unpT, m_HideTime);
}

void PauseMenuController::RestoreState(SaveStateScope& scope)
{
    bool const open = scope.Get<bool>(Keys::paus);
    m_ShowTime = scope.Get<float>(Keys::shTm);
    m_Closing = scope.Get<bool>(Keys::unps);
    m_HideTime = scope.Get<float>(Keys::unpT);
    // The layers' paused stacks are not part of the snapshot: bring them in
    // line with the restored state, so that nothing stays paused for ever and
    // no close pops more than the opening pushed.
    if (open && !m_Paused) {
        PauseLayers();
        // Placed at home whatever the restored clocks say; a slide that was under way goes on from
        // its clock in the next Update.
        PlaceElements(0.0f, 0.0f);
    } else if (!open && m_Paused) {
        ResumeLayers();
    }
    m_Open = open;
}

} // namespace App
