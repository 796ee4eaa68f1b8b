/*
 * Runs the hero as a physics box whose velocity is rewritten in every normal step. Contacts and
 * calls from other behaviours leave requests in m_Jump and m_Outcome; PlayNormal and Launch turn
 * the jump requests into velocity before the next world step, and OnPostStep turns a pending death
 * into the death sequence. OnPreStep plays one of four modes: dead, won, warping or normal. The
 * three endings run on timers that start at 0, with the body disabled. Changes to the body that
 * may be asked for inside the world step go through AfterStep.
 */
#include "game/behaviours/player/RuxPlayerBehaviour.h"

#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/camera/FollowObjectBehaviour.h"
#include "game/behaviours/common/BehaviourLinks.h"
#include "game/behaviours/common/LaunchSpeed.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/Camera.h"
#include "game/physics/CollisionWorld.h"
#include "game/ui/HUDController.h"
#include "game/ui/InputHelper.h"
#include "game/ui/LevelCompleteController.h"
#include "persistence/Achievements.h"
#include "game/level/LevelProgress.h"

#include "engine/core/BufferedInput.h"
#include "engine/core/Engine.h"
#include "util/Log.h"
#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

constexpr float PixelsPerMetre = CollisionWorld::PixelsPerMetre;
// Seconds after a launch during which Launch takes no other, so that one landing reported over
// several steps gives one jump.
constexpr float LaunchSpacing = 0.05f;
// How far, in pixels, the hero may leave the level at the sides and the top before he dies. The
// bottom has no margin: below height 0 is death.
constexpr float SideMargin = 512.0f;
constexpr float UpperMargin = 5000.0f;
constexpr float PotionSpeedFactor = 0.5f;
constexpr float GraceBrakingFactor = 4.0f;
constexpr float RestoreGraceTime = 0.5f;
constexpr float CountingDistance = 10.0f;
constexpr float WalkingThreshold = 5.0f;
constexpr float PotionVerticalScale = 3.0f;
constexpr float TouchTopBand = 64.0f;
constexpr int DeathZIndex = 100;
// One above the hero's own order in death, so the explosion is drawn over him.
constexpr int ExplosionDrawOrder = 101;
constexpr float DeathSoundTime = 0.36666f;
constexpr float DeathRestoreTime = 2.0f;
constexpr float FlightTime = 2.0f;
constexpr float FlightLaunchFactor = 3.0f;
constexpr float WinMusicTime = 5.2f;
constexpr float WarpLoadTime = 0.5f;
constexpr float WarpFade = 0.35f;
// Without a results screen the hero leaves a completed level once its
// flight and a moment more have passed.
constexpr float WinFallbackTime = 3.0f;
constexpr int MaxJumpCount = 999;
// The category the hero's fixture carries normally; SetCategory swaps it for the next one while
// the potion acts.
constexpr std::uint16_t PlayerCategory = 8;
constexpr std::uint16_t PotionCategory = 1;
// The least upward part of a contact normal that counts as ground: 0.5 allows slopes of up to 60
// degrees.
constexpr float LandingNormalY = 0.5f;
// In square metres: two contact points closer than about 0.014 metres count as one.
constexpr float DuplicatePointDistanceSquared = 0.0002f;
constexpr std::uint32_t StopAtEnd = 1;

// The level itself when the project has it, else the project's start level.
std::uint64_t KnownLevelOrStart(Project const& project, std::uint64_t levelId)
{
    // An id of 0 stands for no level and goes to the start level too. The result is 0 when the
    // project names no start level.
    return levelId != 0 && project.HasLevel(levelId) ? levelId : project.GetProperties().GetUInt64("startLevel", 0);
}

// The hero's way out of a level: the black fades of a warp.
void LeaveLevelFor(Project& project, std::uint64_t levelId)
{
    project.LoadLevel(levelId, false, WarpFade, WarpFade, Project::Colour(0.0f, 0.0f, 0.0f, 1.0f));
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(float value) { return static_cast<int>(std::lround(value)); }

// Moves value towards target by at most step, never past it.
float Approach(float value, float target, float step)
{
    // From 90 towards 100 with a step of 25 the result is 100, not 115.
    if (value < target) {
        return std::min(value + step, target);
    }
    if (value > target) {
        return std::max(value - step, target);
    }
    return value;
}

void Show(Actor& actor, std::shared_ptr<AnimationInstance> const& animation)
{
    // A clip the actor's set lacks is skipped, rather than hiding the hero.
    if (animation) {
        actor.SetCurrentAnimation(animation);
    }
}

} // namespace

RuxPlayerBehaviour::RuxPlayerBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                       LevelTask* level)
    : BoxPhysicsBehaviour(id, data, level)
{
}

RuxPlayerBehaviour::~RuxPlayerBehaviour() = default;

// ---------------------------------------------------------------------------
// Start, body, settings

