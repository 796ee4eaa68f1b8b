#include "SampleGameFixture.h"
#include "ScreenShapeList.h"

#include "builder/Sample.h"

#include "game/behaviours/boss/FinalBossBehaviour.h"
#include "game/behaviours/switches/AlternatorBlockBehaviour.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelProgress.h"
#include "game/level/LevelTask.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/objects/ActletMatrix.h"
#include "game/objects/BehaviourLookup.h"
#include "game/objects/Camera.h"
#include "game/objects/Actor.h"
#include "game/objects/ObjectData.h"
#include "game/objects/IObject.h"

#include "persistence/PersistentData.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "util/Properties.h"
#include "util/FourCC.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float FrameTime = 1.0f / 60.0f;
constexpr std::uint64_t BossLevel = 161899780601;
constexpr float HeroHalf = 14.0f;
// The layer of the HUD (the sample's layer id).
constexpr std::uint64_t HudLayer = 4;

// Whether the hero's centre lies in what the camera shows.
bool InView(App::Camera const& camera, App::Actor const& hero)
{
    b2Vec2 const offset = hero.GetPosition() - camera.GetPosition();
    b2Vec2 const half = 0.5f * camera.GetViewSize();
    return std::fabs(offset.x) <= half.x && std::fabs(offset.y) <= half.y;
}

bool Overlaps(b2AABB const& a, b2AABB const& b)
{
    return a.lowerBound.x < b.upperBound.x && b.lowerBound.x < a.upperBound.x && a.lowerBound.y < b.upperBound.y &&
           b.lowerBound.y < a.upperBound.y;
}

Builder::SampleGame const& Game()
{
    static Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    return game;
}

std::uint64_t TemplateId(char const* name) { return Game().templates.at(name).record.classId; }

// The arena's blocks of one template (its walls, its pits' fillers, its
// lamps), with whether each is on.
struct Block {
    b2AABB box;
    bool on;
    unsigned int mask;
};

std::vector<Block> BlocksOf(App::LevelTask const& level, char const* name)
{
    std::vector<Block> blocks;
    for (auto const& object : level.GetObjects()) {
        auto const matrix = std::dynamic_pointer_cast<App::ActletMatrix>(object);
        if (!matrix || matrix->GetDataId() != TemplateId(name)) {
            continue;
        }
        auto const behaviour = App::FirstBehaviourOf<App::AlternatorBlockBehaviour>(*matrix);
        if (!behaviour) {
            continue;
        }
        b2Vec2 const half = matrix->GetHalfSize();
        blocks.push_back(Block{{matrix->GetPosition() - half, matrix->GetPosition() + half}, behaviour->IsOn(),
                               behaviour->GetMask()});
    }
    std::sort(blocks.begin(), blocks.end(),
              [](Block const& a, Block const& b) { return a.box.lowerBound.x < b.box.lowerBound.x; });
    return blocks;
}

// The arena's lamps that stand wholly inside the camera's view, and how
// many of them are lit.
struct LampsSeen {
    int seen = 0;
    int lit = 0;
};

LampsSeen LampsInView(App::LevelTask const& level)
{
    App::Camera const& camera = *level.GetActiveCamera();
    float const half = 0.5f * camera.GetViewSize().x;
    LampsSeen lamps;
    for (Block const& lamp : BlocksOf(level, "arena-lamp")) {
        if (lamp.box.lowerBound.x >= camera.GetPosition().x - half &&
            lamp.box.upperBound.x <= camera.GetPosition().x + half) {
            ++lamps.seen;
            lamps.lit += lamp.on ? 1 : 0;
        }
    }
    return lamps;
}

// An area's floor as the fight shows it: from the wall shut behind the hero
// to his pit, whose filler stands in it until the area is won.
struct Floor {
    float wall = 0.0f;   // the shut wall's right face
    float pit = 0.0f;    // the pit's left edge
    float pitEnd = 0.0f; // its right edge
    float ground = 0.0f; // the ground's top
};

Floor FloorAt(App::LevelTask const& level)
{
    float const areaX = level.GetActiveCamera()->GetPosition().x;
    Floor floor;
    float nearest = 1e9f;
    for (Block const& pit : BlocksOf(level, "pit-filler")) {
        float const x = 0.5f * (pit.box.lowerBound.x + pit.box.upperBound.x);
        if (std::fabs(x - areaX) < nearest) {
            nearest = std::fabs(x - areaX);
            floor.pit = pit.box.lowerBound.x;
            floor.pitEnd = pit.box.upperBound.x;
            floor.ground = pit.box.upperBound.y;
        }
    }
    for (Block const& wall : BlocksOf(level, "block")) {
        if (wall.on && wall.box.upperBound.x <= areaX && wall.box.upperBound.x > floor.wall) {
            floor.wall = wall.box.upperBound.x;
        }
    }
    return floor;
}

// How a player who reads the boss answers him in each area, in frames after
// what the screen shows: the fight begins with the boss hanging high beside
// his open pit, so the player lets go of the right arrow and the hero bounces in
// place; when he comes down into the pit, his top at the ground's edge, the
// player holds right again and the hero runs onto him.
struct Reactions {
    int letGo = 20;
    int go = 20;
};

// The ways a run may steer: reacting as above; reacting up to an area and
// holding right alone from there on; holding left once a fight has begun.
enum class Steering { React, HoldRight, HoldLeftInFight };

// Where a reacting player waits once a fight has begun: where the hero is
// when he lets go, or a spot of the area's floor he steers to first.
enum class Spot { WhereHeLetsGo, WallFoot, Middle, PitEdge };

std::ostream& operator<<(std::ostream& out, Spot spot)
{
    char const* const names[] = {"where he lets go", "at the wall's foot", "in the middle", "at the pit's edge"};
    return out << names[static_cast<int>(spot)];
}

struct Player {
    int wait = 0; // the first press of right
    Steering steering = Steering::React;
    int reactUntil = 0; // HoldRight: the areas reacted to before right is held alone
    Reactions reactions;
    Spot spot = Spot::WhereHeLetsGo;
    int dieIn = -1; // React: the area whose pit the hero first runs into, once
    bool goAtCue = false; // React: sets off when the boss's hands start to shake, not when he comes low
    // Before the fight of area `stopIn` the hero stops at `stopAt` for
    // `stopFor` frames, then goes on.
    int stopIn = -1;
    float stopAt = 0.0f;
    int stopFor = 0;
};

