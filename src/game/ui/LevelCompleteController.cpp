/*
 * Runs the level complete screen: the results are filled in once, then the title, the hero and the
 * other elements make a timed entrance. OnStart hides the layer and records the resting places;
 * ShowResults fills the texts, reveals the layer and sets m_Showing, without which Update does
 * nothing. After that each Update advances m_Timer, and Place derives the positions afresh from
 * the time, the view and the resting places, so no error builds up between frames. Crossing
 * SettleSeconds runs OnSettled, and from then on cancel leads to the level select.
 */
#include "game/ui/LevelCompleteController.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/Properties.h"
#include "util/TimeStep.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/Camera.h"
#include "game/ui/ActionButtons.h"
#include "game/ui/HUDController.h"
#include "game/ui/InputHelper.h"
#include "game/ui/ObjectLookups.h"
#include "game/ui/ScreenKind.h"
#include "persistence/PersistentData.h"

#include <cmath>
#include <string>

namespace App {

using ScreenMotion::Clamp01;
using ScreenMotion::Lerp;
using ScreenMotion::Overshoot;
using ScreenMotion::Pi;

namespace {

// A text object that was not found or is gone is skipped, so a screen may leave out some of the
// numbers.
void ShowNumber(std::weak_ptr<TextObject> const& text, int value)
{
    if (std::shared_ptr<TextObject> object = text.lock()) {
        object->SetText(std::to_string(value));
    }
}

} // namespace

LevelCompleteController::LevelCompleteController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                 LevelTask* level)
    : Behaviour<IObject>(id, data), m_Level(level)
{
}

LevelCompleteController::~LevelCompleteController() = default;

void LevelCompleteController::OnStart()
{
    std::shared_ptr<IObject> owner = GetOwner();
    std::shared_ptr<LevelLayer> const layer = owner ? owner->GetLayer() : nullptr;
    if (layer) {
        layer->SetVisible(false);
    }
    m_Showing = false;
    m_Hud = m_Level->FindBehaviour<HUDController>();
    ResolveObjectProperty(m_CoinCountText, m_Level, this, "diamondCount");
    ResolveObjectProperty(m_CoinTotalText, m_Level, this, "diamondMax");
    ResolveObjectProperty(m_JumpCountText, m_Level, this, "jumpCount");
    ResolveObjectProperty(m_JumpTargetText, m_Level, this, "jumpPar");
    ResolveObjectProperty(m_JumpTargetCaption, m_Level, this, "jumpParCaption");
    ResolveObjectProperty(m_SalamanderCheck, m_Level, this, "salamanderCheck");
    // The check shows "on" or "off" by the salamander; an actor lacking one would vanish.
    if (std::shared_ptr<Actor> const check = m_SalamanderCheck.lock()) {
        NeededAnimation(*this, *check, "on");
        NeededAnimation(*this, *check, "off");
    }
    ResolveObjectProperty(m_Title, m_Level, this, "stageClear");
    ResolveObjectProperty(m_Hero, m_Level, this, "tobo");
    if (std::shared_ptr<Actor> title = m_Title.lock()) {
        title->Start();
        // Place ends the title's rise here, so the position has to be read before this class first
        // moves it.
        m_TitleHome = title->GetPosition();
    }
    if (std::shared_ptr<Actor> hero = m_Hero.lock()) {
        hero->Start();
        m_HeroHome = hero->GetPosition();
    }
    // Has to come before ShowResults or Place moves anything, since both measure from the homes
    // recorded here.
    m_Elements = CollectScreenElements(*m_Level, layer);
    m_Input = InputHelper::FindOrSpawn(*m_Level);
}

void LevelCompleteController::ShowResults(int coins, int jumps, bool gotSalamander, LevelProgress const& record)
{
    m_Coins = coins;
    m_Jumps = jumps;
    m_GotSalamander = gotSalamander;
    m_Record = record;
    if (std::shared_ptr<HUDController> hud = m_Hud.lock()) {
        SetOwnerLayerVisible(*m_Level, hud.get(), false);
    }
    std::shared_ptr<IObject> owner = GetOwner();
    std::shared_ptr<LevelLayer> const layer = owner ? owner->GetLayer() : nullptr;
    if (layer) {
        layer->SetVisible(true);
    }
    m_Showing = true;
    // The completion is durable from the moment it shows: the two-second mark
    // may never come (no camera), and Continue or Restart may leave before it.
    if (Project* project = m_Level->GetProject()) {
        project->GetPersistentData().Commit();
    }

    int const best = record.GetJumpCount();
    int const par = record.GetJumpPar();
    ShowNumber(m_CoinCountText, coins);
    ShowNumber(m_CoinTotalText, record.GetMaxCoins());
    ShowNumber(m_JumpCountText, jumps);
    // The target is the smaller of the two: par 10 and best 7 show 7 as "BEST", par 10 and best 12
    // show 10 as "PAR". A tie reads "BEST".
    ShowNumber(m_JumpTargetText, best < par ? best : par);
    if (std::shared_ptr<TextObject> caption = m_JumpTargetCaption.lock()) {
        caption->SetText(best > par ? "PAR" : "BEST");
    }
    if (std::shared_ptr<Actor> check = m_SalamanderCheck.lock()) {
        char const* const look = gotSalamander ? "on" : "off";
        check->SetCurrentAnimation(look, look);
    }
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    // The shift below needs the view's width; without a camera the elements stay where they are.
    if (!camera || !layer) {
        return;
    }
    b2AABB const view = camera->GetViewAABB(layer);
    float const width = view.upperBound.x - view.lowerBound.x;
    for (ScreenElement const& element : m_Elements) {
        if (std::shared_ptr<IObject> object = element.object.lock()) {
            // Moves each element one view width to the left of its home until the first Update
            // lets Place take over.
            object->SetPosition(b2Vec2(element.home.x - width, element.home.y));
        }
    }
}