void RuxPlayerBehaviour::OnStart()
{
    // The base start runs first; without a body afterwards the hero stays without tuning, HUD and
    // animations.
    BoxPhysicsBehaviour::OnStart();
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor || GetBody() == nullptr) {
        return;
    }
    LevelTask& level = *GetLevel();
    Properties const& properties = GetProperties();
    // The values are read and then checked before anything uses them; LaunchSpeedFor relies on the
    // checked gravity.
    m_Tuning.Read(properties);
    m_Tuning.Check(*this, *actor);

    // A level run without a project (tools, tests) has no stored figures.
    LevelProgress const progress = level.GetProject() != nullptr
                                       ? LevelProgress::ForCurrentLevel(level)
                                       : LevelProgress(level.GetLevelId(), level.GetProperties());
    m_CoinsTotal = progress.GetMaxCoins();
    m_BestJumpCount = progress.GetJumpCount();
    m_JumpPar = progress.GetJumpPar();

    m_InputHelper = InputHelper::FindOrSpawn(level);
    if (!m_InputHelper) {
        m_InputHelper = level.FindBehaviour<InputHelper>();
    }
    if (std::shared_ptr<HUDController> hud = level.FindBehaviour<HUDController>()) {
        hud->Start();
        hud->SetCoinCounter(m_CoinsCollected, m_CoinsTotal);
        hud->SetJumpCounter(m_JumpCount, m_JumpPar, m_BestJumpCount);
        m_Hud = hud;
    }
    m_LevelCompleteController = level.FindBehaviour<LevelCompleteController>();
    m_DustEffect = MakeEffect(*actor, "dustActor");
    m_ExplosionEffect = MakeEffect(*actor, "explosionActor");
    if (std::shared_ptr<ParticleEffect> explosion = m_ExplosionEffect.lock()) {
        // Hidden until PlayDeath shows and fires it.
        explosion->SetVisible(false);
    }
    m_StartX = actor->GetPosition().x;

    m_JumpAnimation = actor->GetAnimationInstance("jump", "jump");
    m_MagnetAnimation = actor->GetAnimationInstance("magnet", "magnet");
    m_StandingAnimation = actor->GetAnimationInstance("kovethStanding", "kovethStanding");
    m_WalkingAnimation = actor->GetAnimationInstance("kovethWalking", "kovethWalking");
    m_DeathJumpAnimation = actor->GetAnimationInstance("deathjump", "deathjump");
    if (m_JumpAnimation) {
        // The clip does not run by itself: SetJumpPose picks its time from the vertical speed in
        // each normal step.
        m_JumpAnimation->SetSpeed(0.0f);
        m_JumpAnimation->SetEndMode(StopAtEnd);
    }
    Show(*actor, m_JumpAnimation);
}

std::weak_ptr<ParticleEffect> RuxPlayerBehaviour::MakeEffect(Actor const& actor, char const* key)
{
    // An id of 0 means that no effect is wanted and passes silently, while an id that yields no
    // particle effect is logged. Callers get a weak pointer and must lock it before each use.
    std::uint64_t const templateId = GetProperties().GetUInt64(key, 0);
    if (templateId == 0) {
        return {};
    }
    auto effect = std::dynamic_pointer_cast<ParticleEffect>(GetLevel()->CreateObject(templateId, actor.GetLayer()));
    if (!effect) {
        LogDataFix(*this, &actor, key, "names no particle effect template");
        return {};
    }
    effect->Start();
    effect->SetDrawOrder(actor.GetZIndex() + 1);
    return effect;
}

// The body must not sleep, because Box2D reports no solved contacts for a sleeping body and the
// jumps come from those reports. Fixed rotation keeps the box upright, and bullet mode stops it
// from tunnelling through moving bodies at speed. The gravity scale is 0 because PlayNormal
// applies the tuning's own gravity as a force; world gravity would add to it.
b2BodyDef RuxPlayerBehaviour::CreateBodyDef()
{
    b2BodyDef def = BoxPhysicsBehaviour::CreateBodyDef();
    def.allowSleep = false;
    def.fixedRotation = true;
    def.bullet = true;
    def.gravityScale = 0.0f;
    return def;
}

b2Fixture* RuxPlayerBehaviour::CreateFixtures()
{
    b2Fixture* fixture = BoxPhysicsBehaviour::CreateFixtures();
    fixture->SetFriction(0.0f);
    // Box2D mixes restitution as the larger of the two: contacts take the other fixture's.
    fixture->SetRestitution(-1.0f);
    b2Filter filter = fixture->GetFilterData();
    filter.categoryBits = PlayerCategory;
    fixture->SetFilterData(filter);
    return fixture;
}

// The filter is copied, changed and set as a whole, so the mask and group stay. Box2D then filters
// the fixture's existing contacts again.
void RuxPlayerBehaviour::SetCategory(std::uint16_t category)
{
    if (b2Fixture* fixture = GetFixture()) {
        b2Filter filter = fixture->GetFilterData();
        filter.categoryBits = category;
        fixture->SetFilterData(filter);
    }
}

float RuxPlayerBehaviour::LaunchSpeedFor(float height) const
{
    // Gravity is below 0 (checked at start), so only a height of 0 or less
    // has no launch speed: such a launch does not rise. Heights come from
    // other behaviours' data too (springs, bumpers); held to the world's
    // limit, every launch speed is finite.
    if (!(height > 0.0f)) {
        return 0.0f;
    }
    return GetLaunchSpeed(std::min(height, MaxWorldPixels), 0.0f, m_Tuning.gravity.y);
}

// Body changes wait for the end of the step when one is running.
void RuxPlayerBehaviour::AfterStep(std::function<void(RuxPlayerBehaviour&)> const& change)
{
    b2Body* body = GetBody();
    // With no step running the change happens before this function returns, otherwise after the
    // step. Callers must not count on either, and the change has to look the body up again, since
    // it may also run when there is none.
    if (body == nullptr || !body->GetWorld()->IsLocked()) {
        change(*this);
        return;
    }
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    // The queued callback holds a weak pointer, so a hero destroyed before the step ends is
    // skipped instead of being kept alive or called after destruction.
    std::weak_ptr<RuxPlayerBehaviour> self = WeakSelf(*actor, this);
    GetLevel()->GetCollisionWorld()->AddPostStepCallback([self, change](ZUtil::TimeStep const&) {
        if (std::shared_ptr<RuxPlayerBehaviour> player = self.lock()) {
            change(*player);
        }
    });
}