Player Steered(int wait, Steering steering, int reactUntil)
{
    Player player;
    player.wait = wait;
    player.steering = steering;
    player.reactUntil = reactUntil;
    return player;
}

Player Reacting(int wait, Reactions const& reactions)
{
    Player player = Steered(wait, Steering::React, 0);
    player.reactions = reactions;
    return player;
}

struct Outcome {
    int defeatedAt = -1;
    int deaths = 0;
    int unseen = 0;  // frames with a living hero out of the view
    int lastHit = 0; // the areas beaten when the run ends
    bool hitWhileHoldingRight = false;
    int coins = 0;
    int jumps = 0;
    bool salamander = false;
    int longestRun = 0;        // frames from setting off in a fight to the landing on the boss
    std::vector<int> warnings; // frames from his hands starting to shake, low in his pit, to his rising
    int longestWait = 0;       // frames from a fight's start to his first coming low in it
};

class ArenaRun : public SampleTests::SampleGameFixture {
protected:
    using SampleGameFixture::SampleGameFixture;

    void Key(char const* name, bool held)
    {
        std::uint32_t const key = ZUtil::FourCC(name).GetValue();
        if (held) {
            engine.GetBufferedKeyboardInput()->OnKeyDown(key);
        } else {
            engine.GetBufferedKeyboardInput()->OnKeyUp(key);
        }
    }

    // Plays the arena from a fresh load, steering as the player does, for at
    // most `frames` frames or a second past the boss's defeat; `watch` sees
    // the level after every frame.
    Outcome Play(Player const& player, int frames,
                 std::function<void(App::LevelTask&, App::FinalBossBehaviour&)> const& watch = {})
    {
        std::shared_ptr<App::LevelTask> const level = Load(BossLevel);
        level->StartPendingObjects();
        std::shared_ptr<App::FinalBossBehaviour> const boss = level->FindBehaviour<App::FinalBossBehaviour>();
        std::shared_ptr<App::RuxPlayerBehaviour> const hero = level->FindBehaviour<App::RuxPlayerBehaviour>();
        std::shared_ptr<App::Camera> const camera = level->GetActiveCamera();
        Outcome out;
        if (!boss || !hero || !camera) {
            ADD_FAILURE() << "the arena has no boss, hero or camera";
            return out;
        }
        std::shared_ptr<App::Actor> const body = hero->GetActor();
        int right = 0; // -1 left, 0 none, 1 right
        int fightAt = -1;
        int lowAt = -1;
        int cueAt = -1;
        int stoppedAt = -1;
        int setOffAt = -1;
        int shakingAt = -1;
        int areas = 0;
        Floor floor;
        auto steer = [&](int want) {
            if (want == right) {
                return;
            }
            if (right != 0) {
                Key(right > 0 ? "rght" : "left", false);
            }
            if (want != 0) {
                Key(want > 0 ? "rght" : "left", true);
            }
            right = want;
        };
        // Towards the spot, letting go once the hero is within a stop's slide of it.
        auto toward = [&](float x) {
            float const d = x - body->GetPosition().x;
            return std::fabs(d) < 8.0f ? 0 : d > 0.0f ? 1 : -1;
        };
        for (int frame = 0; frame < frames && (out.defeatedAt < 0 || frame < out.defeatedAt + 60); ++frame) {
            bool const fight = boss->GetState() == App::FinalBossBehaviour::State::Fight;
            bool const reacting =
                player.steering == Steering::React ||
                (player.steering == Steering::HoldRight && boss->GetAreaIndex() < player.reactUntil);
            bool const dying = player.dieIn == boss->GetAreaIndex() && hero->GetDeathCount() == 0;
            int want = frame < player.wait ? 0 : 1;
            bool const low = fight && boss->GetOwnerActor()->GetPosition().y + 32.0f < floor.ground + 10.0f;
            if (fight && low && shakingAt < 0 && boss->IsShootingWave() &&
                boss->GetArm(true).state == App::FinalBossArm::Trembling) {
                shakingAt = frame;
            } else if ((!fight || !low) && shakingAt >= 0) {
                if (fight) {
                    out.warnings.push_back(frame - shakingAt);
                }
                shakingAt = -1;
            }
            if (!fight) {
                fightAt = -1;
                lowAt = -1;
                cueAt = -1;
                setOffAt = -1;
                if (want != 0 && boss->GetAreaIndex() == player.stopIn &&
                    (stoppedAt < 0 || frame < stoppedAt + player.stopFor)) {
                    want = toward(player.stopAt);
                    if (want == 0 && stoppedAt < 0) {
                        stoppedAt = frame;
                    }
                }
            } else if (want != 0) {
                if (fightAt < 0) {
                    fightAt = frame;
                    floor = FloorAt(*level);
                }
                if (lowAt < 0 && boss->GetOwnerActor()->GetPosition().y + 32.0f < floor.ground + 10.0f) {
                    lowAt = frame;
                    out.longestWait = std::max(out.longestWait, lowAt - fightAt);
                }
                if (lowAt >= 0 && cueAt < 0 && boss->IsShootingWave() &&
                    boss->GetArm(true).state == App::FinalBossArm::Trembling) {
                    cueAt = frame;
                }
                bool const waiting =
                    player.goAtCue ? cueAt < 0 : lowAt < 0 || frame < lowAt + player.reactions.go;
                if (reacting && !dying && !waiting && setOffAt < 0) {
                    setOffAt = frame;
                }
                if (player.steering == Steering::HoldLeftInFight) {
                    want = -1;
                } else if (reacting && !dying && waiting) {
                    float const foot = floor.wall + HeroHalf + 8.0f;
                    float const edge = floor.pit - HeroHalf - 6.0f;
                    switch (player.spot) {
                    case Spot::WhereHeLetsGo:
                        want = frame >= fightAt + player.reactions.letGo ? 0 : 1;
                        break;
                    case Spot::WallFoot:
                        want = toward(foot);
                        break;
                    case Spot::Middle:
                        want = toward(0.5f * (foot + edge));
                        break;
                    case Spot::PitEdge:
                        want = toward(edge);
                        break;
                    }
                }
            }
            steer(want);
            ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
            level->OnUpdate(ts);
            engine.Update(ts);
            if (boss->GetAreaIndex() > areas && !reacting) {
                out.hitWhileHoldingRight = true;
            }
            if (boss->GetAreaIndex() > areas && setOffAt >= 0) {
                out.longestRun = std::max(out.longestRun, frame - setOffAt);
            }
            areas = boss->GetAreaIndex();
            out.lastHit = areas;
            if (out.defeatedAt < 0 && boss->GetState() == App::FinalBossBehaviour::State::Defeated) {
                out.defeatedAt = frame;
            }
            if (!hero->IsDead() && !level->IsRestorePending() && !InView(*camera, *body) && out.unseen++ == 0) {
                ADD_FAILURE() << "frame " << frame << ": the hero at " << body->GetPosition().x << ", "
                              << body->GetPosition().y << " is out of the view at " << camera->GetPosition().x
                              << ", " << camera->GetPosition().y;
            }
            if (watch) {
                watch(*level, *boss);
            }
        }
        steer(0);
        out.deaths = hero->GetDeathCount();
        out.coins = hero->GetCoinsCollected();
        out.jumps = hero->GetJumpCount();
        out.salamander = hero->IsSalamanderCollected();
        return out;
    }
};