void LevelCompleteController::Update(ZUtil::TimeStep const& ts)
{
    if (!m_Showing) {
        return;
    }
    // Stands before the camera check, so the screen kind is set even when nothing can be animated.
    SetScreenKind(ScreenKind::LevelComplete);
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    std::shared_ptr<IObject> owner = GetOwner();
    // Returning here also stops the timer: without a camera the screen neither settles nor answers
    // cancel.
    if (!camera || !owner || !owner->GetLayer()) {
        return;
    }
    b2AABB const view = camera->GetViewAABB(owner->GetLayer());
    float const before = m_Timer;
    m_Timer += ts.GetDelta();
    // Comparing the time before and after the step catches the crossing in a single frame, however
    // long the step. With a mark of 2, going from 1.99 to 2.01 fires; the next frame starts at
    // 2.01 and does not.
    if (before < SettleSeconds && m_Timer >= SettleSeconds) {
        OnSettled();
    }
    if (m_Timer >= SettleSeconds && m_Input && m_Input->GetCancel().WasPressed()) {
        LoadMenuLevel(*m_Level, m_Level->GetProperties().GetUInt64("levelSelect", 0));
    }
    Place(view);
}

void LevelCompleteController::OnSettled()
{
    if (Project* project = m_Level->GetProject()) {
        std::string const key = "win-count-" + project->GetProperties().GetString("version", "");
        PersistentData& data = project->GetPersistentData();
        // The version is part of the key, so a project with a new "version" counts from 0 again.
        data.SetInt(key, data.GetInt(key, 0) + 1, OnConflict::KeepLocal, true);
        CommitProgress(*project);
    }
    if (m_Input) {
        if (std::shared_ptr<Actor> focus = FindObjectFromProperty<Actor>(*m_Level, *this, "initialFocus")) {
            // A null focus would clear the current one, so it is passed on only when the property
            // finds an actor.
            m_Input->SetFocus(focus);
        }
    }
}

// The title slides in from the left during the first 0.25 s and waits at the centre. From 1.0 to
// 1.5 s it moves to its home while the other elements move to theirs; the hero follows from 1.4 to
// 2.0 s.
void LevelCompleteController::Place(b2AABB const& view)
{
    float const t = m_Timer;
    float const width = view.upperBound.x - view.lowerBound.x;
    float const height = view.upperBound.y - view.lowerBound.y;
    b2Vec2 const centre = view.GetCenter();
    float const q = Clamp01(2.0f * (t - 1.0f));
    // The sine starts fast and eases out: at 1.25 s q is 0.5 and rise is already about 0.71.
    float const rise = std::sin(q * Pi / 2);

    std::shared_ptr<Actor> const title = m_Title.lock();
    if (title) {
        float const p = Clamp01(4.0f * t);
        // The ends are chosen outright, so the title rests exactly at the centre whatever
        // Overshoot returns near 1.
        float const x = p <= 0.0f ? centre.x - width : (p >= 1.0f ? centre.x : Lerp(centre.x - width, centre.x, Overshoot(p)));
        float const y = q <= 0.0f ? centre.y : (q >= 1.0f ? m_TitleHome.y : Lerp(centre.y, m_TitleHome.y, rise));
        title->SetPosition(b2Vec2(x, y));
    }
    std::shared_ptr<Actor> const hero = m_Hero.lock();
    if (hero) {
        // At 1.7 s p is 0.3 / 0.6 = 0.5. Before 1.4 s the hero is held one view height below its
        // home in y.
        float const p = Clamp01((t - 1.4f) / 0.6f);
        float const low = m_HeroHome.y - height;
        float const y = p <= 0.0f ? low : (p >= 1.0f ? m_HeroHome.y : Lerp(low, m_HeroHome.y, Overshoot(p)));
        hero->SetPosition(b2Vec2(m_HeroHome.x, y));
    }
    // With a view height of 600 the offset is -1200 up to 1.0 s, about -351 at 1.25 s and 0 from
    // 1.5 s on.
    float const offset = q <= 0.0f ? -2.0f * height : (q >= 1.0f ? 0.0f : -2.0f * height * (1.0f - rise));
    for (ScreenElement const& element : m_Elements) {
        std::shared_ptr<IObject> object = element.object.lock();
        // The title and the hero may be among the elements too; without this test the shared
        // offset would overwrite the positions just set.
        if (!object || object == title || object == hero) {
            continue;
        }
        object->SetPosition(b2Vec2(element.home.x, element.home.y + offset));
    }
}

} // namespace App