void RuxPlayerBehaviour::SetBodyEnabled(bool enabled)
{
    // Box2D forbids enabling or disabling a body while its world is stepping, and level ends and
    // warps may be triggered from contacts.
    AfterStep([enabled](RuxPlayerBehaviour& player) {
        if (b2Body* body = player.GetBody()) {
            body->SetEnabled(enabled);
        }
    });
}

// ---------------------------------------------------------------------------
// Save and restore

void RuxPlayerBehaviour::SaveState(SaveStateScope& scope)
{
    BoxPhysicsBehaviour::SaveState(scope);
    m_Jump.SaveState(scope);
    m_Tuning.SaveState(scope);
    scope.Set(Keys::sXPs, m_StartX);
    scope.Set(Keys::ctJ_q, m_CountingJumps);
    scope.Set(Keys::at_cns, m_CoinsCollected);
    scope.Set(Keys::jCnt, m_JumpCount);
    scope.Set(Keys::up_Cn_hash, m_CoinsTotal);
    scope.Set(Keys::gSal, m_SalamanderCollected);
    m_Outcome.SaveState(scope);
    scope.Set(Keys::walk, m_UntoboActive);
    // Saved so that a restored hero does not get Update's height correction a second time.
    scope.Set(Keys::n1tck, m_FirstUpdateDone);
}

void RuxPlayerBehaviour::RestoreState(SaveStateScope& scope)
{
    BoxPhysicsBehaviour::RestoreState(scope);
    m_Jump.RestoreState(scope);
    m_Tuning.RestoreState(scope);
    m_StartX = scope.Get<float>(Keys::sXPs);
    m_CountingJumps = scope.Get<bool>(Keys::ctJ_q);
    m_CoinsCollected = scope.Get<int>(Keys::at_cns);
    m_JumpCount = scope.Get<int>(Keys::jCnt);
    m_CoinsTotal = scope.Get<int>(Keys::up_Cn_hash);
    m_SalamanderCollected = scope.Get<bool>(Keys::gSal);
    m_Outcome.RestoreState(scope);
    m_UntoboActive = scope.Get<bool>(Keys::walk);
    m_FirstUpdateDone = scope.Get<bool>(Keys::n1tck);
    // Not part of the save: every restore starts a fresh half second in which PlayNormal brakes
    // four times as hard, so speed carried over from the save dies quickly.
    m_RestoreGraceTimer = RestoreGraceTime;
    // The fixture's filter is not saved here, so it is set again from the potion flag just read.
    SetCategory(m_UntoboActive ? PotionCategory : PlayerCategory);
}

// ---------------------------------------------------------------------------
// Frame and contacts

void RuxPlayerBehaviour::Update(ZUtil::TimeStep const& ts)
{
    // A step of no length (a paused frame) says nothing about the physics
    // rate: the first real step decides.
    if (m_FirstUpdateDone || !(ts.GetStepDelta() > 0.0f)) {
        return;
    }
    // At low physics rates a jump falls a little short of its height.
    if (ts.GetInverseStepDelta() <= 45.0f) {
        m_Tuning.jumpHeight += 4.0f;
    }
    // Set at high rates as well, so the choice is made once and a later change of rate does not
    // alter the jump height.
    m_FirstUpdateDone = true;
}

void RuxPlayerBehaviour::OnPreSolve(bool isA, b2Contact* contact)
{
    // Sideways speed belongs to the steering in PlayNormal, so surfaces must not slow the hero.
    contact->SetFriction(0.0f);
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    int const points = contact->GetManifold()->pointCount;
    b2Body* body = GetBody();
    if (points == 2) {
        // Two points this close describe a corner rather than a face. Disabling a contact in
        // pre-solve lasts for the current step only, and Box2D then sends no post-solve for it, so
        // no jump comes from it either.
        if (b2DistanceSquared(manifold.points[0], manifold.points[1]) <= DuplicatePointDistanceSquared) {
            contact->SetEnabled(false);
        }
    } else if (points == 1) {
        // A single point on level geometry beside the box, along an axis, is
        // the seam between two chain edges: the hero would catch on it.
        b2Fixture const* other = isA ? contact->GetFixtureB() : contact->GetFixtureA();
        if (other->GetType() == b2Shape::e_chain) {
            b2Vec2 const p = manifold.points[0];
            b2Vec2 const b = body->GetPosition();
            PhysicsRect const& box = GetBounds();
            // The contact point and the body are in metres, the box's bounds in pixels relative to
            // the body, hence the division.
            bool const besideBox = p.x < b.x + box.left / PixelsPerMetre || p.x > b.x + box.right / PixelsPerMetre;
            if (besideBox && (manifold.normal.x == 0.0f || manifold.normal.y == 0.0f)) {
                contact->SetEnabled(false);
            }
        }
    }
    // Kept for OnPostSolve, which must know how the hero moved before the solver took the impact
    // out of his velocity.
    m_PreSolveVelocity = body->GetLinearVelocity();
}

