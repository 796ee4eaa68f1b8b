/*
 * Runs a boss fight spread over several areas, one hit to each, until the last hit starts the
 * death. OnPreStep drives it: it advances the clocks, lets StepState move between waiting,
 * approach, travel, fight, dying and defeated, then places body, head and arms. A touch from above
 * only zeroes the hit timer; StepState finds that zero in a later sub-step and calls TakeHit,
 * outside the contact callback. LateUpdate steers the camera where a fight does not hold it still.
 * SaveState and RestoreState mirror each other, and ApplyRestoredState then brings markers, music
 * and input into line.
 */
#include "game/behaviours/boss/FinalBossBehaviour.h"

#include "game/behaviours/camera/FollowObjectBehaviour.h"
#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/BehaviourLinks.h"
#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/enemies/BulletPool.h"
#include "game/behaviours/enemies/IBullet.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelProgress.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/Camera.h"
#include "game/objects/BehaviourLookup.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"
#include "game/ui/HUDController.h"

#include "util/Angle.h"
#include "util/MathUtil.h"
#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/StringConversion.h"
#include "util/TimeStep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <type_traits>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

// In a fight, waves run while the hit timer is at or above this value. A hit sets the timer to 0
// and BeginAreaFight sets it back here.
constexpr float HitReady = 2.0f;
// Caps the sideways movement only; the height eases without a cap.
constexpr float MaxHoverSpeed = 220.0f;
// How fast the hover centre follows its target, and the wave's shape its own.
constexpr float PositionTime = 0.1f;
constexpr float ParameterTime = 1.0f;
constexpr float ArenaHalfWidth = 224.0f;
constexpr float ArenaHalfHeight = 160.0f;
// How far inside the arena's right edge the boss may hover.
constexpr float ArenaEdgeMargin = 32.0f;
constexpr float ApproachPeriodX = 7.0f;
constexpr float ApproachPeriodY = 12.0f;
constexpr float ApproachAmplitudeX = 10.0f;
// The minus sign makes the vertical wave start downwards, as the clock starts at 0 and the sine
// rises first.
constexpr float ApproachAmplitudeY = -80.0f;
constexpr float FightPeriodX = 7.0f;
constexpr float FightPeriodY = 12.0f;
constexpr float FightAmplitudeX = 10.0f;
constexpr float FightAmplitudeY = -10.0f;
// A wave's clock: markers at the prespawn time, spawns at the spawn time.
constexpr float PrespawnTime = 0.2f;
constexpr float SpawnTime = 2.7f;
constexpr float WavePeriod = 4.0f;
// How far the player walks before the boss sets off.
constexpr float PlayerStartDistance = 10.0f;
// The hands' bursts while the boss approaches; the right hand fires first.
constexpr float ApproachBurstPeriod = 5.0f;
constexpr float LeftApproachBurstClock = 4.3f;
constexpr float RightApproachBurstClock = 4.8f;
// A hit knocks the hero back to the left; the last one less far.
constexpr float KnockBackX = -0.75f;
constexpr float LastKnockBackX = -0.45f;
constexpr float KnockBackY = 0.35f;
constexpr float KnockBackHeight = 350.0f;
// A landing on top is a hit; any other touch bounces the hero off.
constexpr float TopHitNormalY = 0.1f;
constexpr float SideBounceHeight = 130.0f;
// The hands aim a little below the hero's centre, into their sector only.
constexpr float AimDrop = -24.0f;
constexpr float SectorLowDegrees = -90.0f;
constexpr float SectorHighDegrees = 140.0f;
constexpr int DefaultBulletPoolSize = 10;
constexpr int DeathEffectDrawOffset = 5;
constexpr int MarkerDrawOffset = -1;
// The birds sway sideways, the spiders up and down, the bats circle.
constexpr float BirdPathReach = 40.0f;
constexpr float SpiderPathReach = 50.0f;
constexpr float PathSpeed = 50.0f;
constexpr float BatOrbitRadius = 40.0f;
constexpr float BatOrbitPeriod = 4.0f;
constexpr float BatOrbitStartAngle = 270.0f;
constexpr float DeathSoundPeriod = 0.4f;
constexpr float DeathSoundEnd = 2.4f;
constexpr float DeathLength = 3.0f;
// How long he winces where a hit caught him before vanishing, when he hides
// between areas.
constexpr float TravelHideTime = 0.5f;
// The longest warning before he rises: he does not hang in his pit for good.
constexpr float MaxRiseCueTime = 10.0f;
// Sent at the start and at the end of each area; the extra bits from the level data are added to
// it.
constexpr unsigned int AreaBit = 4;
// Equals the largest count in Kinds. Look at both when a count is raised.
constexpr std::size_t MarkerCount = 3;

// Turns a four-character tag into the integer key of a snapshot value. SaveState and RestoreState
// must spell a field's tag alike, and tags within one scope must differ.
constexpr std::uint32_t Plain(char const* chars) { return ZUtil::FourCC(chars).GetValue(); }

// What the spawnable lists are made from, in the order the boss walks them.
struct Kind {
    // The property that holds the template id for this kind.
    char const* key;
    int count;
};
// The position in this table is the list index: the enemy kinds come first, in the order of
// Beetles, Jumpers and the other constants that SpawnOffset switches on, and the spike blocks
// stand last at SpikeBlockListIndex. Moving a row means moving its constant.
constexpr std::array<Kind, 9> Kinds{{{"beetleClass", 3},
                                     {"jumperClass", 3},
                                     {"greenJumperClass", 1},
                                     {"turtleClass", 2},
                                     {"fishClass", 2},
                                     {"batClass", 2},
                                     {"birdClass", 3},
                                     {"spiderClass", 3},
                                     {"spikeBlockClass", 3}}};

// Entry i of n spread evenly over the open interval (-1, 1).
float Spread(std::size_t i, std::size_t n)
{
    // The 1 added above and below keeps both ends out and centres the row: three entries give
    // -0.5, 0 and 0.5, and a single one gives 0.
    return 2.0f * static_cast<float>(i + 1) / static_cast<float>(n + 1) - 1.0f;
}

// The offset a slot is bound to, with t from Spread. Three beetles get x values of -112, 0 and
// 112, all at a height of -64.
b2Vec2 SpawnOffset(int list, float t)
{
    switch (list) {
    case FinalBossBehaviour::Beetles:
        return b2Vec2(224.0f * t, -64.0f);
    case FinalBossBehaviour::Jumpers:
    case FinalBossBehaviour::GreenJumpers:
        return b2Vec2(224.0f * t, -32.0f);
    case FinalBossBehaviour::Turtles:
        return b2Vec2(392.0f * t, -64.0f);
    case FinalBossBehaviour::Fish:
        // The fish lie on a falling diagonal: two of them have t at -1/3 and 1/3, giving about
        // (-75, 53) and (75, -53).
        return b2Vec2(224.0f * t, -160.0f * t);
    case FinalBossBehaviour::Bats:
        // The constant shifts the pair down and to the left: two bats come to about (-67, -83) and
        // (7, 23).
        return b2Vec2(112.0f * t - 30.0f, 160.0f * t - 30.0f);
    case FinalBossBehaviour::Birds:
        return b2Vec2(112.0f * t - 16.0f, 120.0f * t);
    case FinalBossBehaviour::Spiders:
        return b2Vec2(168.0f * t - 20.0f, -120.0f * t);
    // The spike blocks, the one list not named above.
    default:
        return b2Vec2(224.0f * t, 104.0f);
    }
}