class BossLevelTest : public ArenaRun {};

// The seven first presses of a run, spread over one bounce of the hero.
constexpr int StartFrames[] = {0, 10, 20, 30, 40, 50, 60};

// The last level of the last world: holding right releases the boss at its
// trigger and walks the hero to the first arena area, where the fight begins
// as the hero passes the wall that shuts behind him; the camera then glides
// to hold the area.
TEST_F(BossLevelTest, TheBossLevelsFightBeginsAtItsFirstArea)
{
    std::shared_ptr<App::LevelTask> const level = Load(BossLevel);
    level->StartPendingObjects();
    std::shared_ptr<App::FinalBossBehaviour> const boss = level->FindBehaviour<App::FinalBossBehaviour>();
    ASSERT_NE(boss, nullptr);
    EXPECT_FALSE(boss->IsInert());
    EXPECT_EQ(boss->GetAreaCount(), 3);
    EXPECT_EQ(boss->GetBullets().size(), 6u);
    engine.PointerPressed(1, 900.0f, 320.0f, 0.0f);
    int frame = 0;
    for (; frame < 60 * 60 && boss->GetState() != App::FinalBossBehaviour::State::Fight; ++frame) {
        ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
        level->OnUpdate(ts);
        engine.Update(ts);
    }
    engine.PointerReleased(1, 900.0f, 320.0f, FrameTime * static_cast<float>(frame));
    ASSERT_EQ(boss->GetState(), App::FinalBossBehaviour::State::Fight) << "after " << frame << " frames";
    std::vector<Block> const walls = BlocksOf(*level, "block");
    ASSERT_FALSE(walls.empty());
    EXPECT_TRUE(walls.front().on) << "the wall behind the hero shuts";
    EXPECT_GT(level->FindBehaviour<App::RuxPlayerBehaviour>()->GetActor()->GetPosition().x - HeroHalf,
              walls.front().box.upperBound.x);
    for (int settle = 0; settle < 60; ++settle) {
        ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
        level->OnUpdate(ts);
        engine.Update(ts);
    }
    EXPECT_FLOAT_EQ(level->GetActiveCamera()->GetPosition().x, 1368.0f);
}

// Each area asks the player to read the boss: he hangs high beside his open
// pit until his hands shoot, and comes down into it only then. Holding right
// alone runs the hero into the open pit, whenever the first press
// comes, in the first area and, after reacting play has beaten the ones
// before, in the second and the third.
TEST_F(BossLevelTest, HoldingRightAloneBeatsTheBossInNoArea)
{
    for (int const area : {0, 1, 2}) {
        for (int const wait : StartFrames) {
            SCOPED_TRACE("right held alone in area " + std::to_string(area + 1) + " from frame " +
                         std::to_string(wait));
            Outcome const run = Play(Steered(wait, Steering::HoldRight, area), 60 * 60);
            EXPECT_FALSE(run.hitWhileHoldingRight);
            EXPECT_LT(run.defeatedAt, 0);
            EXPECT_GT(run.deaths, 0) << "the hero never runs into the pit";
        }
    }
}

// A player who lets go once a fight begins and holds right again once the
// boss comes down beats all three areas without a death, from every first
// press, with every reaction 20 frames earlier or later than at ease; the
// camera keeps the hero in view throughout.
TEST_F(BossLevelTest, AReactingPlayerBeatsEveryAreaFromEveryStartWithReactionsTwentyFramesEarlyOrLate)
{
    for (Reactions const reactions : {Reactions{20, 20}, Reactions{0, 0}, Reactions{40, 40}, Reactions{0, 40},
                                      Reactions{40, 0}}) {
        for (int const wait : StartFrames) {
            SCOPED_TRACE("from frame " + std::to_string(wait) + ", letting go " + std::to_string(reactions.letGo) +
                         " and going " + std::to_string(reactions.go) + " frames after the cue");
            Outcome const run = Play(Reacting(wait, reactions), 60 * 90);
            EXPECT_GE(run.defeatedAt, 0) << "areas beaten: " << run.lastHit;
            EXPECT_EQ(run.deaths, 0);
            EXPECT_EQ(run.unseen, 0) << "frames with the hero out of view";
        }
    }
}