void RuxPlayerBehaviour::OnPostSolve(bool isA, b2Contact* contact)
{
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    int const points = contact->GetManifold()->pointCount;
    b2Vec2 point(0.0f, 0.0f);
    if (points == 2) {
        // The midpoint of a two-point contact, in pixels; Launch places the dust there.
        point = (0.5f * PixelsPerMetre) * (manifold.points[0] + manifold.points[1]);
    } else if (points == 1) {
        point = PixelsPerMetre * manifold.points[0];
    }
    // Box2D's normal points from fixture A to fixture B. Flipped when the hero is A, it points
    // from the other fixture to him: (0, 1) when he stands on flat ground.
    b2Vec2 const normal = isA ? -manifold.normal : manifold.normal;
    // A landing needs a hero who was not rising and a surface that faces up enough. Nothing is
    // launched here; the request waits for the next pre-step.
    if (m_PreSolveVelocity.y <= 0.0f && normal.y >= LandingNormalY) {
        if (m_Tuning.alwaysTrampoline) {
            TrampolineBounce();
            return;
        }
        m_Jump.jumpSpeed = LaunchSpeedFor(m_Tuning.jumpHeight + m_Tuning.jumpHeightBonus);
        // Slopes tilt the jump by a scaled share of their normal, and the second component makes
        // the direction a unit vector again. With a factor of 0.5 and a normal x of 0.6 the
        // direction is (0.3, 0.954).
        float const x = m_Tuning.xJumpFactor * normal.x;
        m_Jump.reboundDirection = b2Vec2(x, std::sqrt(1.0f - x * x));
        m_Jump.reboundPending = true;
        m_Jump.reboundCentre = point;
    } else if (normal.y < 0.0f) {
        // A bump from below ends the climb: the height to bounce back to drops to where the hero
        // is now, and a forced speed stops pushing him into the obstacle.
        m_Jump.trampolinePeak = static_cast<float>(RoundHalfAway(GetBody()->GetPosition().y * PixelsPerMetre));
        m_Jump.forcedSpeedActive = false;
    }
}

// Death requests are carried out here, once the world step is over and the body may be disabled. A
// request raised in PlayNormal is thus served at the end of the same step.
void RuxPlayerBehaviour::OnPostStep(ZUtil::TimeStep const& step)
{
    BoxPhysicsBehaviour::OnPostStep(step);
    if (!m_Outcome.deathPending) {
        return;
    }
    if (m_Outcome.IsEnding()) {
        // A hero already dying, leaving or warping dies no second time.
        m_Outcome.deathPending = false;
        return;
    }
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    ++m_Outcome.deathCount;
    m_Outcome.deathPending = false;
    m_Outcome.dead = true;
    // Must be exactly 0, because PlayDeath recognises its first step by the timer leaving 0.
    m_Outcome.deathTimer = 0.0f;
    m_Outcome.deathStartPosition = actor->GetPosition();
    Show(*actor, m_DeathJumpAnimation);
    GetBody()->SetEnabled(false);
}

// ---------------------------------------------------------------------------
// The per-step update

void RuxPlayerBehaviour::OnPreStep(ZUtil::TimeStep const& step)
{
    BoxPhysicsBehaviour::OnPreStep(step);
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor || GetBody() == nullptr) {
        return;
    }
    std::shared_ptr<HUDController> hud = m_Hud.lock();
    float const dt = step.GetDelta();
    // The order is a priority: death hides a win or a warp, and a win hides a warp.
    if (m_Outcome.dead) {
        PlayDeath(*actor, hud.get(), dt);
    } else if (m_Outcome.won) {
        PlayWin(*actor, hud.get(), dt);
    } else if (m_Outcome.warping) {
        PlayWarp(*actor, hud.get(), dt);
    } else {
        PlayNormal(*actor, hud.get(), dt);
    }
}

void RuxPlayerBehaviour::PlayNormal(Actor& actor, HUDController* hud, float dt)
{
    b2Body* body = GetBody();
    b2Vec2 const p = actor.GetPosition();
    b2Vec2 const size = GetLevel()->GetSize();
    if (p.x < -SideMargin || p.x > size.x + SideMargin || p.y < 0.0f || p.y > size.y + UpperMargin) {
        // Only a request; the rest of this step still runs as usual.
        m_Outcome.deathPending = true;
    }
    // All speeds below are in pixels per second; they go back to metres just before the velocity
    // is set.
    float vx = body->GetLinearVelocity().x * PixelsPerMetre;
    float vy = body->GetLinearVelocity().y * PixelsPerMetre;
    // Taken before Launch changes vy, so the pose follows the speed the step began with.
    float const vStart = vy;
    // With a maximum of 300 and a bonus of 50 the top speed is 350, or 175 under the potion.
    float const s = (m_Tuning.maxVelocity + m_Tuning.maxVelocityBonus) * (m_UntoboActive ? PotionSpeedFactor : 1.0f);

    int const d = m_InputDisabled ? 0 : Steering(actor, hud);
    // RestartKeyPressed returns false without a HUD, so the pointer is valid inside.
    if (!m_InputDisabled && RestartKeyPressed(hud)) {
        hud->StartRestore();
    }
    m_RestoreGraceTimer = std::max(m_RestoreGraceTimer - dt, 0.0f);

    b2Vec2 const scale = actor.GetScale();
    if (d != 0) {
        float const top = static_cast<float>(d) * s;
        // The sign of the horizontal scale turns the hero to face his direction; its size is kept.
        actor.SetScale(b2Vec2(static_cast<float>(d) * std::fabs(scale.x), scale.y));
        // Braking here means going faster than the top speed in the steered direction, for
        // instance after a bounce. At 400 with a limit of 300 the stopping rate brings him down to
        // 300, while a hero moving the other way turns round at the normal acceleration.
        bool const braking = d > 0 ? vx > s : vx < -s;
        vx = Approach(vx, top, (braking ? m_Tuning.stopAcceleration : m_Tuning.moveAcceleration) * dt);
    } else {
        float const braking = m_Tuning.stopAcceleration * dt * (m_RestoreGraceTimer > 0.0f ? GraceBrakingFactor : 1.0f);
        vx = Approach(vx, 0.0f, braking);
    }
    if (hud != nullptr) {
        hud->SetDPadDirection(d);
    }
    // Jumps on the starting spot are free. Once the hero has been more than 10 pixels away the
    // count stays on, even if he returns.
    if (!m_CountingJumps && std::fabs(p.x - m_StartX) > CountingDistance) {
        m_CountingJumps = true;
    }
    // Raises vy at the given rate up to the target and no further; a hero already faster is left
    // alone.
    if (m_Jump.forcedSpeedActive && vy <= m_Jump.forcedSpeedTarget) {
        vy = std::min(vy + m_Jump.forcedSpeedRate * dt, m_Jump.forcedSpeedTarget);
    }
    // Comes after steering and forced speed, so a launch has the last word on vy and adds to the
    // steered vx.
    Launch(actor, p, dt, vx, vy);

    if (m_Jump.magnetPending) {
        Show(actor, m_MagnetAnimation);
    } else if (m_UntoboActive) {
        actor.SetScale(b2Vec2(actor.GetScale().x, PotionVerticalScale));
        Show(actor, d != 0 || std::fabs(vx) > WalkingThreshold ? m_WalkingAnimation : m_StandingAnimation);
    } else {
        Show(actor, m_JumpAnimation);
    }
    // Cleared after Launch and the choice of clip have read them and before the world step, whose
    // contacts file new ones.
    m_Jump.ClearRequests();
    SetJumpPose(vStart);

    body->SetLinearVelocity(b2Vec2(vx / PixelsPerMetre, vy / PixelsPerMetre));
    // Gravity is left out while a forced speed is still below its target, because it would eat
    // into the rise. Otherwise it is applied as mass times acceleration, with the tuning's pixels
    // converted to metres.
    if (!(m_Jump.forcedSpeedActive && vy < m_Jump.forcedSpeedTarget)) {
        ApplyForce((body->GetMass() / PixelsPerMetre) * m_Tuning.gravity, body->GetPosition(), true);
    }
    float const height = static_cast<float>(RoundHalfAway(body->GetPosition().y * PixelsPerMetre));
    // The highest point since the peak was last set. TrampolineBounce uses it to send the hero
    // back up to where he fell from.
    m_Jump.trampolinePeak = std::max(m_Jump.trampolinePeak, height);
}

