/*
 * Runs a turret: OnStart reads the properties, gathers the bullet pool and draws the first
 * interval, then Update aims, turns the barrel, advances the shot timer and fires once the timer
 * passes the interval. Two angles carry the aiming: m_TargetDirection is where the barrel should
 * point, m_Direction is where it points now and follows at the turn speed. Bullets are held by
 * weak links, so destroyed ones are passed over. The saved state is the timer, the interval and
 * both angles; everything else comes from OnStart.
 */
#include "game/behaviours/enemies/BulletSource.h"

#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/common/BehaviourChecks.h"
#include "game/ui/ObjectLookups.h"
#include "game/behaviours/common/BehaviourLinks.h"
#include "game/behaviours/enemies/BulletPool.h"
#include "game/behaviours/enemies/IBullet.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/physics/PhysicsObject.h"

#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/StringConversion.h"
#include "util/TimeStep.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

// The turn speed is in degrees per second, while RotateTowards is given radians.
constexpr float DegreesToRadians = 0.017453292f;
constexpr std::uint32_t StopAtEnd = 1;
// An interval of 0 or less would fire on every update and cannot wrap the timer.
constexpr float ShortestInterval = 1.0f / 60.0f;

// The float's bits as an integer that orders like the float itself.
std::int64_t OrderedBits(float value)
{
    std::int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Bits of negative floats rise as the value falls, so they are mirrored below zero; -0.0 maps
    // to 0, the same as +0.0. The 64-bit result keeps the later difference from overflowing.
    if (bits < 0) {
        return static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min()) - bits;
    }
    return bits;
}

// Within 100 units in the last place: the barrel has reached its target.
bool NearlyEqual(float a, float b) { return std::llabs(OrderedBits(a) - OrderedBits(b)) < 101; }

} // namespace

// The level is dereferenced here and must not be null. The random engine is a plain pointer taken
// from the level, not owned.
BulletSource::BulletSource(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level), m_RandomEngine(level->GetRandomEngine())
{
}

BulletSource::~BulletSource() = default;

bool BulletSource::ParseAngleList(std::string const& text, std::vector<float>& out)
{
    std::vector<std::string> tokens;
    // Neighbouring separators are not merged: "0,90" gives two numbers, but "0, 90" has an empty
    // token between the comma and the space, which rejects the whole list.
    boost::split(tokens, text, boost::is_any_of(",; "));
    std::vector<float> angles;
    for (std::string const& token : tokens) {
        float angle = 0.0f;
        if (!ZUtil::FromString(token, angle) || !std::isfinite(angle)) {
            return false;
        }
        angles.push_back(angle);
    }
    out.insert(out.end(), angles.begin(), angles.end());
    return true;
}

// A missing or empty list is an empty list; one that does not parse is
// reported and taken as empty, so the turret still starts.
std::vector<float> BulletSource::ReadAngleList(char const* key) const
{
    std::vector<float> angles;
    std::string const text = GetProperties().GetString(key, std::string());
    // The empty text is ruled out first because the parser would see one empty token and report a
    // fault in an optional property.
    if (!text.empty() && !ParseAngleList(text, angles)) {
        if (std::shared_ptr<Actor> owner = GetOwner()) {
            LogDataFix(*this, owner.get(), key, "\"" + text + "\" is not a list of numbers, using none");
        }
    }
    return angles;
}