// A player who stops anywhere on an area's floor once its fight begins, from
// the shut wall's foot to the pit's edge, and waits there, the hero bouncing
// in place, is not hit before the boss comes low; going when he does beats
// him, from every first press. The wait is short in every fight: a spawn
// wave follows its start, and a shooting wave, which brings him low, comes
// next (left to the draw, spawn waves could keep him high for half a minute).
TEST_F(BossLevelTest, APlayerWhoStopsAnywhereOnAnAreasFloorAndWaitsForTheBossToComeLowIsNotHit)
{
    for (Spot const spot : {Spot::WallFoot, Spot::Middle, Spot::PitEdge}) {
        for (int const wait : StartFrames) {
            std::ostringstream trace;
            trace << "waiting " << spot << " from frame " << wait;
            SCOPED_TRACE(trace.str());
            Player player = Reacting(wait, Reactions{});
            player.spot = spot;
            Outcome const run = Play(player, 60 * 120);
            EXPECT_EQ(run.deaths, 0);
            EXPECT_GE(run.defeatedAt, 0) << "areas beaten: " << run.lastHit;
            EXPECT_LE(run.longestWait, 6 * 60) << "frames from a fight's start until he came low";
        }
    }
}

// Before he rises out of his pit his hands stop shooting and shake: a player
// who sets off at any moment from when he comes low until then, from the
// wall's foot, the middle of the floor or the pit's edge, lands on him in
// every area, and the warning comes at least 20 frames plus the longest of
// those runs before he rises, so that one who sees it knows not to set off.
TEST_F(BossLevelTest, APlayerWhoSetsOffBeforeTheBossesHandsShakeLandsOnHimAndTheShakingWarnsInTime)
{
    struct SetOff {
        char const* name;
        int go;
        bool atCue;
    };
    int longestRun = 0;
    for (Spot const spot : {Spot::WallFoot, Spot::Middle, Spot::PitEdge}) {
        for (SetOff const& setOff : {SetOff{"as he comes low", 0, false}, SetOff{"80 frames after", 80, false},
                                     SetOff{"160 frames after", 160, false}, SetOff{"as his hands shake", 0, true}}) {
            std::ostringstream trace;
            trace << "waiting " << spot << ", setting off " << setOff.name;
            SCOPED_TRACE(trace.str());
            Player player = Reacting(0, Reactions{20, setOff.go});
            player.spot = spot;
            player.goAtCue = setOff.atCue;
            Outcome const run = Play(player, 60 * 120);
            EXPECT_EQ(run.deaths, 0);
            EXPECT_GE(run.defeatedAt, 0) << "areas beaten: " << run.lastHit;
            longestRun = std::max(longestRun, run.longestRun);
        }
    }
    // A player who never sets off watches him come low and rise again; while
    // his hands shake his body flashes ("manic"), which no one can miss. His
    // hands shake too while he conjures a spawn wave, high: no warning, so
    // his body does not flash then.
    int flashing = 0;
    int steady = 0;
    int conjuring = 0;
    int flashingHigh = 0;
    Outcome const watching =
        Play(Reacting(0, Reactions{20, 1 << 20}), 60 * 40, [&](App::LevelTask&, App::FinalBossBehaviour& boss) {
            if (boss.GetState() != App::FinalBossBehaviour::State::Fight ||
                boss.GetArm(true).state != App::FinalBossArm::Trembling) {
                return;
            }
            auto const& animation = boss.GetOwnerActor()->GetCurrentAnimation();
            bool const manic = animation && animation->GetAnimationName() == "manic";
            if (boss.IsShootingWave()) {
                (manic ? flashing : steady) += 1;
            } else {
                conjuring += 1;
                flashingHigh += manic ? 1 : 0;
            }
        });
    ASSERT_FALSE(watching.warnings.empty()) << "his hands never shake before he rises";
    EXPECT_GT(flashing, 0);
    EXPECT_EQ(steady, 0) << "frames of shaking hands without the flashing body";
    EXPECT_GT(conjuring, 0) << "no spawn wave watched";
    EXPECT_EQ(flashingHigh, 0) << "frames of a spawn wave with the flashing body";
    EXPECT_GE(*std::min_element(watching.warnings.begin(), watching.warnings.end()), 20 + longestRun);
}

// The camera holds still at each area while the fight lasts: the area's walls
// stand inside that view, so a hero steering either way stays in sight, and
// the hero knocked high by the killing landing is followed. Beating him
// finishes the arena, which has no exit: the run is stored.
TEST_F(BossLevelTest, TheHeroStaysInViewWhileReactingPlayBeatsTheBossOrHoldingLeftDuringAFight)
{
    struct Case {
        char const* name;
        Steering steering;
        bool beatsTheBoss;
    };
    for (Case const& c :
         {Case{"reacting", Steering::React, true}, Case{"left held in the fight", Steering::HoldLeftInFight, false}}) {
        SCOPED_TRACE(c.name);
        Outcome const run = Play(Steered(0, c.steering, 0), 60 * 60);
        EXPECT_EQ(run.unseen, 0) << "frames with the hero out of view";
        EXPECT_EQ(run.defeatedAt >= 0, c.beatsTheBoss) << "areas beaten: " << run.lastHit;
        if (c.beatsTheBoss) {
            EXPECT_EQ(run.deaths, 0);
            App::LevelProgress const stored = App::LevelProgress::ForLevel(*project, BossLevel);
            EXPECT_TRUE(stored.IsFinished());
            EXPECT_EQ(stored.GetCoinCount(), run.coins);
            // The jumps up to the killing landing; the hero bounces on after it.
            EXPECT_GT(stored.GetJumpCount(), 0);
            EXPECT_LE(stored.GetJumpCount(), run.jumps);
            EXPECT_EQ(stored.GotSalamander(), run.salamander);
        }
    }
}