// Splits at every ',', ';' and blank: each separator ends an item, so two in
// a row give an empty item. False when an item does not convert.
template <typename T>
bool ParseList(std::string const& text, std::vector<T>& out)
{
    // On failure the list keeps the items read so far, so a caller must go by the return value and
    // not by the size.
    out.clear();
    std::string item;
    auto take = [&]() {
        T value{};
        if (!ZUtil::FromString<T>(item, value)) {
            return false;
        }
        // Not finite counts as not converted. A NaN area offset would make the comparison in
        // FightReached false for good, and the fight would never begin.
        if constexpr (std::is_same_v<T, float>) {
            if (!std::isfinite(value)) {
                return false;
            }
        }
        out.push_back(value);
        item.clear();
        return true;
    };
    for (char const c : text) {
        if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!take()) {
                return false;
            }
        } else {
            item.push_back(c);
        }
    }
    // The last item has no separator behind it. Success therefore means at least one item, and an
    // empty text is judged as one empty item.
    return take();
}

// Moves value by the share k of its gap to toward: 0 leaves it, 1 lands on it. Called with k as
// step over time constant, it closes in quickly at first and then ever more slowly.
b2Vec2 Ease(b2Vec2 const& toward, b2Vec2 const& value, float k) { return k * toward + (1.0f - k) * value; }

std::shared_ptr<FollowObjectBehaviour> CameraFollow(Camera const& camera)
{
    return FirstBehaviourOf<FollowObjectBehaviour>(camera);
}

} // namespace

FinalBossBehaviour::FinalBossBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                       LevelTask* level)
    : Behaviour<Actor>(id, data),
      m_Level(level),
      m_Head(level, this),
      m_LeftArm(level, this, true),
      m_RightArm(level, this, false),
      m_SpikeBlocks(level, this, Kinds[SpikeBlockListIndex].count)
{
    // The order made here, enemies by kind and then the spike blocks, is what a snapshot's slot
    // indices refer to. A changed order or count gives those indices another meaning.
    for (int list = 0; list < EnemyKindCount; ++list) {
        for (int i = 0; i < Kinds[static_cast<std::size_t>(list)].count; ++i) {
            m_Enemies[static_cast<std::size_t>(list)].push_back(std::make_unique<FinalBossBehaviourEnemy>(level, this));
            // The plain pointer stays good while the list grows, because it points to the slot
            // itself and not to the owning pointer that may move.
            m_AllSlots.push_back(m_Enemies[static_cast<std::size_t>(list)].back().get());
        }
    }
    for (auto const& block : m_SpikeBlocks.GetBlocks()) {
        m_AllSlots.push_back(block.get());
    }
}

FinalBossBehaviour::~FinalBossBehaviour() = default;

// --- Start ---