void BulletSource::OnStart()
{
    // Without an owner nothing is read and the fields keep their defaults.
    std::shared_ptr<Actor> owner = GetOwner();
    if (!owner) {
        return;
    }
    Properties const& properties = GetProperties();
    // Angles, directions and times turn the owner and reach its body: finite only.
    auto const finite = [&](char const* key, float fallback) {
        return CheckFinite(*this, owner.get(), key, properties.GetFloat(key, fallback), fallback);
    };
    m_TurnSpeed = finite("turnSpeed", 90.0f);
    std::uint64_t const bulletClass = properties.GetUInt64("bulletClass", 0);
    int const poolSize = CapSpawnCount(*this, owner.get(), "bulletPoolSize", properties.GetInt("bulletPoolSize", 10));
    m_TimeMin = finite("timeMin", 3.0f);
    m_TimeMax = finite("timeMax", 5.0f);
    // m_TimeMax needs no such check, since DrawShotInterval falls back to m_TimeMin when the
    // maximum is not above it.
    if (!(m_TimeMin >= ShortestInterval)) {
        LogDataFix(*this, owner.get(), "timeMin", "the shot interval must be above 0, using 1/60 s");
        m_TimeMin = ShortestInterval;
    }
    m_TargetingMode = properties.GetString("targetingMode", std::string());
    m_Target = FindObjectByDataIdFromProperty<Object>(*m_Level, *this, "targetClass");
    m_FaceTarget = properties.GetInt("faceTarget", 0) != 0;
    m_StaticDirection = b2Vec2(finite("targetX", 0.0f), finite("targetY", 0.0f));
    m_TimeOffset = finite("timeOffset", 0.0f);
    m_ValidAngles = ReadAngleList("targetValidAngles");
    m_ExtraShots = ReadAngleList("extraShots");

    m_PhysicsObject = FirstBehaviourOf<PhysicsObject>(*owner);
    m_KillableEnemy = FirstBehaviourOf<KillableEnemyBehaviour>(*owner);

    m_IdleShootAnimation = owner->GetAnimationInstance("idleShoot", "idleShoot");
    m_PreShootAnimation = owner->GetAnimationInstance("preShoot", "preShoot");
    m_PostShootAnimation = owner->GetAnimationInstance("postShoot", "postShoot");
    if (m_PreShootAnimation) {
        // Update sets this animation's time by hand from the shot timer, so it must not advance on
        // its own.
        m_PreShootAnimation->SetSpeed(0.0f);
        m_PreShootAnimation->SetEndMode(StopAtEnd);
    }
    if (m_PostShootAnimation) {
        m_PostShootAnimation->SetEndMode(StopAtEnd);
    }
    // A missing "bulletClass" reads as 0 and skips the pool; the message below covers that case
    // and a template that gave no bullets.
    if (bulletClass != 0) {
        FillPool(owner, bulletClass, poolSize);
    }
    if (m_Bullets.empty()) {
        LogMissing(*this, *owner, "\"bulletClass\" names no bullet template; it shoots nothing");
    }
    if (m_TargetingMode == "target" && m_Target.expired()) {
        LogMissing(*this, *owner, "\"targetClass\" names no object of the level; it aims at nothing");
    }
    // The offset is a head start: with an offset of 1 and an interval of 3, the first shot is due
    // after about 2 seconds.
    m_ShotTimer = m_TimeOffset;
    m_NextShotTime = DrawShotInterval();
    m_TargetDirection.SetRadians(0.0f);
    UpdateTargetDirection();
    // The barrel starts already aimed instead of turning from angle 0.
    m_Direction = m_TargetDirection;
}

// Bullets of the template made earlier (by other turrets too) are shared;
// the pool is made up to its size from the template.
void BulletSource::FillPool(std::shared_ptr<Actor> const& owner, std::uint64_t bulletClass, int poolSize)
{
    m_Bullets = FillBulletPool(*m_Level, owner->GetLayer(), bulletClass, poolSize);
}

float BulletSource::DrawShotInterval()
{
    // The distribution requires its minimum not to exceed its maximum; equal or reversed limits
    // give m_TimeMin without using up a random draw.
    if (!(m_TimeMin < m_TimeMax)) {
        return m_TimeMin;
    }
    std::uniform_real_distribution<float> draw(m_TimeMin, m_TimeMax);
    return draw(*m_RandomEngine);
}

// A mode with nothing to aim at, or an unknown mode, leaves the previous angle in place; that
// angle is still snapped to the allowed ones below.
void BulletSource::UpdateTargetDirection()
{
    if (m_TargetingMode == "target") {
        std::shared_ptr<Object> target = m_Target.lock();
        std::shared_ptr<Actor> owner = GetOwner();
        if (target && owner) {
            m_TargetDirection.SetFromVector(target->GetPosition() - owner->GetPosition());
        }
    } else if (m_TargetingMode == "static") {
        // A zero vector has no direction, so it does not touch the angle.
        if (m_StaticDirection.x != 0.0f || m_StaticDirection.y != 0.0f) {
            m_TargetDirection.SetFromVector(m_StaticDirection);
        }
    } else if (m_TargetingMode == "velocity") {
        if (std::shared_ptr<PhysicsObject> physics = m_PhysicsObject.lock(); physics && physics->GetBody()) {
            m_TargetDirection.SetFromVector(physics->GetBody()->GetLinearVelocity());
        }
    }
    if (m_ValidAngles.empty()) {
        return;
    }
    float const degrees = m_TargetDirection.GetDegrees();
    float best = m_ValidAngles.front();
    float bestDistance = std::numeric_limits<float>::infinity();
    for (float const valid : m_ValidAngles) {
        // The remainder measures the short way round the circle: 350 against 10 differs by 340,
        // which becomes -20 and so a distance of 20. On a tie the earlier angle in the list wins.
        float const distance = std::fabs(std::remainder(degrees - valid, 360.0f));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = valid;
        }
    }
    m_TargetDirection.SetDegrees(best);
}