// The killing landing is unmistakable: as the boss vanishes, a burst of
// particles shows where he was, in view, and in that frame the last area's
// lamp lights, so that every lamp in view is lit; they stay lit. (The burst's
// effect is one the hero also uses for his own death and keeps hidden until
// then, so a run without a death is the one to see it in.) His death still
// runs its three seconds, the HUD shown, before the ending takes over.
TEST_F(BossLevelTest, TheKillingLandingBlowsTheBossUpInViewAndLightsTheLastLampWhileHisDeathRunsItsLength)
{
    using State = App::FinalBossBehaviour::State;
    int frame = 0;
    int landing = -1;
    int defeated = -1;
    int hudHidden = -1;
    int dark = 0;
    int burstFrames = 0;
    bool burstAtLanding = false;
    auto burst = [](App::LevelTask const& level, App::FinalBossBehaviour& boss) {
        App::Camera const& camera = *level.GetActiveCamera();
        b2Vec2 const half = 0.5f * camera.GetViewSize();
        b2AABB const view{camera.GetPosition() - half, camera.GetPosition() + half};
        b2Vec2 const where = boss.GetOwnerActor()->GetPosition();
        b2AABB const near{where - b2Vec2(48.0f, 48.0f), where + b2Vec2(48.0f, 48.0f)};
        return std::any_of(level.GetObjects().begin(), level.GetObjects().end(), [&](auto const& object) {
            auto const effect = std::dynamic_pointer_cast<App::ParticleEffect>(object);
            return effect && effect->IsVisible() && effect->GetQuadCount() > 0 && Overlaps(effect->GetBounds(), view) &&
                   Overlaps(effect->GetBounds(), near);
        });
    };
    Outcome const run =
        Play(Steered(0, Steering::React, 0), 60 * 60, [&](App::LevelTask& level, App::FinalBossBehaviour& boss) {
            ++frame;
            if (landing < 0 && boss.GetState() == State::Dying) {
                landing = frame;
                burstAtLanding = burst(level, boss);
                LampsSeen const lamps = LampsInView(level);
                EXPECT_EQ(lamps.seen, 3);
                EXPECT_EQ(lamps.lit, 3) << "lamps lit in view in the killing landing's frame";
            }
            if (landing < 0) {
                return;
            }
            if (boss.GetState() == State::Dying && frame < landing + 30 && burst(level, boss)) {
                ++burstFrames;
            }
            std::vector<Block> const lamps = BlocksOf(level, "arena-lamp");
            dark += std::any_of(lamps.begin(), lamps.end(), [](Block const& lamp) { return !lamp.on; }) ? 1 : 0;
            if (defeated < 0 && boss.GetState() == State::Defeated) {
                defeated = frame;
            }
            std::shared_ptr<App::LevelLayer> const hud = level.FindLayer(HudLayer);
            if (hudHidden < 0 && hud && !hud->IsVisible()) {
                hudHidden = frame;
            }
        });
    ASSERT_GE(run.defeatedAt, 0) << "areas beaten: " << run.lastHit;
    EXPECT_EQ(run.deaths, 0);
    ASSERT_GE(landing, 0);
    EXPECT_TRUE(burstAtLanding);
    EXPECT_GE(burstFrames, 20) << "frames of the boss's first half second of dying that show a burst where he was";
    EXPECT_EQ(dark, 0) << "frames from the landing on with a lamp dark";
    EXPECT_GE(defeated - landing, 3 * 60 - 1) << "frames of his death";
    EXPECT_EQ(hudHidden, defeated) << "the ending takes over (the HUD goes) as his death ends";
}

// The story's hero, who takes the player's place in the closing scene, waits
// outside the level until then: before the ending the only hero to be seen
// in the arena is the player.
TEST_F(BossLevelTest, TheOnlyHeroInTheArenaBeforeTheEndingIsThePlayer)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    std::set<std::uint64_t> heroLooks;
    for (auto const& [name, source] : game.templates) {
        if (source.art == "hero" || source.art == "koveth") {
            heroLooks.insert(source.record.classId);
        }
    }
    std::shared_ptr<App::LevelTask> const level = Load(BossLevel);
    level->StartPendingObjects();
    std::shared_ptr<App::RuxPlayerBehaviour> const player = level->FindBehaviour<App::RuxPlayerBehaviour>();
    ASSERT_NE(player, nullptr);
    b2Vec2 const size = level->GetSize();
    for (auto const& object : level->GetObjects()) {
        auto const actor = std::dynamic_pointer_cast<App::Actor>(object);
        // The HUD's counters wear the hero's face too, on a layer of their own.
        if (!actor || actor == player->GetActor() || actor->GetLayer() != player->GetActor()->GetLayer() ||
            !actor->IsVisible() || !heroLooks.contains(actor->GetDataId())) {
            continue;
        }
        b2Vec2 const at = actor->GetPosition();
        b2Vec2 const half = actor->GetHalfSize();
        bool const inside =
            at.x + half.x > 0.0f && at.x - half.x < size.x && at.y + half.y > 0.0f && at.y - half.y < size.y;
        EXPECT_FALSE(inside) << "a hero stands at " << at.x << ", " << at.y;
    }
}

// The shoe icons light when a jump count under par is stored for the level
// (its level select's) and for every level of the world (the map's): the
// arena's is stored when the boss is beaten, as a level end stores one.
TEST_F(BossLevelTest, BeatingTheBossLightsTheArenasIconAndWithTheWorldsOtherLevelsTheMapsWorldIcon)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    auto const idOf = [&](char const* name) {
        for (Builder::LevelSource const& level : game.levels) {
            if (level.name == name) {
                return level.id;
            }
        }
        return std::uint64_t{0};
    };
    ASSERT_GE(Play(Reacting(0, Reactions{}), 60 * 60).defeatedAt, 0);
    App::PersistentData& stored = project->GetPersistentData();
    for (char const* other : {"w2-1", "w2-2", "w2-3"}) {
        std::string const key = "tobo-stats/" + std::to_string(idOf(other));
        stored.SetBool(key + "/finished", true, App::OnConflict::BoolOr, true);
        stored.SetInt(key + "/jump-count", 1, App::OnConflict::MinInt, true);
    }
    stored.Commit();

    struct Screen {
        char const* level;
        char const* shoe;     // the shoe icon's template there
        char const* pointsAt; // the level its icon stands for
    };
    for (Screen const& screen :
         {Screen{"w2-select", "select-shoe", "w2-4"}, Screen{"worlds", "medal-shoe", "w2-select"}}) {
        SCOPED_TRACE(screen.level);
        std::shared_ptr<App::LevelTask> const level = Load(idOf(screen.level));
        level->StartPendingObjects();
        ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
        level->OnUpdate(ts);
        int icons = 0;
        for (auto const& object : level->GetObjects()) {
            auto const icon = std::dynamic_pointer_cast<App::Actor>(object);
            if (!icon || icon->GetDataId() != game.templates.at(screen.shoe).record.classId ||
                icon->GetProperties().GetUInt64("level", 0) != idOf(screen.pointsAt)) {
                continue;
            }
            ++icons;
            ASSERT_NE(icon->GetCurrentAnimation(), nullptr);
            EXPECT_NE(icon->GetCurrentAnimation()->GetAnimationName(), "off");
        }
        EXPECT_EQ(icons, 1);
    }
}