void FinalBossBehaviour::OnStart()
{
    std::shared_ptr<Actor> owner = GetOwner();
    if (!owner) {
        return;
    }
    std::shared_ptr<BasePhysicsBehaviour> physics = FirstBehaviourOf<BasePhysicsBehaviour>(*owner);
    std::shared_ptr<RuxPlayerBehaviour> player = m_Level->FindBehaviour<RuxPlayerBehaviour>();
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    if (!physics || !player || !camera) {
        LogMissing(*this, *owner, !physics ? "no physics behaviour; it stays inert"
                                  : !player ? "no RuxPlayerBehaviour in the level; it stays inert"
                                            : "no active camera in the level; it stays inert");
        return;
    }
    // The area lists are read before anything is made, so that a boss whose
    // lists are unusable stays out of the level's way altogether.
    if (!ReadAreas(*owner)) {
        // LateUpdate tests this flag, so an inert boss leaves the camera alone.
        m_Inert = true;
        return;
    }
    // Both are started here because the lines below depend on them: a listener goes on the body,
    // and the player's actor gives the starting place.
    physics->Start();
    player->Start();
    physics->AddListener(this);
    // Kept as weak references; each use locks them and copes with the object being gone.
    m_Physics = physics;
    m_Player = player;

    m_AlternationTargets = CollectAlternationTargets(*m_Level);
    if (std::shared_ptr<HUDController> hud = m_Level->FindBehaviour<HUDController>()) {
        hud->Start();
        hud->HideLeftAndTopAnchors();
    }
    m_Head.Setup();
    m_LeftArm.Setup();
    m_RightArm.Setup();
    FillBulletPool(*owner);

    m_PositionTime = PositionTime;
    m_ParameterTime = ParameterTime;
    float const halfWidth = owner->GetHalfSize().x;
    m_ArenaHalfExtent.Set(ArenaHalfWidth, ArenaHalfHeight);
    m_ApproachPeriods.Set(ApproachPeriodX, ApproachPeriodY);
    m_ApproachAmplitudes.Set(ApproachAmplitudeX, ApproachAmplitudeY);
    // By default his right edge touches the right edge of the view: with a view 480 wide and a
    // half width of 40, the offset is 240 - 40 = 200.
    m_ApproachOffset.Set(
        WorldProperty(*this, owner.get(), "approachOffsetX", camera->GetViewSize().x / 2.0f - halfWidth), 0.0f);
    m_FightPeriods.Set(FightPeriodX, FightPeriodY);
    m_FightAmplitudes.Set(FightAmplitudeX, FightAmplitudeY);
    // With a half width of 40 the default is 224 - 40 + 32 = 216 to the right of the area's limit.
    m_FightOffset.Set(
        WorldProperty(*this, owner.get(), "fightOffsetX", m_ArenaHalfExtent.x - halfWidth + ArenaEdgeMargin), 0.0f);
    m_FightHeight = WorldProperty(*this, owner.get(), "fightHeight", 0.0f);
    m_ShootingHeight = WorldProperty(*this, owner.get(), "shootingHeight", 0.0f);
    // Whether the key is there is kept apart from its value, since 0 is a valid offset. Without
    // the key StepHover leaves his x alone while he shoots.
    m_HasShootingOffsetX = GetProperties().GetValues().contains("shootingOffsetX");
    m_ShootingOffsetX = WorldProperty(*this, owner.get(), "shootingOffsetX", m_FightOffset.x);
    m_ClearShotsAtFight = GetProperties().GetInt("clearShotsAtFight", 0) != 0;
    m_HasFightBaseY = GetProperties().GetValues().contains("fightBaseY");
    m_FightBaseY = WorldProperty(*this, owner.get(), "fightBaseY", 0.0f);
    // An absent key gives no value at all, so a written 0 still switches the feature on.
    auto optional = [&](char const* key) {
        return GetProperties().GetValues().contains(key) ? std::optional(WorldProperty(*this, owner.get(), key, 0.0f))
                                                         : std::nullopt;
    };
    m_ApproachHeight = optional("approachHeight");
    if (m_ApproachHeight) {
        // The approach's wide wave would carry him out of a short view.
        m_ApproachAmplitudes = m_FightAmplitudes;
    }
    m_FightStartOffsetX = optional("fightStartOffsetX");
    m_HideBetweenAreas = GetProperties().GetInt("hideBetweenAreas", 0) != 0;
    m_HoldFireUntilFight = GetProperties().GetInt("holdFireUntilFight", 0) != 0;
    // Finiteness is settled first because NaN would pass both range tests below unnoticed.
    m_RiseCueTime = CheckFinite(*this, owner.get(), "riseCueTime", GetProperties().GetFloat("riseCueTime", 0.0f), 0.0f);
    if (m_RiseCueTime < 0.0f || m_RiseCueTime > MaxRiseCueTime) {
        float const bounded = std::clamp(m_RiseCueTime, 0.0f, MaxRiseCueTime);
        LogDataFix(*this, owner.get(), "riseCueTime",
                   "outside 0.." + std::to_string(MaxRiseCueTime) + "; " + std::to_string(bounded) + " is used");
        m_RiseCueTime = bounded;
    }
    m_MaxSpawnWavesInARow = GetProperties().GetInt("maxSpawnWavesInARow", 0);
    if (m_MaxSpawnWavesInARow < 0) {
        LogDataFix(*this, owner.get(), "maxSpawnWavesInARow", "below 0; 0 (no limit) is used");
        m_MaxSpawnWavesInARow = 0;
    }
    m_DeathAlternate = GetProperties().GetUInt("deathAlternate", 0);
    if (m_RiseCueTime > 0.0f) {
        // The animation to return to after the cue, so it has to be read before ShowRiseCue swaps
        // it for the first time. Without a cue time neither animation is fetched here, and
        // ShowRiseCue needs both.
        m_BodyAnimation = owner->GetCurrentAnimation();
        m_RiseCueAnimation = NeededAnimation(*this, *owner, "manic");
    }
    m_PrespawnTime = PrespawnTime;
    m_SpawnTime = SpawnTime;
    m_WavePeriod = WavePeriod;

    BindSpawnables();
    MakeEffects(*owner);

    m_State = State::Waiting;
    m_Clock = 0.0f;
    m_Periods = m_ApproachPeriods;
    m_Amplitudes = m_ApproachAmplitudes;
    m_Offset = m_ApproachOffset;
    // The centre of the hover without the wave; StepHover adds the wave when it places the actor.
    m_Position = owner->GetPosition();
    m_Target = m_Position;
    std::shared_ptr<Actor> playerActor = player->GetActor();
    m_PlayerStartX = playerActor ? playerActor->GetPosition().x : 0.0f;
    m_CameraTarget.SetZero();
    m_CameraBlend = 0.0f;
    // The list has a first item here: ReadAreas refused it otherwise, and a successful ParseList
    // yields at least one.
    m_AreaLimitX = m_AreaOffsets.front();
    m_WaveCount = 0;
    m_AreaIndex = 0;
    m_WaveTimer = 0.0f;
    m_HitTimer = 0.0f;
    m_ShootingWave = true;
}

bool FinalBossBehaviour::ReadAreas(Actor const& owner)
{
    Properties const& properties = GetProperties();
    std::vector<int> shootOnly;
    std::vector<int> fishOnly;
    struct List {
        char const* key;
        bool parsed;
        std::size_t size;
    };
    // Braced values are evaluated from left to right, so each size is taken after its list has
    // been parsed.
    std::array<List, 5> const lists{{
        {"areaOffsets", ParseList(properties.GetString("areaOffsets", ""), m_AreaOffsets), m_AreaOffsets.size()},
        {"areaShootOnly", ParseList(properties.GetString("areaShootOnly", ""), shootOnly), shootOnly.size()},
        {"areaFishOnly", ParseList(properties.GetString("areaFishOnly", ""), fishOnly), fishOnly.size()},
        {"areaStartExtraAlternate",
         ParseList(properties.GetString("areaStartExtraAlternate", ""), m_AreaStartExtraAlternate),
         m_AreaStartExtraAlternate.size()},
        {"areaEndExtraAlternate", ParseList(properties.GetString("areaEndExtraAlternate", ""), m_AreaEndExtraAlternate),
         m_AreaEndExtraAlternate.size()},
    }};
    for (List const& list : lists) {
        if (!list.parsed) {
            LogDataFix(*this, &owner, list.key, "missing, or an item is no number; the boss stays inert");
            return false;
        }
        // A longer list is accepted and a shorter one is not: with three offsets, an
        // "areaFishOnly" of two items keeps him inert. Each area can then be looked up in all the
        // lists by the same index.
        if (list.size < m_AreaOffsets.size()) {
            LogDataFix(*this, &owner, list.key, "fewer items than \"areaOffsets\"; the boss stays inert");
            return false;
        }
    }
    m_AreaShootOnly.clear();
    m_AreaFishOnly.clear();
    for (int const value : shootOnly) {
        m_AreaShootOnly.push_back(value != 0);
    }
    for (int const value : fishOnly) {
        m_AreaFishOnly.push_back(value != 0);
    }
    return true;
}

void FinalBossBehaviour::FillBulletPool(Actor const& owner)
{
    Properties const& properties = GetProperties();
    std::uint64_t const bulletClass = properties.GetUInt64("bulletClass", 0);
    // Without a bullet class the pool stays empty, and FireAtPlayer finds no free bullet and
    // returns.
    if (bulletClass == 0) {
        return;
    }
    int const poolSize =
        CapSpawnCount(*this, &owner, "bulletPoolSize", properties.GetInt("bulletPoolSize", DefaultBulletPoolSize));
    // The App prefix is needed because this method hides the free function of the same name.
    m_Bullets = App::FillBulletPool(*m_Level, owner.GetLayer(), bulletClass, poolSize);
}