// Takes at most one request per step, in the order bounce, trampoline, plain rebound, and changes
// vx and vy in place, in pixels per second.
void RuxPlayerBehaviour::Launch(Actor& actor, b2Vec2 const& p, float dt, float& vx, float& vy)
{
    // The timer runs only while it is below the spacing. At 60 steps per second a launch blocks
    // others for about three steps.
    if (m_Jump.timeSinceLastJump < LaunchSpacing) {
        m_Jump.timeSinceLastJump += dt;
        return;
    }
    if (m_Jump.bouncePending) {
        m_Jump.timeSinceLastJump = 0.0f;
        // A bounce without a direction still stops the fall, but it is no jump.
        if (m_Jump.bounceDirection.LengthSquared() > 0.0f) {
            CountJump();
        }
        // The sideways part adds to the hero's speed, while the vertical part replaces it, so a
        // fast fall does not weaken the bounce.
        vx += m_Jump.bounceDirection.x * m_Jump.bounceSpeed;
        vy = m_Jump.bounceDirection.y * m_Jump.bounceSpeed;
    } else if (m_Jump.trampolinePending) {
        actor.PlaySound("jump", m_Jump.trampolineFactor, 1.0f);
        vy = m_Jump.trampolineSpeed;
        m_Jump.timeSinceLastJump = 0.0f;
        CountJump();
    } else if (!m_Jump.magnetPending && !m_UntoboActive && m_Jump.reboundPending && !m_Jump.reboundBlocked) {
        // Where this jump should carry him, so that the next trampoline starts from this jump and
        // not from an older, higher fall.
        m_Jump.trampolinePeak = p.y + m_Tuning.jumpHeight + m_Tuning.jumpHeightBonus;
        if (!m_LevelSelectMode) {
            actor.PlaySound("jump", 1.0f, 1.0f);
        }
        m_Jump.timeSinceLastJump = 0.0f;
        CountJump();
        vx += m_Jump.reboundDirection.x * m_Jump.jumpSpeed;
        vy = m_Jump.reboundDirection.y * m_Jump.jumpSpeed;
        if (std::shared_ptr<ParticleEffect> dust = m_DustEffect.lock()) {
            dust->SetPosition(m_Jump.reboundCentre);
            dust->Explode(0);
        }
    }
}

// Maps vertical speed to a time in the jump clip: half the launch speed upwards is its start, half
// of it downwards its end. With a launch speed of 800, a speed of 400 gives 0, standing still at
// the top 0.5 and -400 gives 1.
void RuxPlayerBehaviour::SetJumpPose(float vStart)
{
    if (!m_JumpAnimation) {
        return;
    }
    float const end = m_JumpAnimation->GetEndTime();
    float const launch = m_Jump.jumpSpeed;
    float f = 0.0f;
    // Before any launch speed is known the division is not possible: a rising hero gets the first
    // pose, any other the last.
    if (launch == 0.0f) {
        f = vStart <= 0.0f ? 1.0f : 0.0f;
    } else {
        f = (launch / 2.0f - vStart) / launch;
    }
    m_JumpAnimation->SetTime(f <= 0.0f ? 0.0f : f >= 1.0f ? end : end * f);
}