// A death in the second or the third area restarts the hero at that area
// (its gate is a checkpoint he passes on the way in), with the areas before
// still won: their pits filled, their lamps lit, their walls open; the boss
// waits there, and reacting play beats him from there on.
TEST_F(BossLevelTest, ADeathInTheSecondOrThirdAreaRestartsTheHeroThereWithTheAreasBeforeStillWon)
{
    for (int const area : {1, 2}) {
        SCOPED_TRACE("a death in area " + std::to_string(area + 1));
        Player player = Reacting(0, Reactions{});
        player.dieIn = area;
        bool restarted = false;
        int restoring = 0;
        Outcome const run = Play(player, 60 * 120, [&](App::LevelTask& level, App::FinalBossBehaviour& boss) {
            std::shared_ptr<App::RuxPlayerBehaviour> const hero = level.FindBehaviour<App::RuxPlayerBehaviour>();
            bool const pending = level.IsRestorePending() || hero->IsDead();
            if (restarted || hero->GetDeathCount() == 0 || pending || restoring++ < 1) {
                return;
            }
            restarted = true;
            EXPECT_EQ(boss.GetAreaIndex(), area);
            EXPECT_NE(boss.GetState(), App::FinalBossBehaviour::State::Fight) << "the fight begins anew";
            std::vector<Block> const pits = BlocksOf(level, "pit-filler");
            std::vector<Block> const lamps = BlocksOf(level, "arena-lamp");
            ASSERT_EQ(pits.size(), 3u);
            ASSERT_EQ(lamps.size(), 9u);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(pits[static_cast<std::size_t>(k)].on, k < area) << "the pit of area " << k + 1;
                for (int lamp = k; lamp < 9; lamp += 3) {
                    EXPECT_EQ(lamps[static_cast<std::size_t>(lamp)].on, k < area) << "a lamp of area " << k + 1;
                }
            }
            // Past the areas won, with the boss's area ahead.
            float const x = hero->GetActor()->GetPosition().x;
            EXPECT_GT(x, pits[static_cast<std::size_t>(area - 1)].box.upperBound.x);
            EXPECT_LT(x, pits[static_cast<std::size_t>(area)].box.lowerBound.x);
        });
        EXPECT_TRUE(restarted);
        EXPECT_EQ(run.deaths, 1);
        EXPECT_GE(run.defeatedAt, 0) << "areas beaten: " << run.lastHit;
    }
}

using SampleTests::Shape;
using SampleTests::Shapes;

class ArenaViewTest : public ArenaRun, public testing::WithParamInterface<Shape> {
protected:
    ArenaViewTest() : ArenaRun(GetParam().width, GetParam().height) {}
};

// The boss's body, head, sleeves and hands as shown.
std::vector<b2AABB> ShownParts(App::FinalBossBehaviour& boss)
{
    std::vector<b2AABB> parts;
    for (std::shared_ptr<App::Actor> const& part :
         {boss.GetOwnerActor(), boss.GetHead().GetActor(), boss.GetArm(true).GetSleeve(), boss.GetArm(true).GetHand(),
          boss.GetArm(false).GetSleeve(), boss.GetArm(false).GetHand()}) {
        if (part && part->IsVisible()) {
            parts.push_back({part->GetPosition() - part->GetHalfSize(), part->GetPosition() + part->GetHalfSize()});
        }
    }
    return parts;
}

bool Contains(b2AABB const& outer, b2AABB const& box)
{
    return box.lowerBound.x >= outer.lowerBound.x && box.lowerBound.y >= outer.lowerBound.y &&
           box.upperBound.x <= outer.upperBound.x && box.upperBound.y <= outer.upperBound.y;
}

// Whether a shown object of the HUD's layer overlaps one of the boxes on the screen.
bool CoversHud(App::LevelTask const& level, App::FinalBossBehaviour& boss, std::vector<b2AABB> const& parts)
{
    App::Camera const& camera = *level.GetActiveCamera();
    for (auto const& object : level.GetObjects()) {
        auto const actor = std::dynamic_pointer_cast<App::Actor>(object);
        auto const layer = object->GetLayer();
        if (!layer || layer->GetId() != HudLayer || !layer->IsVisible() || object->GetObjectData() == nullptr ||
            (actor && !actor->IsVisible())) {
            continue;
        }
        float const* bounds = object->GetObjectData()->GetBounds();
        b2Vec2 const half(0.5f * (bounds[2] - bounds[0]), 0.5f * (bounds[3] - bounds[1]));
        b2AABB const hud{camera.WorldToScreen(object->GetPosition() - half, layer),
                         camera.WorldToScreen(object->GetPosition() + half, layer)};
        for (b2AABB const& box : parts) {
            b2AABB const shown{camera.WorldToScreen(box.lowerBound, boss.GetOwnerActor()->GetLayer()),
                               camera.WorldToScreen(box.upperBound, boss.GetOwnerActor()->GetLayer())};
            if (Overlaps(hud, shown)) {
                return true;
            }
        }
    }
    return false;
}

// What the player must read stands inside the view at every screen shape,
// with a margin: a tenth of the view's width from its sides and, from its
// top and bottom, a tenth of the 480-px width every shape shows at least
// (the view is only 320 px tall across a wide window).
constexpr float VerticalMargin = 48.0f;

b2AABB InnerView(App::Camera const& camera)
{
    b2Vec2 const view = camera.GetViewSize();
    return {camera.GetPosition() - 0.5f * view + b2Vec2(0.1f * view.x, VerticalMargin),
            camera.GetPosition() + 0.5f * view - b2Vec2(0.1f * view.x, VerticalMargin)};
}