void FinalBossBehaviour::BindSpawnables()
{
    Properties const& properties = GetProperties();
    std::uint64_t const spawnEffect = properties.GetUInt64("spawnEffect", 0);
    // Runs up to and including the last index, as the spike blocks are bound in the same way but
    // live in their own group.
    for (int list = 0; list <= SpikeBlockListIndex; ++list) {
        std::uint64_t const templateId = properties.GetUInt64(Kinds[static_cast<std::size_t>(list)].key, 0);
        std::size_t const n = ListSize(list);
        for (std::size_t i = 0; i < n; ++i) {
            b2Vec2 const offset = SpawnOffset(list, Spread(i, n));
            if (list == SpikeBlockListIndex) {
                m_SpikeBlocks.At(i).Bind(offset, templateId, spawnEffect);
            } else {
                m_Enemies[static_cast<std::size_t>(list)][i]->Bind(offset, templateId, spawnEffect);
            }
        }
    }
    for (auto const& bird : m_Enemies[Birds]) {
        bird->SetPath(b2Vec2(1.0f, 0.0f), -BirdPathReach, BirdPathReach, PathSpeed);
    }
    for (auto const& spider : m_Enemies[Spiders]) {
        spider->SetPath(b2Vec2(0.0f, 1.0f), -SpiderPathReach, SpiderPathReach, PathSpeed);
    }
    for (auto const& bat : m_Enemies[Bats]) {
        bat->SetOrbit(BatOrbitRadius, BatOrbitPeriod, BatOrbitStartAngle);
    }
}

void FinalBossBehaviour::MakeEffects(Actor const& owner)
{
    Properties const& properties = GetProperties();
    // Gives null for an id of 0 and for an object that is no particle effect. An effect found this
    // way may already exist and be shared with other objects.
    auto findEffect = [&](char const* key) -> std::shared_ptr<ParticleEffect> {
        std::uint64_t const id = properties.GetUInt64(key, 0);
        return id == 0 ? nullptr
                       : std::dynamic_pointer_cast<ParticleEffect>(m_Level->FindOrCreateObject(id, owner.GetLayer()));
    };
    m_SpawnEffect = findEffect("spawnEffect");
    if (m_SpawnEffect) {
        m_SpawnEffect->SetDrawOrder(owner.GetZIndex());
    }
    m_DeathEffect = findEffect("deathEffect");
    if (m_DeathEffect) {
        m_DeathEffect->SetDrawOrder(owner.GetZIndex() + DeathEffectDrawOffset);
    }
    if (std::uint64_t const markerId = properties.GetUInt64("prespawnEffect", 0); markerId != 0) {
        for (std::size_t i = 0; i < MarkerCount; ++i) {
            // Markers are created one by one, not looked up, because several have to show in
            // different places at once.
            auto marker = std::dynamic_pointer_cast<ParticleEffect>(m_Level->CreateObject(markerId, owner.GetLayer()));
            if (marker) {
                marker->SetDrawOrder(owner.GetZIndex() + MarkerDrawOffset);
                // Hidden and silent from the start, until a spawn wave calls for them.
                marker->SetVisible(false);
                marker->StopEmitting();
                m_PrespawnEffects.push_back(marker);
            }
        }
    }
}

// --- Per sub-step ---

void FinalBossBehaviour::OnPreStep(ZUtil::TimeStep const& step)
{
    std::shared_ptr<Actor> owner = GetOwner();
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    // A paused boss still fights: pausing only freezes its frame updates and
    // takes its body out of the world until the trigger releases it.
    if (!owner || !camera) {
        return;
    }
    std::shared_ptr<RuxPlayerBehaviour> player = m_Player.lock();
    float const dt = step.GetDelta();
    m_Clock += dt;
    // Runs on below 0 in all states; its readers ask whether it is above 0.
    m_CameraBlend -= dt;

    m_SpikeBlocks.Age(dt);
    // The order matters. StepHover reads the state and area limit that StepState may just have
    // changed, the puffs and the cue follow the place he now has, and head and arms come last. The
    // arm states that StepHover asks about are thus those left by the previous sub-step or by
    // StepState.
    StepState(dt, *camera, *owner, player);
    StepHover(dt, *camera, *owner);
    ShowBetweenAreas(*owner);
    ShowRiseCue(*owner);

    m_Head.Update(step);
    for (FinalBossArm* arm : {&m_LeftArm, &m_RightArm}) {
        arm->time += dt;
        arm->UpdateShooting(step);
        arm->Place();
    }
}

void FinalBossBehaviour::StepState(float dt, Camera& camera, Actor& owner,
                                   std::shared_ptr<RuxPlayerBehaviour> const& player)
{
    if (m_State == State::Waiting) {
        std::shared_ptr<Actor> playerActor = player ? player->GetActor() : nullptr;
        // Counts in both directions from where the player stood at the start. Without a player he
        // keeps waiting.
        if (playerActor && std::fabs(playerActor->GetPosition().x - m_PlayerStartX) > PlayerStartDistance) {
            m_State = State::Approach;
            if (!m_HoldFireUntilFight) {
                m_LeftArm.StartShooting(ApproachBurstPeriod, LeftApproachBurstClock);
                m_RightArm.StartShooting(ApproachBurstPeriod, RightApproachBurstClock);
            }
        }
        return;
    }
    // These tests run on into one another: when the first area is reached, approach, travel and
    // the fight's first wave step all happen in this one call.
    if (m_State == State::Approach) {
        if (!FightReached(camera, player)) {
            return;
        }
        m_State = State::Travel;
        SetArmsIdle();
    }
    if (m_State == State::Travel) {
        // Counts the time since the hit, which IsHiddenInTravel uses to end the wince.
        m_HitTimer += dt;
        if (!FightReached(camera, player)) {
            return;
        }
        BeginAreaFight(camera);
    }
    if (m_State == State::Fight) {
        if (m_HitTimer < HitReady) {
            float const h = m_HitTimer;
            // Added before TakeHit runs, so that the 0 which TakeHit stores for the travel to the
            // next area is not disturbed.
            m_HitTimer += dt;
            // The exact comparison holds because OnPostSolve stores 0 itself. The step added above
            // keeps one hit from counting twice.
            if (h == 0.0f) {
                TakeHit(camera, owner, player);
            }
        } else {
            StepWave(dt, camera);
        }
        return;
    }
    if (m_State == State::Dying) {
        StepDeath(dt, camera, owner, player);
    }
}

void FinalBossBehaviour::DeactivateBullets()
{
    for (auto const& weak : m_Bullets) {
        if (std::shared_ptr<IBullet> bullet = weak.lock()) {
            bullet->Deactivate();
        }
    }
}

