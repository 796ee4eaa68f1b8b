/*
 * Plays a scripted scene from a single clock, m_Timer. OnStart looks up the actors and works out
 * the walk targets from where they stand. Alternate then zeroes the clock, puts the HUD, the pause
 * menu and the hero out of the way and notes where the camera is. From there Update computes
 * positions from the clock, while animation changes, the achievement report and the level load
 * fire in the update whose time span passes their mark. Alternate relies on the positions OnStart
 * recorded.
 */
#include "game/ui/EndOfGameCutsceneController.h"

#include "game/behaviours/camera/FollowObjectBehaviour.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/BehaviourLookup.h"
#include "game/objects/Camera.h"
#include "game/ui/HUDController.h"
#include "game/ui/ObjectLookups.h"
#include "game/ui/PauseMenuController.h"
#include "game/ui/ScreenMotion.h"
#include "persistence/Achievements.h"
#include "util/Properties.h"
#include "util/TimeStep.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace App {

namespace {

constexpr float KovethArrive = 0.4f;
constexpr float TurnTime = 2.0f;
constexpr float WalkStart = 4.0f;
constexpr float WalkEnd = 6.0f;
constexpr float FadeSeconds = 2.0f;
// Targets measured from where "sarvel" waits.
constexpr float SarvelEndOffset = 118.0f;
// With sarvel at x = 1000, koveth runs to 1256 in the first 0.4 s and later walks back to 1138,
// while sarvel walks to 1118. They stop 20 apart with the camera at 1128, midway between them.
constexpr float KovethMiddleOffset = 256.0f;
constexpr float KovethEndOffset = 138.0f;
constexpr float CameraEndOffset = 128.0f;

using ScreenMotion::LerpClamped;

// StepKoveth and StepSarvel pass fractions outside 0 to 1 and count on the scalar version to hold
// the ends: at t = 3 the walk's fraction is (3 - 4) / 2 = -0.5, which has to leave the actor at
// its start.
b2Vec2 LerpClamped(b2Vec2 const& a, b2Vec2 const& b, float u)
{
    return b2Vec2(LerpClamped(a.x, b.x, u), LerpClamped(a.y, b.y, u));
}

// The first mark the update passes (old <= mark < t); -1 when none.
int FirstPassed(float old, float t, std::initializer_list<float> marks)
{
    int index = 0;
    for (float mark : marks) {
        // The lower end is included and the upper is not, so a mark at 0 passes in the first
        // update that moves the clock, and a mark landing exactly on t is left for the next update
        // instead of counting twice.
        if (old <= mark && mark < t) {
            return index;
        }
        ++index;
    }
    return -1;
}

// An actor without the animation keeps the one it shows rather than vanish.
void Show(Actor& actor, std::shared_ptr<AnimationInstance> const& animation)
{
    if (animation) {
        actor.SetCurrentAnimation(animation);
    }
}

} // namespace

EndOfGameCutsceneController::EndOfGameCutsceneController(std::uint64_t id,
                                                         std::shared_ptr<BehaviourData const> const& data,
                                                         LevelTask* level)
    : Behaviour<IObject>(id, data), m_Level(level)
{
}

EndOfGameCutsceneController::~EndOfGameCutsceneController() = default;

void EndOfGameCutsceneController::OnStart()
{
    m_Hud = m_Level->FindBehaviour<HUDController>();
    m_PauseMenu = m_Level->FindBehaviour<PauseMenuController>();
    m_Player = m_Level->FindBehaviour<RuxPlayerBehaviour>();
    ResolveObjectProperty(m_Sarvel, m_Level, this, "sarvel");
    if (std::shared_ptr<Actor> sarvel = m_Sarvel.lock()) {
        // Started before anything is read, because the position and animation taken here serve as
        // the walk's origin and the resting look for the whole scene.
        sarvel->Start();
        m_SarvelStart = sarvel->GetPosition();
        sarvel->SetScale(b2Vec2(-1.0f, 1.0f));
        m_SarvelInitial = sarvel->GetCurrentAnimation();
        m_SarvelWalking = sarvel->GetAnimationInstance("walking", "walking");
    }
    ResolveObjectProperty(m_Koveth, m_Level, this, "koveth");
    if (std::shared_ptr<Actor> koveth = m_Koveth.lock()) {
        koveth->Start();
        m_KovethStart = koveth->GetPosition();
        m_KovethInitial = koveth->GetCurrentAnimation();
        m_KovethWalking = koveth->GetAnimationInstance("walking", "walking");
    }
    m_NextLevel = GetProperties().GetUInt64("nextLevel", 0);
    m_SarvelEnd = b2Vec2(m_SarvelStart.x + SarvelEndOffset, m_SarvelStart.y);
    m_KovethMiddle = b2Vec2(m_SarvelStart.x + KovethMiddleOffset, m_KovethStart.y);
    m_KovethEnd = b2Vec2(m_SarvelStart.x + KovethEndOffset, m_KovethStart.y);
    m_CameraEndX = m_SarvelStart.x + CameraEndOffset;
}

