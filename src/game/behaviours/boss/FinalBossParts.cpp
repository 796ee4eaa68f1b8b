/*
 * Creates the boss's head, sleeves and hands as actors of their own, keeps only weak links to
 * them, and places them relative to the owner actor. Setup has to come first: until then the links
 * are empty and the placing and visibility calls move nothing. An arm's burst clock drives the
 * attack: half a second before a burst it asks the head for a taunt, then passes each shot to the
 * boss. Place turns the arm's public time and recoil fields into positions, and the same fields go
 * into the snapshot.
 */
#include "game/behaviours/boss/FinalBossParts.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/boss/FinalBossBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/objects/Actor.h"

#include "util/FourCC.h"
#include "util/MathUtil.h"
#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <boost/format.hpp>

#include <cmath>
#include <random>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

// A laugh needs strictly more than this many seconds since the last one. The timer also starts at
// 1.5, so the first laugh is ready after the first update with a positive step.
constexpr float LaughPause = 1.5f;
constexpr float HurtSeconds = 1.0f;
constexpr std::uint32_t StopAtEnd = 1;
const b2Vec2 HeadOffset(-5.0f, 26.0f);

// The arm's own save keys, beside the shared ones.
constexpr ZUtil::FourCC BurstSizeKey("clsz");
constexpr ZUtil::FourCC BurstPeriodKey("sDly");
constexpr ZUtil::FourCC ShotIntervalKey("scDy");
constexpr ZUtil::FourCC BurstClockKey("shtT");
constexpr ZUtil::FourCC ShotsLeftKey("shtL");
constexpr ZUtil::FourCC ShotTimerKey("cluT");
constexpr ZUtil::FourCC RecoilTimeKey("lstS");
constexpr ZUtil::FourCC RecoilDirectionKey("shDr");

int DrawInt(LevelTask* level, std::pair<int, int> const& range)
{
    // Both ends are included: the pair 0 and 2 gives 0, 1 or 2. The first number must not be above
    // the second.
    std::uniform_int_distribution<int> draw(range.first, range.second);
    return draw(*level->GetRandomEngine());
}

} // namespace

// --- Head ---

FinalBossHead::FinalBossHead(LevelTask* level, FinalBossBehaviour* boss) : m_Level(level), m_Boss(boss) {}

void FinalBossHead::Setup()
{
    std::shared_ptr<Actor> owner = m_Boss->GetOwnerActor();
    if (!owner) {
        return;
    }
    std::uint64_t const headClass = m_Boss->GetProperties().GetUInt64("headClass", 0);
    auto head = std::dynamic_pointer_cast<Actor>(m_Level->CreateObject(headClass, owner->GetLayer()));
    if (!head) {
        LogMissing(*m_Boss, *owner, "\"headClass\" names no actor template; the boss has no head");
        return;
    }
    head->Start();
    head->SetZIndex(owner->GetZIndex() + 1);
    // Taken before any taunt or wince is set, because this is the animation Update goes back to
    // and the one PlayTrolling requires before it starts a taunt.
    m_DefaultAnimation = head->GetCurrentAnimation();
    for (int i = 1; i <= 3; ++i) {
        std::string const name = (boost::format("trolling%1%") % i).str();
        // Names count from 1 and slots from 0, so "trolling1" goes to slot 0. A missing animation
        // leaves its slot empty, and PlayTrolling then skips it.
        if (std::shared_ptr<AnimationInstance> taunt = NeededAnimation(*m_Boss, *head, name)) {
            taunt->SetEndMode(StopAtEnd);
            m_Trolling[static_cast<std::size_t>(i - 1)] = taunt;
        }
    }
    m_HurtAnimation = NeededAnimation(*m_Boss, *head, "hurt");
    m_Head = head;
}

// A taunt starts only from the default animation, so it cannot cut off a wince or another taunt,
// and an index of 3 or more shows nothing. The laugh runs on its own timer and may sound even when
// no taunt starts.
void FinalBossHead::PlayTrolling(int index)
{
    if (index < 0) {
        index = DrawInt(m_Level, m_TrollingRange);
    }
    std::shared_ptr<Actor> head = m_Head.lock();
    if (head && head->GetCurrentAnimation() == m_DefaultAnimation && index >= 0 &&
        index < static_cast<int>(m_Trolling.size())) {
        if (std::shared_ptr<AnimationInstance> const& taunt = m_Trolling[static_cast<std::size_t>(index)]) {
            taunt->Restart();
            head->SetCurrentAnimation(taunt);
        }
    }
    if (m_LaughTimer > LaughPause) {
        m_LaughTimer = 0.0f;
        // The drawn number indexes m_LaughSounds directly, so the range must match its size: 0 to
        // 1 for two names.
        int const laugh = DrawInt(m_Level, m_LaughRange);
        if (std::shared_ptr<Actor> owner = m_Boss->GetOwnerActor()) {
            owner->PlaySound(m_LaughSounds[static_cast<std::size_t>(laugh)], 1.0f, 1.0f);
        }
    }
}