void FinalBossBehaviour::BeginAreaFight(Camera& camera)
{
    // Sent while the area index still names the area that begins.
    AlternateArea(false);
    // A shot from the approach would reach a hero who stops as the wall
    // shuts from out of the fight's own rhythm.
    if (m_ClearShotsAtFight) {
        DeactivateBullets();
    }
    if (m_FightStartOffsetX) {
        // The hero is just inside the area: the camera glides from where
        // it is to the area's limit.
        m_CameraTarget = camera.GetPosition();
        // LateUpdate starts from the camera place stored here and gives it less weight as the
        // blend runs down.
        m_CameraBlend = 1.0f;
    } else {
        camera.SetPosition(b2Vec2(m_AreaLimitX, camera.GetPosition().y));
    }
    if (std::shared_ptr<FollowObjectBehaviour> follow = CameraFollow(camera)) {
        // Stops the camera from following the hero for the length of the fight; FollowPlayerAgain
        // hands him back after the hit.
        follow->SetTarget(nullptr);
    }
    m_State = State::Fight;
    m_WaveCount = 0;
    m_ShootingWave = true;
    // The first wave starts at 2.7 in a period of 4.0, with the marker time already behind it and
    // 1.3 left to run.
    m_WaveTimer = m_SpawnTime;
    // Lets StepWave run at once; any touch from before the fight is forgotten here.
    m_HitTimer = HitReady;
    SetArmsIdle();
}

// Clears the arena first, whichever hit it was, then either sends him on to the next area or
// starts his death. The caller has found the hit timer at 0 in a fight.
void FinalBossBehaviour::TakeHit(Camera& camera, Actor& owner, std::shared_ptr<RuxPlayerBehaviour> const& player)
{
    std::shared_ptr<BasePhysicsBehaviour> physics = m_Physics.lock();
    if (physics) {
        // Switched on again below if another area follows. After the last hit it stays off, so the
        // dying boss takes no more contacts.
        physics->SetPhysicsActive(false);
    }
    for (FinalBossBehaviourEnemySpawnable* slot : m_AllSlots) {
        slot->Kill();
    }
    m_Head.PlayHurt();
    SetArmsIdle();
    HideMarkers(m_Chosen.size());
    DeactivateBullets();
    // Raised before the test and before AlternateArea, which steps back by one to reach the area
    // just won. With three areas the third hit makes it 3, and he dies.
    m_AreaIndex += 1;
    std::shared_ptr<Actor> playerActor = player ? player->GetActor() : nullptr;
    if (m_AreaIndex < GetAreaCount()) {
        m_State = State::Travel;
        m_HitTimer = 0.0f;
        // Sets the goal for the travel: FightReached, the hover and the camera's stop all read
        // this limit.
        m_AreaLimitX = m_AreaOffsets[static_cast<std::size_t>(m_AreaIndex)];
        if (physics) {
            physics->SetPhysicsActive(true);
        }
        AlternateArea(true);
        SetBodyPartsVisible(owner, true);
        FollowPlayerAgain(camera, player, false);
        if (player) {
            player->Bounce(b2Vec2(KnockBackX, KnockBackY), KnockBackHeight);
        }
        return;
    }
    m_State = State::Dying;
    m_DeathTimer = 0.0f;
    owner.PlaySound("drevikDeath", 1.0f, 1.0f);
    SetBodyPartsVisible(owner, false);
    if (Project* project = m_Level->GetProject()) {
        project->SetMusicMuted(true);
    }
    if (m_DeathEffect) {
        // The effect may be one another object shares and keeps hidden while
        // unused (the hero's own death burst): the boss's death shows it.
        m_DeathEffect->SetVisible(true);
        m_DeathEffect->SetPosition(owner.GetPosition());
        m_DeathEffect->Explode(0);
    }
    if (m_DeathAlternate != 0) {
        SendAlternation(m_AlternationTargets, m_DeathAlternate);
    }
    if (player) {
        player->SetInputDisabled(true);
        player->Bounce(b2Vec2(LastKnockBackX, KnockBackY), KnockBackHeight);
        // Recorded at the last hit, so the win does not depend on the death sequence being played
        // to its end.
        RecordWin(*player);
    }
    // The knock-back lifts the hero about as high above the boss as the
    // held camera shows: it follows the hero through the death as after
    // every other hit, so the hero never leaves the view.
    FollowPlayerAgain(camera, player, false);
}

// The arena has no exit: beating the boss finishes it, recorded and shared as
// a level end is, so its icons and its world's light from the stored run.
void FinalBossBehaviour::RecordWin(RuxPlayerBehaviour const& player)
{
    Project* project = m_Level->GetProject();
    if (project == nullptr) {
        return;
    }
    LevelProgress::RecordCompletion(*m_Level, player.GetCoinsCollected(), player.GetJumpCount(),
                                    player.IsSalamanderCollected(), true);
    // Comes after the record, so that what is committed holds the finished level.
    CommitProgress(*project);
}

void FinalBossBehaviour::StepDeath(float dt, Camera& camera, Actor& owner,
                                   std::shared_ptr<RuxPlayerBehaviour> const& player)
{
    float const t0 = m_DeathTimer;
    m_DeathTimer += dt;
    // The remainder drops when the timer passes a multiple of 0.4: a step from 0.39 to 0.41 takes
    // it from 0.39 to 0.01, and the sound plays again.
    if (ZUtil::PositiveModulo(m_DeathTimer, DeathSoundPeriod) < ZUtil::PositiveModulo(t0, DeathSoundPeriod) &&
        m_DeathTimer < DeathSoundEnd) {
        // The last argument fades towards 0 at 2.4; at 0.8 it is about 0.67.
        owner.PlaySound("drevikDeath", 1.0f, 1.0f - m_DeathTimer / DeathSoundEnd);
    }
    // True in the one step that reaches the full length, so what follows happens once.
    if (t0 < DeathLength && DeathLength <= m_DeathTimer) {
        m_State = State::Defeated;
        // The last area's end is announced here, after the death, whereas the earlier ones send
        // theirs straight from TakeHit.
        AlternateArea(true);
        if (player) {
            player->SetInputDisabled(false);
        }
        FollowPlayerAgain(camera, player, true);
    }
}

void FinalBossBehaviour::FollowPlayerAgain(Camera& camera, std::shared_ptr<RuxPlayerBehaviour> const& player,
                                           bool zeroDeadZone)
{
    // Remembers where the camera stands now, so that LateUpdate can glide from there to the hero
    // instead of jumping.
    m_CameraTarget = camera.GetPosition();
    m_CameraBlend = 1.0f;
    if (std::shared_ptr<FollowObjectBehaviour> follow = CameraFollow(camera)) {
        if (zeroDeadZone) {
            // Used once he is defeated, when the camera is to keep right on the hero.
            follow->SetDeadZone(b2Vec2(0.0f, 0.0f));
        }
        follow->SetTarget(player ? player->GetActor() : nullptr);
    }
}