void EndOfGameCutsceneController::Alternate(unsigned int mask)
{
    if ((mask & ArmBit) == 0U) {
        return;
    }
    m_Timer = 0.0f;
    m_Running = true;
    if (std::shared_ptr<HUDController> hud = m_Hud.lock()) {
        SetOwnerLayerVisible(*m_Level, hud.get(), false);
    }
    if (std::shared_ptr<PauseMenuController> menu = m_PauseMenu.lock()) {
        menu->DisableAutoPause();
    }
    if (std::shared_ptr<RuxPlayerBehaviour> player = m_Player.lock()) {
        if (std::shared_ptr<Actor> actor = player->GetActor()) {
            // Only x comes from the hero, so koveth appears at the hero's spot along the level but
            // at its own height.
            m_KovethStart.x = actor->GetPosition().x;
            player->SetInputDisabled(true);
            actor->SetPaused(true);
            actor->SetVisible(false);
        }
    }
    if (std::shared_ptr<Actor> koveth = m_Koveth.lock()) {
        koveth->SetPosition(m_KovethStart);
        koveth->SetScale(b2Vec2(-1.0f, 1.0f));
    }
    if (std::shared_ptr<Camera> camera = m_Level->GetActiveCamera()) {
        // Taken at arming, so the pan starts from where the camera then is, without a jump.
        m_CameraStartX = camera->GetPosition().x;
        StopCameraFollowing();
    }
}

void EndOfGameCutsceneController::StopCameraFollowing() const
{
    if (std::shared_ptr<Camera> camera = m_Level->GetActiveCamera()) {
        if (std::shared_ptr<FollowObjectBehaviour> follow = FirstBehaviourOf<FollowObjectBehaviour>(*camera)) {
            follow->SetTarget(nullptr);
        }
    }
}

void EndOfGameCutsceneController::Update(ZUtil::TimeStep const& ts)
{
    if (!m_Running) {
        return;
    }
    float const old = m_Timer;
    m_Timer += ts.GetDelta();
    float const t = m_Timer;
    if (std::shared_ptr<Camera> camera = m_Level->GetActiveCamera()) {
        // The sender may hand the camera back to the hero after arming us
        // (the boss does, right after its last signal): the scene keeps it.
        StopCameraFollowing();
        // The clock in seconds serves directly as the fraction, so the pan ends one second after
        // arming; y keeps whatever the camera has.
        camera->SetPosition(b2Vec2(LerpClamped(m_CameraStartX, m_CameraEndX, t), camera->GetPosition().y));
    }
    StepKoveth(old, t);
    StepSarvel(old, t);
    // True in just one update of a run, the one that reaches the mark: 6.99 to 7.01 fires, 7.01 to
    // 7.03 does not.
    if (old < AchievementTime && AchievementTime <= t) {
        ReportAchievements();
    }
    if (old < LoadTime && LoadTime <= t && m_NextLevel != 0 && !m_LevelRequested) {
        m_LevelRequested = true;
        if (Project* project = m_Level->GetProject()) {
            project->LoadLevel(m_NextLevel, false, FadeSeconds, FadeSeconds, Project::Colour(1.0f, 1.0f, 1.0f, 1.0f));
        }
    }
}

void EndOfGameCutsceneController::StepKoveth(float old, float t)
{
    std::shared_ptr<Actor> koveth = m_Koveth.lock();
    if (!koveth) {
        return;
    }
    // Until 0.4 s koveth dashes from the hero's spot to the middle point. After that the fraction
    // is negative until 4 s, which holds it there, and then the walk back runs: at 5 s it is 0.5,
    // placing koveth at sarvel's start plus 197.
    koveth->SetPosition(t <= KovethArrive
                            ? LerpClamped(m_KovethStart, m_KovethMiddle, t / KovethArrive)
                            : LerpClamped(m_KovethMiddle, m_KovethEnd, (t - WalkStart) / (WalkEnd - WalkStart)));
    switch (FirstPassed(old, t, {0.0f, KovethArrive, WalkStart, WalkEnd})) {
    case 0:
    case 2:
        Show(*koveth, m_KovethWalking);
        break;
    case 1:
    case 3:
        Show(*koveth, m_KovethInitial);
        break;
    default:
        break;
    }
}

void EndOfGameCutsceneController::StepSarvel(float old, float t)
{
    std::shared_ptr<Actor> sarvel = m_Sarvel.lock();
    if (!sarvel) {
        return;
    }
    sarvel->SetScale(t <= TurnTime ? b2Vec2(-1.0f, 1.0f) : b2Vec2(1.0f, 1.0f));
    sarvel->SetPosition(LerpClamped(m_SarvelStart, m_SarvelEnd, (t - WalkStart) / (WalkEnd - WalkStart)));
    // Mark 0 puts the resting animation back in case a new signal cut an earlier run short in
    // mid-walk.
    switch (FirstPassed(old, t, {0.0f, WalkStart, WalkEnd})) {
    case 0:
    case 2:
        Show(*sarvel, m_SarvelInitial);
        break;
    case 1:
        Show(*sarvel, m_SarvelWalking);
        break;
    default:
        break;
    }
}

void EndOfGameCutsceneController::ReportAchievements()
{
    Project* project = m_Level->GetProject();
    Achievements* achievements = project != nullptr ? project->GetAchievements() : nullptr;
    if (achievements == nullptr) {
        return;
    }
    std::vector<std::string> names = {"bossbeat"};
    std::shared_ptr<RuxPlayerBehaviour> player = m_Player.lock();
    // If the player behaviour is gone its deaths cannot be read, so only the first name is
    // reported.
    if (player && player->GetDeathCount() == 0) {
        names.push_back("perfectbossbeat");
    }
    achievements->Report(names, {});
}

} // namespace App