// Takes over from whatever the head is playing, and a second hit restarts the full second. The
// sound comes from the body, so it plays even without a head.
void FinalBossHead::PlayHurt()
{
    std::shared_ptr<Actor> head = m_Head.lock();
    if (head && m_HurtAnimation) {
        m_HurtTimer = 0.0f;
        m_HurtAnimation->Restart();
        head->SetCurrentAnimation(m_HurtAnimation);
    }
    if (std::shared_ptr<Actor> owner = m_Boss->GetOwnerActor()) {
        owner->PlaySound("drevikHurt", 1.0f, 1.0f);
    }
}

void FinalBossHead::SetVisible(bool visible)
{
    if (std::shared_ptr<Actor> head = m_Head.lock()) {
        head->SetVisible(visible);
    }
}

void FinalBossHead::Update(ZUtil::TimeStep const& ts)
{
    float const dt = ts.GetDelta();
    m_Time += dt;
    m_HurtTimer += dt;
    m_LaughTimer += dt;
    if (std::shared_ptr<Actor> head = m_Head.lock()) {
        std::shared_ptr<AnimationInstance> const& current = head->GetCurrentAnimation();
        if (current && current == m_HurtAnimation) {
            // A wince ends by this clock, however long its animation is, whereas a taunt below
            // ends when its animation does.
            if (m_HurtTimer >= HurtSeconds) {
                head->SetCurrentAnimation(m_DefaultAnimation);
            }
        } else if (current && current != m_DefaultAnimation && current->IsAtEnd()) {
            head->SetCurrentAnimation(m_DefaultAnimation);
        }
    }
    PlaceHead();
}

// With the body at (100, 50) the head goes to (95, 76).
void FinalBossHead::PlaceHead()
{
    std::shared_ptr<Actor> head = m_Head.lock();
    std::shared_ptr<Actor> owner = m_Boss->GetOwnerActor();
    if (head && owner) {
        head->SetPosition(owner->GetPosition() + HeadOffset);
    }
}

// --- Arm ---

FinalBossArm::FinalBossArm(LevelTask* level, FinalBossBehaviour* boss, bool isLeft)
    : m_Level(level),
      m_Boss(boss),
      m_IsLeft(isLeft),
      m_SleeveAnchor(isLeft ? b2Vec2(29.0f, -18.0f) : b2Vec2(-21.0f, -12.0f)),
      m_HandOffset(isLeft ? b2Vec2(-5.0f, -14.0f) : b2Vec2(-55.0f, -8.0f)),
      m_PhaseOffset(isLeft ? 0.25f : -0.25f)
{
}

std::shared_ptr<Actor> FinalBossArm::MakePart(char const* suffix, int zOffset) const
{
    std::shared_ptr<Actor> owner = m_Boss->GetOwnerActor();
    if (!owner) {
        return nullptr;
    }
    // The side and the suffix form the property name, for example "leftSleeveClass" or
    // "rightHandClass".
    std::string const key = std::string(m_IsLeft ? "left" : "right") + suffix;
    std::uint64_t const templateId = m_Boss->GetProperties().GetUInt64(key, 0);
    auto part = std::dynamic_pointer_cast<Actor>(m_Level->CreateObject(templateId, owner->GetLayer()));
    if (part) {
        part->SetZIndex(owner->GetZIndex() + zOffset);
    }
    return part;
}

void FinalBossArm::Setup()
{
    // The left arm is drawn in front of the body, the right one behind it.
    m_Sleeve = MakePart("SleeveClass", m_IsLeft ? 2 : -4);
    // On both sides the hand lies two steps in front of its sleeve: with the body at 10, the left
    // pair gets 12 and 14, the right pair 6 and 8.
    m_Hand = MakePart("HandClass", m_IsLeft ? 4 : -2);
    m_PhaseOffset = m_IsLeft ? 0.25f : -0.25f;
    state = Idle;
    time = 0.0f;
    burstSize = 0;
    burstPeriod = 0.0f;
    shotInterval = 0.0f;
    burstClock = 0.0f;
    shotsLeft = 0;
    shotTimer = 0.0f;
    recoilTime = 0.0f;
}

void FinalBossArm::SetVisible(bool visible)
{
    if (std::shared_ptr<Actor> sleeve = m_Sleeve.lock()) {
        sleeve->SetVisible(visible);
    }
    if (std::shared_ptr<Actor> hand = m_Hand.lock()) {
        hand->SetVisible(visible);
    }
}

// The clock is a head start: a period of 4 with a clock of 1 gives the first burst just over 3
// seconds later. Shots left from an earlier burst are dropped.
void FinalBossArm::StartShooting(float period, float clock)
{
    state = Shooting;
    burstSize = 1;
    burstPeriod = period;
    // With one shot per burst there is nothing to space out, so zero does no harm.
    shotInterval = 0.0f;
    burstClock = clock;
    shotsLeft = 0;
    shotTimer = 0.0f;
}