// Whenever the boss is shown, from the arena's start through his waiting,
// his approach, his travel between areas and every fight, he stands whole
// inside that view (body, head, sleeves and hands), clear of the HUD, or
// wholly out of it: never half in, never sunk in the ground.
TEST_P(ArenaViewTest, TheBossIsWholeInsideTheViewClearOfTheHudOrWhollyOutOfItWheneverHeIsShown)
{
    std::set<App::FinalBossBehaviour::State> states;
    int worst = 0;
    Outcome const run = Play(Reacting(0, Reactions{}), 60 * 120, [&](App::LevelTask& level,
                                                                      App::FinalBossBehaviour& boss) {
        if (boss.GetState() > App::FinalBossBehaviour::State::Fight) {
            return;
        }
        App::Camera const& camera = *level.GetActiveCamera();
        b2AABB const inner = InnerView(camera);
        b2AABB const view{camera.GetPosition() - 0.5f * camera.GetViewSize(),
                          camera.GetPosition() + 0.5f * camera.GetViewSize()};
        std::vector<b2AABB> const parts = ShownParts(boss);
        bool const whole = std::all_of(parts.begin(), parts.end(), [&](b2AABB const& b) { return Contains(inner, b); });
        bool const out = std::none_of(parts.begin(), parts.end(), [&](b2AABB const& b) { return Overlaps(view, b); });
        std::ostringstream where;
        where << "state " << static_cast<int>(boss.GetState()) << ", area " << boss.GetAreaIndex() + 1
              << ", view at " << camera.GetPosition().x << ", " << camera.GetPosition().y;
        if (!parts.empty()) {
            states.insert(boss.GetState());
        }
        if (!whole && !out && worst++ < 3) {
            b2AABB all = parts.front();
            for (b2AABB const& b : parts) {
                all.Combine(b);
            }
            ADD_FAILURE() << where.str() << ": the boss at " << all.lowerBound.x << ".." << all.upperBound.x << ", "
                          << all.lowerBound.y << ".." << all.upperBound.y << " is half in the view's "
                          << inner.lowerBound.x << ".." << inner.upperBound.x << ", " << inner.lowerBound.y << ".."
                          << inner.upperBound.y;
        }
        if (whole && CoversHud(level, boss, parts) && worst++ < 3) {
            ADD_FAILURE() << where.str() << ": the boss covers the HUD";
        }
        // Above the ground on his way to the first area (in a fight he comes
        // down into his pit, and a hit catches him there).
        float const ground = FloorAt(level).ground;
        if (boss.GetState() < App::FinalBossBehaviour::State::Travel && !parts.empty() &&
            boss.GetOwnerActor()->GetPosition().y - boss.GetOwnerActor()->GetHalfSize().y < ground && worst++ < 3) {
            ADD_FAILURE() << where.str() << ": the boss is sunk in the ground";
        }
    });
    using State = App::FinalBossBehaviour::State;
    EXPECT_EQ(states, (std::set<State>{State::Waiting, State::Approach, State::Travel, State::Fight}));
    EXPECT_GE(run.defeatedAt, 0) << "areas beaten: " << run.lastHit;
}

// In each fight, once the camera has settled on the area, the boss wherever
// he hovers (high beside his pit or down in it) and his pit's whole opening
// stand inside the view; the pit reads as a hole until the area is won, and
// the lamps of the areas won so far are lit in view.
TEST_P(ArenaViewTest, TheBossAndHisPitStandInsideTheViewInEveryFightWithTheLampsOfTheAreasWon)
{
    std::set<int> fights;
    int worst = 0;
    Outcome const run = Play(Reacting(0, Reactions{}), 60 * 120, [&](App::LevelTask& level,
                                                                      App::FinalBossBehaviour& boss) {
        if (boss.GetState() != App::FinalBossBehaviour::State::Fight || boss.GetCameraBlend() > 0.0f) {
            return;
        }
        std::shared_ptr<App::Camera> const camera = level.GetActiveCamera();
        b2AABB const inner = InnerView(*camera);
        std::vector<b2AABB> const parts = ShownParts(boss);
        Floor const floor = FloorAt(level);
        b2AABB const pit{{floor.pit, floor.ground}, {floor.pitEnd, floor.ground}};
        fights.insert(boss.GetAreaIndex());
        std::string const where = "area " + std::to_string(boss.GetAreaIndex() + 1) + ", view at " +
                                  std::to_string(camera->GetPosition().x) + ", " +
                                  std::to_string(camera->GetPosition().y);
        ASSERT_GE(parts.size(), 2u) << where << ": no body or head shown";
        for (b2AABB const& box : parts) {
            if (!Contains(inner, box) && worst++ < 3) {
                ADD_FAILURE() << where << ": a part of the boss at " << box.lowerBound.x << ".." << box.upperBound.x
                              << ", " << box.lowerBound.y << ".." << box.upperBound.y << " leaves the view";
            }
        }
        if (!Contains(inner, pit) && worst++ < 3) {
            ADD_FAILURE() << where << ": the pit at " << floor.pit << ".." << floor.pitEnd << " leaves the view";
        }
        if (CoversHud(level, boss, parts) && worst++ < 3) {
            ADD_FAILURE() << where << ": the boss covers the HUD";
        }
        // The lamps: those of the areas won so far lit, the rest dark, all in view.
        LampsSeen const lamps = LampsInView(level);
        EXPECT_EQ(lamps.seen, 3) << where;
        EXPECT_EQ(lamps.lit, boss.GetAreaIndex()) << where;
    });
    EXPECT_EQ(fights, (std::set<int>{0, 1, 2}));
    EXPECT_GE(run.defeatedAt, 0) << "areas beaten: " << run.lastHit;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ArenaViewTest, testing::ValuesIn(Shapes),
                         [](testing::TestParamInfo<Shape> const& info) { return std::string(info.param.name); });