void FinalBossBehaviour::StepHover(float dt, Camera const& camera, Actor& owner)
{
    // The shape of the hover eases over a longer time than its centre, so a change of state bends
    // the wave instead of breaking it.
    float const k = dt / m_ParameterTime;
    switch (m_State) {
    case State::Waiting:
    case State::Approach:
        m_Periods = Ease(m_ApproachPeriods, m_Periods, k);
        m_Amplitudes = Ease(m_ApproachAmplitudes, m_Amplitudes, k);
        m_Offset = Ease(m_ApproachOffset, m_Offset, k);
        break;
    case State::Travel:
    case State::Fight:
        m_Periods = Ease(m_FightPeriods, m_Periods, k);
        m_Amplitudes = Ease(m_FightAmplitudes, m_Amplitudes, k);
        m_Offset = Ease(m_FightOffset, m_Offset, k);
        break;
    case State::Ending:
        // The offset is left out: beyond Fight no new target is computed, so it has nothing to act
        // on.
        m_Periods = Ease(m_FightPeriods, m_Periods, k);
        m_Amplitudes = Ease(m_FightAmplitudes, m_Amplitudes, k);
        break;
    default:
        break;
    }
    bool const hidden = IsHiddenInTravel();
    // Relies on the order of the State values: Waiting, Approach, Travel and Fight must come
    // before the rest. In the later states he keeps hovering about his last target.
    if (m_State <= State::Fight) {
        // Hidden between areas, he already waits where the next fight shows him.
        bool const fight = m_State == State::Fight || (hidden && m_State == State::Travel);
        m_Target = camera.GetPosition() + m_Offset;
        // A fight begun on the hero's place holds him to the area, not to the
        // camera gliding there.
        if (fight && m_FightStartOffsetX) {
            m_Target.x = m_AreaLimitX + m_Offset.x;
        }
        if (m_State < State::Travel && m_ApproachHeight) {
            // The height counts from the level's fixed base when one is given, and from the camera
            // otherwise; the offset is part of both.
            m_Target.y = (m_HasFightBaseY ? m_FightBaseY + m_Offset.y : m_Target.y) + *m_ApproachHeight;
        }
        bool const shooting = IsLow();
        // In a fight the level data sets his height apart while his hands
        // shoot, so that a player can read his openings from where he hovers.
        if (fight) {
            // Counted from a height of the level, the heights do not move with
            // the camera, whose centre lies higher on a taller window.
            if (m_HasFightBaseY) {
                m_Target.y = m_FightBaseY + m_Offset.y;
            }
            m_Target.y += shooting ? m_ShootingHeight : m_FightHeight;
        }
        float const limit = m_AreaLimitX + m_FightOffset.x;
        // In travel he heads straight for his place in the next area. Otherwise he keeps ahead of
        // the camera but never beyond that place: with a limit of 1000 and a fight offset of 216,
        // a target of 1300 is cut to 1216.
        m_Target.x = m_State == State::Travel ? limit : std::min(m_Target.x, limit);
        // The level data may move him aside while he shoots: down into his
        // pit, say, when he hangs beside it the rest of the fight.
        if (shooting && m_HasShootingOffsetX) {
            // Set after the cut above, so the level data may place him beyond that bound.
            m_Target.x = m_AreaLimitX + m_ShootingOffsetX;
        }
    }
    if (hidden) {
        // Nobody sees him, so he jumps to the new place instead of sliding there.
        m_Position = m_Target;
    } else if (m_HideBetweenAreas && m_State == State::Travel) {
        // He winces where the hit caught him, then vanishes.
        m_Target = m_Position;
    }
    float const dx = m_Target.x - m_Position.x;
    // The speed is the distance over 0.1, capped at 220: from 11 away he moves at 110, from 100
    // away at 220 and not at 1000.
    float const move = std::min(std::fabs(dx) / m_PositionTime, MaxHoverSpeed) * dt;
    // A step that would reach the target lands on it, so a long sub-step cannot carry him past.
    m_Position.x = move >= std::fabs(dx) ? m_Target.x : m_Position.x + std::copysign(move, dx);
    float const ky = dt / m_PositionTime;
    m_Position.y = ky * m_Target.y + (1.0f - ky) * m_Position.y;

    // A period of 0 (only a damaged snapshot holds one) stands the hover still on that axis.
    auto wave = [this](float period) { return period != 0.0f ? std::sin(2.0f * ZUtil::Pi * m_Clock / period) : 0.0f; };
    // The wave goes to the actor and not into m_Position; otherwise it would add up from step to
    // step and he would drift.
    owner.SetPosition(b2Vec2(m_Position.x + m_Amplitudes.x * wave(m_Periods.x),
                             m_Position.y + m_Amplitudes.y * wave(m_Periods.y)));
}

bool FinalBossBehaviour::FightReached(Camera const& camera, std::shared_ptr<RuxPlayerBehaviour> const& player) const
{
    if (!m_FightStartOffsetX) {
        // LateUpdate stops the camera exactly on the limit, so the comparison has to include
        // equality.
        return camera.GetPosition().x >= m_AreaLimitX;
    }
    std::shared_ptr<Actor> const hero = player ? player->GetActor() : nullptr;
    // Without a player the fight does not begin.
    return hero && hero->GetPosition().x >= m_AreaLimitX + *m_FightStartOffsetX;
}

// Low in a fight while his hands shoot, and through the warning that he is
// about to rise, when his hands shake.
bool FinalBossBehaviour::IsLow() const
{
    auto any = [this](int state) { return m_LeftArm.state == state || m_RightArm.state == state; };
    // The trembling counts in a shooting wave with a cue time set, so without a warning he rises
    // as soon as the shooting ends.
    return m_State == State::Fight &&
           (any(FinalBossArm::Shooting) || (m_ShootingWave && m_RiseCueTime > 0.0f && any(FinalBossArm::Trembling)));
}

// Hidden from a while after a hit until the camera has settled on the next
// area, so that he never shows half in a moving view.
bool FinalBossBehaviour::IsHiddenInTravel() const
{
    if (!m_HideBetweenAreas) {
        return false;
    }
    // The index is 0 in the first fight, which no hit precedes, so he does not hide there. Later
    // fights keep him hidden until the camera's glide has run out.
    return (m_State == State::Travel && m_HitTimer >= TravelHideTime) ||
           (m_State == State::Fight && m_AreaIndex > 0 && m_CameraBlend > 0.0f);
}

// Between areas he vanishes in a puff once his wince is over and shows again,
// in a puff, where the next fight holds him.
void FinalBossBehaviour::ShowBetweenAreas(Actor& owner)
{
    if (!m_HideBetweenAreas || m_State > State::Fight) {
        return;
    }
    bool const visible = !IsHiddenInTravel();
    // Acts on a change only, which gives one puff for vanishing and one for coming back.
    if (owner.IsVisible() == visible) {
        return;
    }
    SetBodyPartsVisible(owner, visible);
    if (m_SpawnEffect) {
        m_SpawnEffect->SetPosition(owner.GetPosition());
        m_SpawnEffect->Explode(0);
    }
}