void FinalBossArm::UpdateShooting(ZUtil::TimeStep const& ts)
{
    if (state != Shooting) {
        return;
    }
    float const previous = burstClock;
    float const dt = ts.GetDelta();
    burstClock += dt;
    shotTimer -= dt;
    recoilTime += dt;
    // A period that is not above 0 (only a damaged snapshot can hold one)
    // has no bursts to wrap: the arm holds its fire.
    if (!(burstPeriod > 0.0f)) {
        return;
    }
    // Comparing the clock before and after the step makes the taunt fire only in the update that
    // crosses the mark. With a period of 3, a step from 2.48 to 2.51 triggers it; a clock started
    // at 2.5 or later skips it for the first burst.
    if (previous < burstPeriod - 0.5f && burstPeriod - 0.5f <= burstClock) {
        m_Boss->GetHead().PlayTrolling(-1);
    }
    if (burstClock > burstPeriod) {
        shotsLeft = burstSize;
        // Keeps the overshoot so that bursts do not drift: 3.02 with a period of 3 becomes 0.02. A
        // step longer than several periods still loads just one burst.
        burstClock = ZUtil::PositiveModulo(burstClock, burstPeriod);
        shotTimer = 0.0f;
    }
    if (shotsLeft >= 1 && shotTimer <= 0.0f) {
        shotsLeft -= 1;
        // Adding the interval instead of assigning it carries a late shot's delay over to the
        // next. At most one shot leaves per update, and it is spent even if the hand is gone.
        shotTimer += shotInterval;
        if (std::shared_ptr<Actor> hand = m_Hand.lock()) {
            m_Boss->FireAtPlayer(*this, hand, hand->GetPosition());
        }
    }
}

void FinalBossArm::Place()
{
    std::shared_ptr<Actor> owner = m_Boss->GetOwnerActor();
    if (!owner) {
        return;
    }
    b2Vec2 const base = owner->GetPosition();
    // One unit of time is a full turn of w, so the idle bob takes 2 seconds vertically and 10
    // sideways, and trembling takes 1 and 2. At equal times the two arms' w differ by half a turn,
    // which makes trembling hands rise and fall in opposition.
    float const w = (time + m_PhaseOffset) * 2.0f * ZUtil::Pi;
    b2Vec2 hand = base + m_HandOffset;
    if (state == Idle || state == Shooting) {
        hand.x += std::sin(w / 10.0f);
        hand.y += 3.0f * std::sin(w / 2.0f);
        // The kick goes against recoilDirection, 10 units for a unit vector, and fades over half a
        // second. At recoilTime 0.25, s is 0.5 and the factor is 1 - 0.707, leaving about 2.9
        // units; at exactly 0 the full kick stands.
        b2Vec2 recoil = -10.0f * recoilDirection;
        float const s = 2.0f * recoilTime;
        if (s >= 1.0f) {
            recoil.SetZero();
        } else if (s > 0.0f) {
            recoil *= 1.0f - std::sin(s * ZUtil::Pi / 2.0f);
        }
        hand += recoil;
    } else if (state == Trembling) {
        hand.x += 3.0f * std::sin(w / 2.0f);
        hand.y += 5.0f * std::sin(w);
    }
    if (std::shared_ptr<Actor> sleeve = m_Sleeve.lock()) {
        // The sleeve sits midway between its anchor and the hand, so it moves half as far as the
        // hand. For the left arm at rest with the body at the origin, (29, -18) and (-5, -14) give
        // (12, -16).
        sleeve->SetPosition(0.5f * (base + m_SleeveAnchor + hand));
    }
    if (std::shared_ptr<Actor> handActor = m_Hand.lock()) {
        handActor->SetPosition(hand);
    }
}

// The offsets and the phase are left out because they follow from the arm's side, and positions
// because Place works them out again.
void FinalBossArm::SaveState(SaveStateScope& scope) const
{
    scope.Set(Keys::st8, state);
    scope.Set(Keys::time, time);
    scope.Set(BurstSizeKey, burstSize);
    scope.Set(BurstPeriodKey, burstPeriod);
    scope.Set(ShotIntervalKey, shotInterval);
    scope.Set(BurstClockKey, burstClock);
    scope.Set(ShotsLeftKey, shotsLeft);
    scope.Set(ShotTimerKey, shotTimer);
    scope.Set(RecoilTimeKey, recoilTime);
    scope.Set(RecoilDirectionKey, recoilDirection);
}

void FinalBossArm::RestoreState(SaveStateScope& scope)
{
    // A value outside the three states leaves the arm holding fire, with its hand at the plain
    // offset.
    state = scope.Get<int>(Keys::st8);
    time = scope.Get<float>(Keys::time);
    burstSize = scope.Get<int>(BurstSizeKey);
    burstPeriod = scope.Get<float>(BurstPeriodKey);
    shotInterval = scope.Get<float>(ShotIntervalKey);
    burstClock = scope.Get<float>(BurstClockKey);
    shotsLeft = scope.Get<int>(ShotsLeftKey);
    shotTimer = scope.Get<float>(ShotTimerKey);
    recoilTime = scope.Get<float>(RecoilTimeKey);
    recoilDirection = scope.Get<b2Vec2>(RecoilDirectionKey);
}

} // namespace App