int RuxPlayerBehaviour::Steering(Actor& actor, HUDController* hud)
{
    int d = 0;
    ZEngine::Engine* engine = GetLevel()->GetEngine();
    ZEngine::BufferedInput const* touches = engine != nullptr ? engine->GetBufferedInput() : nullptr;
    if (touches != nullptr && hud != nullptr && hud->IsDPadVisible()) {
        int fewestFrames = 0;
        bool found = false;
        for (int i = 0; i < touches->GetPointerCount(); ++i) {
            ZEngine::BufferedInput::Pointer const& pointer = touches->GetPointer(i);
            int const direction = hud->GetDPadDirection(pointer);
            // Of several fingers on the pad the one pressed most recently wins, so a new thumb
            // takes over before the old one lifts. On a tie the lower pointer index stays.
            if (direction != 0 && pointer.IsDown() && (!found || pointer.GetDownFrames() < fewestFrames)) {
                found = true;
                fewestFrames = pointer.GetDownFrames();
                d = direction;
            }
        }
    } else if (touches != nullptr) {
        d = TouchAnywhere(actor, touches->GetPrimaryPointer());
    }
    // Keys override touches. With both held, the one held for the shorter time decides, and left
    // wins a tie.
    if (m_InputHelper) {
        bool const left = m_InputHelper->GetLeft().IsDown();
        bool const right = m_InputHelper->GetRight().IsDown();
        if (left && right) {
            d = m_InputHelper->GetLeft().GetHoldCount() <= m_InputHelper->GetRight().GetHoldCount() ? -1 : 1;
        } else if (left) {
            d = -1;
        } else if (right) {
            d = 1;
        }
    }
    return d;
}

// Left or right of the camera's centre; the top band of the view is for buttons.
int RuxPlayerBehaviour::TouchAnywhere(Actor const& actor, ZEngine::BufferedInput::Pointer const& pointer) const
{
    std::shared_ptr<Camera> camera = GetLevel()->GetActiveCamera();
    if (!pointer.IsDown() || !camera) {
        return 0;
    }
    // The touch is converted for the hero's own layer, so that it compares with the camera's
    // position in world units.
    b2Vec2 const q = GetLevel()->ScreenToWorld(pointer.GetPosition(), actor.GetLayer());
    b2Vec2 const centre = camera->GetPosition();
    // With the camera at height 300 and a view 600 high, touches above 536 do not steer.
    if (q.y > centre.y + camera->GetViewSize().y / 2.0f - TouchTopBand) {
        return 0;
    }
    return q.x < centre.x ? -1 : 1;
}

bool RuxPlayerBehaviour::RestartKeyPressed(HUDController* hud) const
{
    // A true result implies a HUD, and both callers rely on that. The cheap tests come first,
    // because FindHudObject walks the whole level.
    if (!m_InputHelper || hud == nullptr || m_LevelSelectMode || !m_InputHelper->GetCheckpoint().WasPressed() ||
        hud->IsRestoring()) {
        return false;
    }
    std::shared_ptr<IObject> hudObject = FindHudObject(*hud);
    // A hidden HUD layer also turns the key off, as EnterLevelWarp does for the length of a warp.
    return hudObject && hudObject->GetLayer() && hudObject->GetLayer()->IsVisible();
}