void BulletSource::Update(ZUtil::TimeStep const& ts)
{
    std::shared_ptr<Actor> owner = GetOwner();
    if (!owner || (owner->GetLayer() && owner->GetLayer()->IsPaused())) {
        return;
    }
    // A paused layer merely freezes the timer, but a paused owner sets it back to the offset, so
    // the wait starts over after the pause. The interval is kept, not redrawn.
    if (owner->IsPaused()) {
        m_ShotTimer = m_TimeOffset;
        return;
    }
    if (std::shared_ptr<KillableEnemyBehaviour> enemy = m_KillableEnemy.lock(); enemy && enemy->IsKilled()) {
        return;
    }
    if (m_IdleShootAnimation && m_PostShootAnimation && owner->GetCurrentAnimation() == m_PostShootAnimation &&
        m_PostShootAnimation->IsAtEnd()) {
        owner->SetCurrentAnimation(m_IdleShootAnimation);
    }
    // Lines the animation's end up with the moment the shot is due: for an interval of 3 and an
    // animation of 0.5, it begins at timer 2.5 and stands at 0.3 when the timer is 2.8.
    if (m_PreShootAnimation && m_ShotTimer >= m_NextShotTime - m_PreShootAnimation->GetEndTime()) {
        m_PreShootAnimation->SetTime(m_ShotTimer - m_NextShotTime + m_PreShootAnimation->GetEndTime());
        owner->SetCurrentAnimation(m_PreShootAnimation);
    }
    UpdateTargetDirection();
    float const delta = ts.GetDelta();
    // At 90 degrees per second and a delta of 1/60, the barrel turns at most 1.5 degrees in this
    // update.
    m_Direction.RotateTowards(m_TargetDirection, delta * m_TurnSpeed * DegreesToRadians);
    if (m_FaceTarget) {
        owner->SetAngle(m_Direction.GetRadians());
    }
    m_ShotTimer += delta;
    // With allowed angles the shot waits for the barrel to arrive, while the timer keeps growing;
    // without them it fires even in mid-turn.
    bool const onTarget =
        m_ValidAngles.empty() || NearlyEqual(m_Direction.GetRadians(), m_TargetDirection.GetRadians());
    if (!(m_ShotTimer > m_NextShotTime) || !onTarget) {
        return;
    }
    Shoot(owner);
    if (m_PostShootAnimation) {
        m_PostShootAnimation->Restart();
        owner->SetCurrentAnimation(m_PostShootAnimation);
    } else if (m_IdleShootAnimation) {
        owner->SetCurrentAnimation(m_IdleShootAnimation);
    }
    // The interval is above 0 by the start's check (a restored one was saved from it).
    if (m_NextShotTime > 0.0f) {
        // Keeps the overshoot: a timer of 3.02 with an interval of 3 restarts at 0.02. Taking the
        // remainder also drops whole intervals missed while off target, so they do not cause a
        // burst. It must use the old interval, before the next is drawn.
        m_ShotTimer = std::fmod(m_ShotTimer, m_NextShotTime);
    }
    m_NextShotTime = DrawShotInterval();
}

void BulletSource::Shoot(std::shared_ptr<Actor> const& owner)
{
    b2Vec2 const position = owner->GetPosition();
    // With no free bullet the shot is skipped, not queued; the caller still restarts the timer.
    if (std::shared_ptr<IBullet> bullet = FindFreeBullet()) {
        bullet->Fire(owner, position, m_Direction.ToVector());
    }
    for (float const offset : m_ExtraShots) {
        ZUtil::Angle angle;
        // Extra shots are relative to the barrel: at 90 degrees, offsets of -15 and 15 fire at 75
        // and 105. The pool is searched again for each, which counts on a fired bullet reporting
        // itself active.
        angle.SetDegrees(m_Direction.GetDegrees() + offset);
        if (std::shared_ptr<IBullet> bullet = FindFreeBullet()) {
            bullet->Fire(owner, position, angle.ToVector());
        }
    }
    // Clears the old aim, so a turret whose target is gone turns back towards 0, or the allowed
    // angle nearest to it. m_Direction is left alone, so the barrel moves there at its normal
    // speed.
    m_TargetDirection.SetRadians(0.0f);
    UpdateTargetDirection();
}

std::shared_ptr<IBullet> BulletSource::FindFreeBullet() const
{
    for (auto const& link : m_Bullets) {
        // A destroyed bullet gives an empty lock and is skipped; its slot stays in the list.
        if (auto bullet = link.lock(); bullet && !bullet->IsActive()) {
            return bullet;
        }
    }
    return nullptr;
}

void BulletSource::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::time, m_ShotTimer);
    scope.Set(Keys::edTm, m_NextShotTime);
    scope.Set(Keys::dirn, m_Direction.GetRadians());
    // Saved as well because a mode with nothing to aim at would not recompute it.
    scope.Set(Keys::tDir, m_TargetDirection.GetRadians());
}

void BulletSource::RestoreState(SaveStateScope& scope)
{
    m_ShotTimer = scope.Get<float>(Keys::time);
    // The stored interval is taken as it is, not redrawn, so the pending shot keeps its timing.
    m_NextShotTime = scope.Get<float>(Keys::edTm);
    m_Direction.SetRadians(scope.Get<float>(Keys::dirn));
    m_TargetDirection.SetRadians(scope.Get<float>(Keys::tDir));
}

} // namespace App
