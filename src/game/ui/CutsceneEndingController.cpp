/*
 * Runs a timed scene from a single clock, m_Time. OnStart records the camera's height and the
 * characters' positions, and Update derives fades, camera and walk afresh from the time and those
 * records, so nothing accumulates from frame to frame. One-off events fire in the update whose
 * interval from prev to t passes their mark. Most marks are offsets from the pan's end, so the
 * camera's starting height shifts them together. The prompt has a clock of its own, which drives
 * its blinking, its hiding and the moment a confirm is accepted.
 */
#include "game/ui/CutsceneEndingController.h"

#include "game/behaviours/boss/FinalBossBehaviour.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/input/InputAction.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/Camera.h"
#include "game/ui/InputHelper.h"
#include "game/ui/ObjectLookups.h"
#include "game/ui/ScreenMotion.h"
#include "game/ui/ScreenTouch.h"
#include "persistence/Achievements.h"
#include "util/Properties.h"
#include "util/TimeStep.h"

#include <cmath>

namespace App {

using ScreenMotion::LerpClamped;

namespace {

// Script times: absolute scene seconds, or offsets from the pan's end P.
constexpr float TintStart = 6.0f;
constexpr float TintLength = 6.0f;
// From here to IdleTimerTime the values are offsets from P; the tint times above are absolute.
constexpr float WalkStart = 2.0f;
constexpr float WalkEnd = 5.0f;
constexpr float CaptionFadeEnd = 3.0f;
constexpr float EndCaptionStart = 7.0f;
constexpr float EndCaptionEnd = 9.0f;
constexpr float CreditsTime = 9.5f;
constexpr float PromptTime = 10.0f;
constexpr float IdleTimerTime = 20.0f;
// Either side of the meeting point.
constexpr float MeetingGap = 10.0f;
// A press before the prompt shows it for this long, until P + 10.
constexpr float PromptHideTime = 4.0f;
// Measured on the prompt's own clock, so a quick second tap after the one that brought it up does
// not load the level.
constexpr float PromptArmTime = 0.5f;
// Absolute scene time: a confirm in the first second is ignored.
constexpr float FirstPressTime = 1.0f;
constexpr float FadeOutSeconds = 2.0f;
constexpr float FadeInSeconds = 0.35f;

// The single update in which the scene time reaches the mark.
bool Crosses(float prev, float t, float mark) { return prev < mark && mark <= t; }

void SetTextAlpha(std::weak_ptr<TextObject> const& text, float alpha)
{
    // A text that was not found or has gone is skipped.
    if (std::shared_ptr<TextObject> object = text.lock()) {
        object->SetColour(1.0f, 1.0f, 1.0f, alpha);
    }
}

} // namespace

CutsceneEndingController::CutsceneEndingController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                   LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

CutsceneEndingController::~CutsceneEndingController() = default;

void CutsceneEndingController::OnStart()
{
    m_Input = InputHelper::FindOrSpawn(*m_Level);
    ResolveObjectProperty(m_TintObject, m_Level, this, "tintObject");
    ResolveObjectProperty(m_FadeInObject, m_Level, this, "fadeInObject");

    // A copy: starting the boss or the hero may add objects.
    LevelTask::ObjectList const objects = m_Level->GetObjects();
    // Mutes the objects present now, before the boss and the hero are started.
    for (auto const& object : objects) {
        object->SetSoundMuted(true);
    }
    if (std::shared_ptr<FinalBossBehaviour> boss = m_Level->FindBehaviour<FinalBossBehaviour>()) {
        boss->Start();
        boss->EnterEndingState();
        m_Boss = boss;
    }
    if (std::shared_ptr<RuxPlayerBehaviour> player = m_Level->FindBehaviour<RuxPlayerBehaviour>()) {
        player->Start();
        player->SetInputDisabled(true);
    }
    // 0 means there is nothing to load, and OnConfirm then leaves the prompt standing.
    m_NextLevel = GetProperties().GetUInt64("nextLevel", 0);

    PrepareCharacter(m_First, "koveth", false);
    ResolveObjectProperty(m_FirstCaption, m_Level, this, "kovethText");
    PrepareCharacter(m_Second, "sarvel", true);
    ResolveObjectProperty(m_SecondCaption, m_Level, this, "sarvelText");
    ResolveObjectProperty(m_EndCaption, m_Level, this, "endText");
    ResolveObjectProperty(m_ContinueText, m_Level, this, "continueText");
    if (std::shared_ptr<TextObject> prompt = m_ContinueText.lock(); prompt && m_Input && InputHelper::IsDesktop()) {
        prompt->SetText("Continue > > >");
    }
    if (std::shared_ptr<Camera> camera = m_Level->GetActiveCamera()) {
        // Taken once, because GetPanEnd derives P from it. From a height of 792, P is (792 - 192)
        // / 30 = 20 s, so the walk lasts from 22 to 25 s.
        m_CameraStartY = camera->GetPosition().y;
    }
    m_ScreenAwake.Acquire();
}

void CutsceneEndingController::PrepareCharacter(Character& character, char const* key, bool mirrored)
{
    ResolveObjectProperty(character.actor, m_Level, this, key);
    std::shared_ptr<Actor> actor = character.actor.lock();
    // start stays empty for a missing actor, which is how MeetingPointX and PlaceCharacter know to
    // leave it out.
    if (!actor) {
        return;
    }
    // Started before the records below are taken, so they hold the position and animation the
    // actor has after its own start.
    actor->Start();
    if (mirrored) {
        actor->SetScale(b2Vec2(-1.0f, 1.0f));
    }
    character.start = actor->GetPosition();
    character.standing = actor->GetCurrentAnimation();
    character.walking = actor->GetAnimationInstance("walking", "walking");
}

void CutsceneEndingController::Update(ZUtil::TimeStep const& ts)
{
    float const delta = ts.GetDelta();
    float const prev = m_Time;
    float const t = prev + delta;
    m_Time = t;
    float const panEnd = GetPanEnd();

    // At 9 s this is (9 - 6) / 6 = 0.5: the tint actor is half dark and the fade actor half
    // opaque.
    float const tint = LerpClamped(1.0f, 0.0f, (t - TintStart) / TintLength);
    if (std::shared_ptr<Actor> actor = m_TintObject.lock()) {
        actor->SetColour(tint, tint, tint, 1.0f);
    }
    if (std::shared_ptr<Actor> actor = m_FadeInObject.lock()) {
        actor->SetColour(1.0f, 1.0f, 1.0f, LerpClamped(0.0f, 1.0f, (t - TintStart) / TintLength));
    }

    if (std::shared_ptr<Camera> camera = m_Level->GetActiveCamera()) {
        // A camera at or below the target height (P <= 0) stays where it is.
        float const y = panEnd > 0.0f ? LerpClamped(m_CameraStartY, PanTargetY, t / panEnd) : m_CameraStartY;
        // Only the height is scripted; x stays whatever the camera has.
        camera->SetPosition(b2Vec2(camera->GetPosition().x, y));
        std::shared_ptr<FinalBossBehaviour> boss = m_Boss.lock();
        std::shared_ptr<Actor> bossActor = boss ? boss->GetOwnerActor() : nullptr;
        // Compares with the height just set. The flag keeps the animation from starting again in
        // each later update.
        if (bossActor && !m_BossAnimationPlayed && bossActor->GetPosition().y > y) {
            boss->PlayEndingAnimation();
            m_BossAnimationPlayed = true;
        }
    }

    // With starts at x 100 and 300 the meeting point is 200, and the two stop at 190 and 210. It
    // rests on the recorded starts, so it does not shift as they walk.
    float const meet = MeetingPointX();
    PlaceCharacter(m_First, meet - MeetingGap, prev, t, panEnd);
    PlaceCharacter(m_Second, meet + MeetingGap, prev, t, panEnd);

    // Full until P + 2, half at P + 2.5 and gone from P + 3.
    float const captions = LerpClamped(1.0f, 0.0f, (t - (panEnd + WalkStart)) / (CaptionFadeEnd - WalkStart));
    SetTextAlpha(m_FirstCaption, captions);
    SetTextAlpha(m_SecondCaption, captions);
    SetTextAlpha(m_EndCaption,
                 LerpClamped(0.0f, 1.0f, (t - (panEnd + EndCaptionStart)) / (EndCaptionEnd - EndCaptionStart)));

    if (Crosses(prev, t, panEnd + CreditsTime)) {
        Project* project = m_Level->GetProject();
        if (Achievements* achievements = project != nullptr ? project->GetAchievements() : nullptr) {
            achievements->Report({"credits"}, {});
        }
    }
    if (Crosses(prev, t, panEnd + PromptTime)) {
        // m_PromptTime is not reset, so a prompt already showing blinks on without a jump.
        m_PromptShown = true;
    }
    if (Crosses(prev, t, panEnd + IdleTimerTime)) {
        m_ScreenAwake.Release();
    }
    if (m_PromptShown) {
        m_PromptTime += delta;
        // With P at 20, a press at 5 s shows the prompt until about 9 s. One at 27 s would run out
        // at 31 s, past P + 10, so that prompt stays.
        if (m_PromptTime >= PromptHideTime && t < panEnd + PromptTime) {
            m_PromptShown = false;
            m_PromptTime = 0.0f;
        }
    }
    // The alpha is 0 at time 0, reaches 1 at 0.5 s, is held there by the clamp until 1.5 s and is
    // back at 0 at 2 s. A hidden prompt has its time at 0, so this also makes it invisible.
    SetTextAlpha(m_ContinueText, ScreenMotion::Clamp01(1.0f - std::cos(ScreenMotion::Pi * m_PromptTime)));

    if (ConfirmPressed()) {
        OnConfirm(t);
    }
}

// Only starts that were recorded count: a lone character meets itself.
float CutsceneEndingController::MeetingPointX() const
{
    if (m_First.start && m_Second.start) {
        return (m_First.start->x + m_Second.start->x) / 2.0f;
    }
    if (m_First.start) {
        return m_First.start->x;
    }
    return m_Second.start ? m_Second.start->x : 0.0f;
}

void CutsceneEndingController::PlaceCharacter(Character& character, float targetX, float prev, float t, float panEnd)
{
    std::shared_ptr<Actor> actor = character.actor.lock();
    if (!actor || !character.start) {
        return;
    }
    b2Vec2 const start = *character.start;
    // Runs from 0 at P + 2 to 1 at P + 5; at P + 3.5 the actor is halfway.
    float const walk = (t - (panEnd + WalkStart)) / (WalkEnd - WalkStart);
    actor->SetPosition(b2Vec2(LerpClamped(start.x, targetX, walk), start.y));
    // Stays null in updates that pass no mark, so a running animation is left alone.
    std::shared_ptr<AnimationInstance> const* next = nullptr;
    // The bounds are the reverse of those in Crosses: prev may equal the mark. The first update
    // has prev at 0, and Crosses would miss a mark at 0.
    if (prev <= 0.0f && 0.0f < t) {
        next = &character.standing;
    } else if (prev <= panEnd + WalkStart && panEnd + WalkStart < t) {
        next = &character.walking;
    } else if (prev <= panEnd + WalkEnd && panEnd + WalkEnd < t) {
        next = &character.standing;
    }
    // An actor without the animation keeps the one it shows rather than vanish.
    if (next != nullptr && *next) {
        actor->SetCurrentAnimation(*next);
    }
}

bool CutsceneEndingController::ConfirmPressed() const
{
    return PrimaryTouchBegan(*m_Level) || (m_Input && m_Input->GetAccept().WasPressed());
}

void CutsceneEndingController::OnConfirm(float t)
{
    // While no prompt shows, a confirm can only bring it up; loading takes another one.
    if (!m_PromptShown) {
        if (t > FirstPressTime) {
            m_PromptShown = true;
            m_PromptTime = 0.0f;
        }
        return;
    }
    if (m_NextLevel == 0 || !(m_PromptTime > PromptArmTime)) {
        return;
    }
    // Covers a tap before P + 20, when the screen is still being held awake.
    m_ScreenAwake.Release();
    if (Project* project = m_Level->GetProject()) {
        project->LoadLevel(m_NextLevel, false, FadeOutSeconds, FadeInSeconds, Project::Colour(1.0f, 1.0f, 1.0f, 1.0f));
    }
    // Cleared so that further taps during the two-second fade do not ask for the level again.
    m_NextLevel = 0;
}

} // namespace App