// The arena's layout as the level lays it out: each area's pit, the wall
// that shuts behind the hero when its fight begins, and the gate (a
// checkpoint) on the way into it after the first.
struct AreaLayout {
    float wallFace = 0.0f; // the shutting wall's right face
    float wallBack = 0.0f; // its left face
    float pit = 0.0f;      // the pit's left edge
    float gate = 0.0f;     // the gate's centre, 0 for the first area
};

std::vector<AreaLayout> Layout(App::LevelTask const& level)
{
    std::vector<AreaLayout> areas;
    std::vector<Block> const walls = BlocksOf(level, "block");
    std::vector<float> gates;
    for (auto const& object : level.GetObjects()) {
        if (auto const actor = std::dynamic_pointer_cast<App::Actor>(object);
            actor && actor->GetDataId() == TemplateId("arena-gate")) {
            gates.push_back(actor->GetPosition().x);
        }
    }
    std::sort(gates.begin(), gates.end());
    for (Block const& pit : BlocksOf(level, "pit-filler")) {
        AreaLayout area;
        area.pit = pit.box.lowerBound.x;
        for (Block const& wall : walls) {
            if (wall.box.upperBound.x <= area.pit && wall.box.upperBound.x > area.wallFace) {
                area.wallFace = wall.box.upperBound.x;
                area.wallBack = wall.box.lowerBound.x;
            }
        }
        for (float const gate : gates) {
            if (gate < area.wallBack) {
                area.gate = gate;
            }
        }
        areas.push_back(area);
    }
    return areas;
}

class ArenaStopTest : public ArenaRun, public testing::WithParamInterface<Shape> {
protected:
    ArenaStopTest() : ArenaRun(GetParam().width, GetParam().height) {}
};

// A player who stops anywhere on the way into an area, from its gate to its
// pit, is never left looking at an idle boss: short of the area's wall the
// boss is nowhere in view, and past it the fight begins at once (the wall
// shuts behind the hero, however far the camera leads him on this window),
// with the boss whole in view once the camera holds the area; from every
// start, the run goes on to beat him.
TEST_P(ArenaStopTest, APlayerWhoStopsOnTheWayIntoAnAreaSeesItsFightBeginOrNoBossAtAll)
{
    std::vector<AreaLayout> layout;
    {
        std::shared_ptr<App::LevelTask> const level = Load(BossLevel);
        level->StartPendingObjects();
        layout = Layout(*level);
    }
    ASSERT_EQ(layout.size(), 3u);
    for (std::size_t area = 0; area < layout.size(); ++area) {
        AreaLayout const& a = layout[area];
        std::vector<std::pair<char const*, float>> spots{{"just past the wall", a.wallFace + HeroHalf + 10.0f},
                                                         {"mid-floor", 0.5f * (a.wallFace + a.pit)},
                                                         {"at the pit's edge", a.pit - HeroHalf - 6.0f}};
        if (a.gate > 0.0f) {
            spots.insert(spots.begin(), {{"just past the gate", a.gate + 48.0f},
                                         {"just short of the wall", a.wallBack - HeroHalf - 8.0f}});
        }
        for (auto const& [name, x] : spots) {
            for (int const wait : {0, 60}) {
                std::ostringstream trace;
                trace << "area " << area + 1 << ", stopping " << name << " from frame " << wait;
                SCOPED_TRACE(trace.str());
                Player player = Reacting(wait, Reactions{});
                player.stopIn = static_cast<int>(area);
                player.stopAt = x;
                player.stopFor = 120;
                int fightAt = -1;
                int frame = 0;
                int faults = 0;
                Outcome const run = Play(player, 60 * 120, [&](App::LevelTask& level, App::FinalBossBehaviour& boss) {
                    ++frame;
                    if (boss.GetAreaIndex() != static_cast<int>(area)) {
                        return;
                    }
                    App::Camera const& camera = *level.GetActiveCamera();
                    float const heroX = level.FindBehaviour<App::RuxPlayerBehaviour>()->GetActor()->GetPosition().x;
                    bool const fight = boss.GetState() == App::FinalBossBehaviour::State::Fight;
                    if (!fight) {
                        if (heroX - HeroHalf > a.wallFace + 16.0f && faults++ == 0) {
                            ADD_FAILURE() << "the hero at " << heroX << " is in the area and its fight has not begun";
                        }
                        b2AABB const view{camera.GetPosition() - 0.5f * camera.GetViewSize(),
                                          camera.GetPosition() + 0.5f * camera.GetViewSize()};
                        std::vector<b2AABB> const parts = ShownParts(boss);
                        bool const seen = std::any_of(parts.begin(), parts.end(),
                                                      [&](b2AABB const& b) { return Overlaps(view, b); });
                        if (a.gate > 0.0f && heroX > a.gate && seen && faults++ == 0) {
                            ADD_FAILURE() << "the hero at " << heroX << " looks at the boss before the fight";
                        }
                        return;
                    }
                    if (fightAt < 0) {
                        fightAt = frame;
                    }
                    if (frame == fightAt + 70) {
                        std::vector<b2AABB> const parts = ShownParts(boss);
                        b2AABB const inner = InnerView(camera);
                        EXPECT_GE(parts.size(), 2u) << "the boss is not shown";
                        EXPECT_TRUE(std::all_of(parts.begin(), parts.end(),
                                                [&](b2AABB const& b) { return Contains(inner, b); }))
                            << "the boss is not whole in view";
                        EXPECT_TRUE(BlocksOf(level, "block")[2 * area].on) << "the wall behind the hero is open";
                    }
                });
                EXPECT_GE(fightAt, 0);
                EXPECT_EQ(run.deaths, 0);
                EXPECT_GE(run.defeatedAt, 0) << "areas beaten: " << run.lastHit;
            }
        }
    }
}

// The narrowest, the usual and a wide window, whose cameras lead the hero by
// different distances.
constexpr Shape StopShapes[] = {{"4_3_small", 640, 480}, {"3_2", 960, 640}, {"8_3", 1600, 600}};

INSTANTIATE_TEST_SUITE_P(Shapes, ArenaStopTest, testing::ValuesIn(StopShapes),
                         [](testing::TestParamInfo<Shape> const& info) { return std::string(info.param.name); });

} // namespace