void FinalBossBehaviour::ShowRiseCue(Actor& owner)
{
    if (!m_RiseCueAnimation || !m_BodyAnimation) {
        return;
    }
    // Goes by the left arm alone, while IsLow takes either arm.
    bool const cue = m_State == State::Fight && m_ShootingWave && m_LeftArm.state == FinalBossArm::Trembling;
    std::shared_ptr<AnimationInstance> const& wanted = cue ? m_RiseCueAnimation : m_BodyAnimation;
    // Compared first, so the animation restarts at the switch and not at each sub-step.
    if (owner.GetCurrentAnimation() != wanted) {
        wanted->Restart();
        owner.SetCurrentAnimation(wanted);
    }
}

void FinalBossBehaviour::SetArmsIdle()
{
    m_LeftArm.state = FinalBossArm::Idle;
    m_RightArm.state = FinalBossArm::Idle;
}

void FinalBossBehaviour::SetBodyPartsVisible(Actor& owner, bool visible)
{
    // Head and arms are drawn apart from the actor, so hiding the actor alone would leave them in
    // view.
    owner.SetVisible(visible);
    m_Head.SetVisible(visible);
    m_LeftArm.SetVisible(visible);
    m_RightArm.SetVisible(visible);
}

// --- Contacts ---

void FinalBossBehaviour::OnPostSolve(bool side, b2Contact* contact)
{
    b2Fixture* other = side ? contact->GetFixtureB() : contact->GetFixtureA();
    auto* player = dynamic_cast<RuxPlayerBehaviour*>(CollisionWorld::GetPhysicsObject(other->GetBody()));
    if (player == nullptr) {
        return;
    }
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    // The Box2D normal points from fixture A to fixture B. Turning it when the boss is B makes it
    // point from him to the hero in both cases.
    b2Vec2 const normal = side ? manifold.normal : -manifold.normal;
    // A normal about 6 degrees above the horizontal is enough, so a landing on his shoulder counts
    // as well.
    if (normal.y > TopHitNormalY) {
        // Just a mark for StepState, because the world must not be changed from inside a contact.
        // Outside a fight it costs him nothing, as BeginAreaFight sets the timer back.
        m_HitTimer = 0.0f;
        player->BlockRebound();
    } else {
        player->Bounce(normal, SideBounceHeight);
    }
}

// --- Camera ---

void FinalBossBehaviour::LateUpdate(float value)
{
    (void)value;
    // A fight begun on the hero's place glides the camera to the area's limit.
    bool const fightGlide = m_State == State::Fight && m_FightStartOffsetX.has_value();
    // In a plain fight the camera stays where BeginAreaFight put it, so nothing is done here. The
    // dying and defeated states are included for the glide back to the hero.
    if (m_Inert || (m_State != State::Approach && m_State != State::Travel && m_State != State::Dying &&
                    m_State != State::Defeated && !fightGlide)) {
        return;
    }
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    if (!camera) {
        return;
    }
    // The camera's own update goes first; the glide and the stop below then correct its result.
    camera->LateUpdate(0.0f);
    b2Vec2 p = camera->GetPosition();
    if (fightGlide) {
        p.x = m_AreaLimitX;
    }
    if (m_CameraBlend > 0.0f) {
        // A smooth curve that starts and ends gently: a blend of 1 gives full weight to the stored
        // place, 0.5 gives half and 0.25 about 0.16.
        float const s = m_CameraBlend * m_CameraBlend * (3.0f - 2.0f * m_CameraBlend);
        if (s >= 1.0f) {
            p = m_CameraTarget;
        } else if (s > 0.0f) {
            p = (1.0f - s) * p + s * m_CameraTarget;
        }
    }
    // Holds the camera at the area's limit while he approaches or travels, even if the hero runs
    // on.
    if ((m_State == State::Approach || m_State == State::Travel) && m_AreaLimitX <= p.x) {
        p.x = m_AreaLimitX;
    }
    camera->SetPosition(p);
}

// --- Shots ---

std::shared_ptr<IBullet> FinalBossBehaviour::GetFreeBullet() const
{
    for (auto const& weak : m_Bullets) {
        // The first idle bullet in the order of the pool. When all are in flight the shot is
        // dropped, not put off, so the pool size limits how many are in the air.
        if (std::shared_ptr<IBullet> bullet = weak.lock(); bullet && !bullet->IsActive()) {
            return bullet;
        }
    }
    return nullptr;
}

void FinalBossBehaviour::FireAtPlayer(FinalBossArm& arm, std::shared_ptr<Object> const& source, b2Vec2 const& from)
{
    std::shared_ptr<RuxPlayerBehaviour> player = m_Player.lock();
    std::shared_ptr<Actor> playerActor = player ? player->GetActor() : nullptr;
    std::shared_ptr<IBullet> bullet = GetFreeBullet();
    if (!playerActor || !bullet) {
        return;
    }
    b2Vec2 const aim = playerActor->GetPosition() + b2Vec2(0.0f, AimDrop) - from;
    ZUtil::Angle angle;
    angle.SetFromVector(aim);
    float const degrees = angle.GetDegrees();
    // The sector wraps through 180 degrees: it takes 140 to 180 and -180 to -90, which is his left
    // side down to straight below. A target 200 to the left and 100 below lies at about -153 and
    // is fired at; one to the right is not.
    if (!(degrees >= SectorHighDegrees || degrees <= SectorLowDegrees)) {
        return;
    }
    b2Vec2 const direction = angle.ToVector();
    // Set after all the tests, so a hand that does not fire does not recoil.
    arm.recoilTime = 0.0f;
    arm.recoilDirection = direction;
    bullet->Fire(source, from, direction);
}

// --- Alternation and the ending ---

void FinalBossBehaviour::AlternateArea(bool areaEnd)
{
    std::vector<unsigned int> const& extras = areaEnd ? m_AreaEndExtraAlternate : m_AreaStartExtraAlternate;
    // At an area's end TakeHit has already raised the index, so the area that ends is one back.
    int const index = areaEnd ? m_AreaIndex - 1 : m_AreaIndex;
    unsigned int bits = AreaBit;
    if (index >= 0 && index < static_cast<int>(extras.size())) {
        // An extra value of 3 makes 4 | 3 = 7, so the area bit is always among those sent.
        bits |= extras[static_cast<std::size_t>(index)];
    }
    if (!areaEnd) {
        if (std::shared_ptr<Actor> owner = GetOwner()) {
            owner->PlaySound("switch", 1.0f, 1.0f);
        }
    }
    SendAlternation(m_AlternationTargets, bits);
}

void FinalBossBehaviour::EnterEndingState()
{
    // StepState has no branch for this state and LateUpdate skips it, so he only hovers with his
    // fight wave and leaves the camera to others.
    m_State = State::Ending;
    SetArmsIdle();
}

void FinalBossBehaviour::PlayEndingAnimation() { m_Head.PlayTrolling(1); }