// Finds the object that carries this HUD by comparing addresses across the behaviours of each
// object in the level.
std::shared_ptr<IObject> RuxPlayerBehaviour::FindHudObject(HUDController const& hud) const
{
    for (auto const& object : GetLevel()->GetObjects()) {
        for (auto const& behaviour : object->GetBehaviours()) {
            if (behaviour.get() == &hud) {
                return object;
            }
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Death, level end and warp

void RuxPlayerBehaviour::PlayDeath(Actor& actor, HUDController* hud, float dt)
{
    float const t0 = m_Outcome.deathTimer;
    float const t1 = t0 + dt;
    m_Outcome.deathTimer = t1;
    actor.SetZIndex(DeathZIndex);
    // Each event of the sequence fires in the one step in which the timer crosses its moment, so
    // none is repeated or lost at any step length. A step of no length crosses nothing.
    bool const firstStep = t0 <= 0.0f && 0.0f < t1;
    if (firstStep) {
        if (std::shared_ptr<ParticleEffect> explosion = m_ExplosionEffect.lock()) {
            explosion->SetVisible(true);
            explosion->SetDrawOrder(ExplosionDrawOrder);
            explosion->SetPosition(actor.GetPosition());
            explosion->Explode(0);
        }
    }
    // With steps of 0.25 seconds this holds in the second step, from 0.25 to 0.5.
    if (t0 <= DeathSoundTime && DeathSoundTime < t1) {
        actor.PlaySound("toboDie", 1.0f, 1.0f);
    }
    if (firstStep) {
        actor.SetVisible(false);
    }
    if (t0 <= DeathRestoreTime && DeathRestoreTime < t1) {
        if (hud != nullptr) {
            hud->StartRestore();
        } else if (!GetLevel()->IsRestorePending()) {
            // Without a HUD nothing else would ever bring the hero back.
            GetLevel()->RequestRestoreState(true, true);
        }
    }
    // Lets the player restart without waiting for the two seconds to pass.
    if (RestartKeyPressed(hud)) {
        hud->StartRestore();
    }
    if (hud != nullptr) {
        hud->SetDPadDirection(0);
    }
}

void RuxPlayerBehaviour::PlayWin(Actor& actor, HUDController* hud, float dt)
{
    float const t0 = m_Outcome.wonTimer;
    float const t1 = t0 + dt;
    // The timer is stored first, while the tests below compare the old and the new value, so each
    // moment is met in a single step.
    m_Outcome.wonTimer = t1;
    PlayFlight(actor, hud, t0, t1, m_Outcome.wonPosition);
    Project* project = GetLevel()->GetProject();
    if (t0 < WinMusicTime && WinMusicTime <= t1 && project != nullptr) {
        project->PlayMusic(m_Tuning.winMusic, 0);
    }
    // Without a results screen nothing would lead out of the level.
    if (t0 < WinFallbackTime && WinFallbackTime <= t1 && m_LevelCompleteController.expired() && project != nullptr) {
        // CompleteLevel has already recorded the completion by now, so this reads the progress
        // after it.
        LevelProgress const progress = LevelProgress::ForCurrentLevel(*GetLevel());
        LeaveLevelFor(*project, KnownLevelOrStart(*project, progress.GetNextLevel()));
    }
}

void RuxPlayerBehaviour::PlayWarp(Actor& actor, HUDController* hud, float dt)
{
    float const t0 = m_Outcome.warpTimer;
    float const t1 = t0 + dt;
    m_Outcome.warpTimer = t1;
    PlayFlight(actor, hud, t0, t1, m_Outcome.warpStartPosition);
    if (t0 < WarpLoadTime && WarpLoadTime <= t1) {
        if (Project* project = GetLevel()->GetProject()) {
            // The target is checked here and not on entering the warp, so the hero has taken off
            // before a replacement is chosen.
            std::uint64_t const target = KnownLevelOrStart(*project, m_Outcome.warpTarget);
            if (target != m_Outcome.warpTarget) {
                // Loading a level the project lacks does nothing: the hero
                // would hang above the level for good.
                ZUtil::Log("Level warp: the project has no level " + std::to_string(m_Outcome.warpTarget) +
                           "; going to the start level " + std::to_string(target) + " instead");
            }
            LeaveLevelFor(*project, target);
        }
    }
}

// The hero rises out of the level on a high arc, with the camera let go.
void RuxPlayerBehaviour::PlayFlight(Actor& actor, HUDController* hud, float t0, float t1, b2Vec2 const& start)
{
    if (std::shared_ptr<Camera> camera = GetLevel()->GetActiveCamera()) {
        if (auto follow = FirstBehaviourOf<FollowObjectBehaviour>(*camera)) {
            follow->SetTarget(nullptr);
        }
    }
    // After two seconds the hero is no longer moved and stays at the last point of the arc.
    if (t0 < FlightTime) {
        // The disabled body no longer moves but keeps its velocity, which gives the flight its
        // sideways drift.
        float const vbx = GetBody()->GetLinearVelocity().x;
        // The usual throw formula, taken from the start point each time so that errors do not add
        // up. With a jump speed of 500 and gravity -1000 the hero is 1000 pixels up after one
        // second and again after two.
        float const rise = (FlightLaunchFactor * m_Jump.jumpSpeed + m_Tuning.gravity.y * t1 / 2.0f) * t1;
        actor.SetPosition(start + b2Vec2(PixelsPerMetre * vbx * t1, rise));
    }
    if (m_JumpAnimation) {
        // Holds the first pose of the jump clip, since SetJumpPose does not run during an ending.
        m_JumpAnimation->SetTime(0.0f);
    }
    if (hud != nullptr) {
        hud->SetDPadDirection(0);
    }
}

// ---------------------------------------------------------------------------
// Services

void RuxPlayerBehaviour::CountJump()
{
    // Launches near the start, beyond the cap of 999 and those earned by killing an enemy leave
    // the count alone.
    if (!m_CountingJumps || m_JumpCount >= MaxJumpCount || m_Jump.enemyJump) {
        return;
    }
    ++m_JumpCount;
    if (std::shared_ptr<HUDController> hud = m_Hud.lock()) {
        hud->SetJumpCounter(m_JumpCount, m_JumpPar, m_BestJumpCount);
    }
}

// Files a request for the next pre-step; a later call before then replaces it.
void RuxPlayerBehaviour::Bounce(b2Vec2 const& direction, float minHeight)
{
    m_Jump.bouncePending = true;
    m_Jump.bounceDirection = direction;
    // A direction too short to normalise is kept as it is. A zero one makes Launch stop the fall
    // without counting a jump.
    if (direction.Length() >= b2_epsilon) {
        m_Jump.bounceDirection.Normalize();
    }
    // A bounce is at least as high as the hero's own jump: with a jump of 100, a minHeight of 60
    // still gives 100 and one of 250 gives 250.
    m_Jump.bounceSpeed = LaunchSpeedFor(std::max(m_Tuning.jumpHeight + m_Tuning.jumpHeightBonus, minHeight));
}

void RuxPlayerBehaviour::TrampolineBounce()
{
    b2Body* body = GetBody();
    if (body == nullptr) {
        return;
    }
    float const y = static_cast<float>(RoundHalfAway(body->GetPosition().y * PixelsPerMetre));
    float const h = m_Tuning.jumpHeight + m_Tuning.jumpHeightBonus;
    // The hero returns to his last peak or rises by one normal jump, whichever is higher. At
    // height 100 with a jump of 120 and a peak of 400 the rise is 300.
    m_Jump.trampolinePeak = std::max(m_Jump.trampolinePeak, y + h);
    float const rise = m_Jump.trampolinePeak - y;
    m_Jump.trampolinePending = true;
    m_Jump.trampolineSpeed = LaunchSpeedFor(rise);
    // The sound factor grows evenly from 1 at a normal jump's rise to 2 at five times that. A rise
    // of 300 with a jump of 120 gives f 0.375 and a factor of 1.375.
    float const f = (rise - h) / (5.0f * h - h);
    m_Jump.trampolineFactor = f <= 0.0f ? 1.0f : f >= 1.0f ? 2.0f : 2.0f * f + (1.0f - f);
}

// Bonuses add up: 50 and then 30 raise the top speed by 80, before the potion halves it.
void RuxPlayerBehaviour::AddSpeedBonus(float bonus) { m_Tuning.maxVelocityBonus += bonus; }

// While this request stands, Launch takes no plain rebound and PlayNormal shows the magnet clip.
void RuxPlayerBehaviour::NotifyMagnet() { m_Jump.magnetPending = true; }

// The flag counts at once, for speed, looks and jumping, while the body follows after the step.
// Upward speed is cut to 0 and a fall goes on, so drinking in mid-jump ends the climb.
void RuxPlayerBehaviour::ApplyUntoboPotion()
{
    m_UntoboActive = true;
    AfterStep([](RuxPlayerBehaviour& player) {
        if (b2Body* body = player.GetBody()) {
            b2Vec2 const v = body->GetLinearVelocity();
            body->SetLinearVelocity(b2Vec2(v.x, std::min(v.y, 0.0f)));
        }
        player.SetCategory(PotionCategory);
    });
}

void RuxPlayerBehaviour::BeginForcedSpeed(float targetSpeed, float rate)
{
    // A call during a running forced speed changes nothing, so repeated calls do not reset its
    // target or rate. A bump from below, seen in OnPostSolve, ends it.
    if (m_Jump.forcedSpeedActive) {
        return;
    }
    m_Jump.forcedSpeedActive = true;
    m_Jump.forcedSpeedTarget = targetSpeed;
    m_Jump.forcedSpeedRate = rate;
}

void RuxPlayerBehaviour::CollectCoin()
{
    ++m_CoinsCollected;
    if (std::shared_ptr<HUDController> hud = m_Hud.lock()) {
        hud->SetCoinCounter(m_CoinsCollected, m_CoinsTotal);
    }
    // The counts must be equal, so the coin that completes the set reports the achievement and
    // coins beyond it do not. A level without coins reports nothing.
    if (!m_LevelSelectMode || m_CoinsCollected != m_CoinsTotal || m_CoinsTotal < 1) {
        return;
    }
    int const world = GetLevel()->GetProperties().GetInt("world", 0);
    Project* project = GetLevel()->GetProject();
    if (world >= 1 && project != nullptr && project->GetAchievements() != nullptr) {
        // World 2 reports "world2select".
        project->GetAchievements()->Report({(boost::format("world%1%select") % world).str()}, {});
    }
}

void RuxPlayerBehaviour::CompleteLevel()
{
    std::shared_ptr<HUDController> hud = m_Hud.lock();
    std::shared_ptr<Actor> actor = GetOwner();
    // Once: a second level end while the sequence runs records nothing more.
    if ((hud && hud->IsRestoring()) || m_Outcome.won || !actor) {
        return;
    }
    LevelTask& level = *GetLevel();
    Project* project = level.GetProject();
    if (project != nullptr) {
        project->SetMusicMuted(true);
    }
    actor->PlaySound("toboWin", 1.0f, 1.0f);
    m_Outcome.won = true;
    m_Outcome.wonTimer = 0.0f;
    // PlayFlight measures the whole arc from this point.
    m_Outcome.wonPosition = actor->GetPosition();
    if (project != nullptr) {
        // The record is written before the results are shown, so that the progress read for the
        // screen includes this run.
        LevelProgress::RecordCompletion(level, m_CoinsCollected, m_JumpCount, m_SalamanderCollected, false);
    }
    SetBodyEnabled(false);
    if (std::shared_ptr<LevelCompleteController> results = m_LevelCompleteController.lock()) {
        LevelProgress const record = project != nullptr ? LevelProgress::ForCurrentLevel(level)
                                                        : LevelProgress(level.GetLevelId(), level.GetProperties());
        results->ShowResults(m_CoinsCollected, m_JumpCount, m_SalamanderCollected, record);
    }
}

void RuxPlayerBehaviour::EnterLevelWarp(std::uint64_t levelId)
{
    std::shared_ptr<HUDController> hud = m_Hud.lock();
    std::shared_ptr<Actor> actor = GetOwner();
    // A warp already running keeps its target, and a level being restored starts none.
    if ((hud && hud->IsRestoring()) || m_Outcome.warping || !actor) {
        return;
    }
    // Hiding the layer also disables the restart key, which asks for a visible HUD layer.
    if (hud) {
        if (std::shared_ptr<IObject> hudObject = FindHudObject(*hud); hudObject && hudObject->GetLayer()) {
            hudObject->GetLayer()->SetVisible(false);
        }
    }
    m_Outcome.warping = true;
    m_Outcome.warpTimer = 0.0f;
    m_Outcome.warpStartPosition = actor->GetPosition();
    m_Outcome.warpTarget = levelId;
    SetBodyEnabled(false);
}

// Files a rebound like the one a landing gives, raised by extraHeight. Launch treats it by the
// same rules, so a magnet or the potion suppresses it.
void RuxPlayerBehaviour::OnEnemyKilled(b2Vec2 const& centre, b2Vec2 const& direction, float extraHeight)
{
    // Tells CountJump to leave this launch out of the player's jump count.
    m_Jump.enemyJump = true;
    m_Jump.jumpSpeed = LaunchSpeedFor(m_Tuning.jumpHeight + m_Tuning.jumpHeightBonus + extraHeight);
    // The caller's direction need not be a unit vector. The clamp holds x within the factor, so
    // for factors from -1 to 1 the root below has no negative argument.
    float const x = m_Tuning.xJumpFactor * std::clamp(direction.x, -1.0f, 1.0f);
    m_Jump.reboundDirection = b2Vec2(x, std::sqrt(1.0f - x * x));
    m_Jump.reboundPending = true;
    m_Jump.reboundCentre = centre;
}

} // namespace App