// --- Snapshot ---

void FinalBossBehaviour::SaveState(SaveStateScope& scope)
{
    // Stored as a number, so a new order of the State values would change what older snapshots
    // mean.
    scope.Set(Keys::st8, static_cast<int>(m_State));
    scope.Set(Keys::time, m_Clock);
    scope.Set(Plain("oPer"), m_Periods);
    scope.Set(Plain("oDis"), m_Amplitudes);
    scope.Set(Plain("cOff"), m_Offset);
    scope.Set(Keys::pos, m_Position);
    scope.Set(Keys::trgt, m_Target);
    scope.Set(Plain("bnsX"), m_PlayerStartX);
    scope.Set(Plain("nxtI"), m_AreaLimitX);
    scope.Set(Plain("spwC"), m_WaveCount);
    scope.Set(Plain("crSd"), m_AreaIndex);
    scope.Set(Plain("cycT"), m_WaveTimer);
    scope.Set(Plain("hitT"), m_HitTimer);
    scope.Set(Plain("shtC"), m_ShootingWave);
    scope.Set(Plain("spwR"), m_SpawnWavesInARow);
    SaveStateScope head = scope.GetChild(Keys::head);
    head.Set(Keys::time, m_Head.GetTime());
    SaveStateScope left = scope.GetChild(Keys::lArm);
    m_LeftArm.SaveState(left);
    SaveStateScope right = scope.GetChild(Keys::rArm);
    m_RightArm.SaveState(right);

    // What a restore in a camera hand-over, a spawn wave or the death
    // sequence needs beyond the fight's own fields.
    scope.Set(Plain("camT"), m_CameraTarget);
    scope.Set(Plain("camB"), m_CameraBlend);
    scope.Set(Plain("dthT"), m_DeathTimer);
    SaveStateScope chosen = scope.GetChild(Plain("chsn"));
    chosen.Set(Keys::cnt, static_cast<int>(m_Chosen.size()));
    for (std::size_t i = 0; i < m_Chosen.size(); ++i) {
        // A slot is saved by its place in m_AllSlots, since an address means nothing after a
        // reload. One that is not found gets the list's size as index, which RestoreState drops.
        auto const found = std::find(m_AllSlots.begin(), m_AllSlots.end(), m_Chosen[i]);
        chosen.Set(static_cast<std::uint32_t>(i), static_cast<int>(found - m_AllSlots.begin()));
    }
    SaveStateScope blocks = scope.GetChild(Plain("spkB"));
    m_SpikeBlocks.SaveState(blocks);
}

void FinalBossBehaviour::RestoreState(SaveStateScope& scope)
{
    // Kept before it is overwritten, because ApplyRestoredState acts on the difference between the
    // two states.
    State const previousState = m_State;
    m_State = static_cast<State>(scope.Get<int>(Keys::st8));
    m_Clock = scope.Get<float>(Keys::time);
    m_Periods = scope.Get<b2Vec2>(Plain("oPer"));
    m_Amplitudes = scope.Get<b2Vec2>(Plain("oDis"));
    m_Offset = scope.Get<b2Vec2>(Plain("cOff"));
    m_Position = scope.Get<b2Vec2>(Keys::pos);
    m_Target = scope.Get<b2Vec2>(Keys::trgt);
    m_PlayerStartX = scope.Get<float>(Plain("bnsX"));
    m_AreaLimitX = scope.Get<float>(Plain("nxtI"));
    m_WaveCount = scope.Get<int>(Plain("spwC"));
    m_AreaIndex = scope.Get<int>(Plain("crSd"));
    m_WaveTimer = scope.Get<float>(Plain("cycT"));
    m_HitTimer = scope.Get<float>(Plain("hitT"));
    m_ShootingWave = scope.Get<bool>(Plain("shtC"));
    m_SpawnWavesInARow = scope.Get<int>(Plain("spwR"));
    SaveStateScope head = scope.GetChild(Keys::head);
    m_Head.SetTime(head.Get<float>(Keys::time));
    SaveStateScope left = scope.GetChild(Keys::lArm);
    m_LeftArm.RestoreState(left);
    SaveStateScope right = scope.GetChild(Keys::rArm);
    m_RightArm.RestoreState(right);

    m_CameraTarget = scope.Get<b2Vec2>(Plain("camT"));
    m_CameraBlend = scope.Get<float>(Plain("camB"));
    m_DeathTimer = scope.Get<float>(Plain("dthT"));
    m_Chosen.clear();
    SaveStateScope chosen = scope.GetChild(Plain("chsn"));
    int const count = chosen.Get<int>(Keys::cnt);
    for (int i = 0; i < count; ++i) {
        int const index = chosen.Get<int>(static_cast<std::uint32_t>(i));
        // An index outside the list is skipped, so a snapshot with other slots leaves fewer chosen
        // instead of reaching past the end.
        if (index >= 0 && index < static_cast<int>(m_AllSlots.size())) {
            m_Chosen.push_back(m_AllSlots[static_cast<std::size_t>(index)]);
        }
    }
    SaveStateScope blocks = scope.GetChild(Plain("spkB"));
    m_SpikeBlocks.RestoreState(blocks);
    // Last, as it reads the restored state, timers and area limit.
    ApplyRestoredState(previousState);
}

// What the boss set outside its own fields follows the restored state: the
// markers of a spawn wave under way, the music and the player's steering.
void FinalBossBehaviour::ApplyRestoredState(State previousState)
{
    // Hides all the markers, whatever the wave before the restore was showing, and shows them
    // again below if they are due.
    HideMarkers(m_PrespawnEffects.size());
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    // Markers belong to a spawn wave between 0.2 and 2.7 on its clock: restored at 1.5 they show,
    // at 3.0 they do not.
    if (camera && m_State == State::Fight && !m_ShootingWave && m_HitTimer >= HitReady &&
        m_WaveTimer >= m_PrespawnTime && m_WaveTimer < m_SpawnTime) {
        ShowMarkers(b2Vec2(m_AreaLimitX, camera->GetPosition().y));
    }
    auto afterDeath = [](State state) { return state == State::Dying || state == State::Defeated; };
    // Music stays muted from the death on, so the mute changes only when the restore crosses that
    // line: from Defeated back to Fight it sounds again.
    if (afterDeath(previousState) != afterDeath(m_State)) {
        if (Project* project = m_Level->GetProject()) {
            project->SetMusicMuted(afterDeath(m_State));
        }
    }
    // Steering is locked during the death alone, as StepDeath frees it on reaching Defeated. This
    // needs a test of its own, apart from the music's.
    if ((previousState == State::Dying) != (m_State == State::Dying)) {
        if (std::shared_ptr<RuxPlayerBehaviour> player = m_Player.lock()) {
            player->SetInputDisabled(m_State == State::Dying);
        }
    }
}

} // namespace App
