#include "SampleGameFixture.h"

#include "builder/Sample.h"

#include "game/behaviours/boss/FinalBossBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelProgress.h"
#include "game/level/LevelTask.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/objects/Camera.h"
#include "game/objects/Actor.h"

#include "persistence/PersistentData.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "util/Properties.h"
#include "util/FourCC.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

constexpr float FrameTime = 1.0f / 60.0f;
constexpr std::uint64_t BossLevel = 161899780601;

// Whether the hero's centre lies in what the camera shows.
bool InView(App::Camera const& camera, App::Actor const& hero)
{
    b2Vec2 const offset = hero.GetPosition() - camera.GetPosition();
    b2Vec2 const half = 0.5f * camera.GetViewSize();
    return std::fabs(offset.x) <= half.x && std::fabs(offset.y) <= half.y;
}

// How a player who reads the boss answers him in each area, in frames after
// what the screen shows: the fight begins with the boss hanging high over his
// open pit, so the player lets go of the right arrow and the hero bounces in
// place; when he comes down into the pit, his top below the ground's edge,
// the player holds right again and the hero runs onto him.
struct Reactions {
    int letGo = 20;
    int go = 20;
};

// The ways a run may steer: reacting as above; reacting up to an area and
// holding right alone from there on; holding left once a fight has begun.
enum class Steering { React, HoldRight, HoldLeftInFight };

struct Outcome {
    int defeatedAt = -1;
    int deaths = 0;
    int unseen = 0;  // frames with a living hero out of the view
    int lastHit = 0; // the areas beaten when the run ends
    bool hitWhileHoldingRight = false;
    int coins = 0;
    int jumps = 0;
    bool salamander = false;
};

class BossLevelTest : public SampleTests::SampleGameFixture {
protected:
    void Key(char const* name, bool held)
    {
        std::uint32_t const key = ZUtil::FourCC(name).GetValue();
        if (held) {
            engine.GetBufferedKeyboardInput()->OnKeyDown(key);
        } else {
            engine.GetBufferedKeyboardInput()->OnKeyUp(key);
        }
    }

    // Plays the arena from a fresh load: no key until frame `wait`, then
    // steering as asked (the reactions from area `reactUntil` on are left
    // out: right is held instead), for at most `frames` frames or a second
    // past the boss's defeat.
    Outcome Play(int wait, Reactions const& reactions, Steering steering, int reactUntil, int frames)
    {
        std::shared_ptr<App::LevelTask> const level = Load(BossLevel);
        level->StartPendingObjects();
        std::shared_ptr<App::FinalBossBehaviour> const boss = level->FindBehaviour<App::FinalBossBehaviour>();
        std::shared_ptr<App::RuxPlayerBehaviour> const player = level->FindBehaviour<App::RuxPlayerBehaviour>();
        std::shared_ptr<App::Camera> const camera = level->GetActiveCamera();
        Outcome out;
        if (!boss || !player || !camera) {
            ADD_FAILURE() << "the arena has no boss, hero or camera";
            return out;
        }
        std::shared_ptr<App::Actor> const hero = player->GetActor();
        int right = 0; // -1 left, 0 none, 1 right
        int fightAt = -1;
        int lowAt = -1;
        int areas = 0;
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
        for (int frame = 0; frame < frames && (out.defeatedAt < 0 || frame < out.defeatedAt + 60); ++frame) {
            bool const fight = boss->GetState() == App::FinalBossBehaviour::State::Fight;
            bool const reacting = steering == Steering::React ||
                                  (steering == Steering::HoldRight && boss->GetAreaIndex() < reactUntil);
            int want = frame < wait ? 0 : 1;
            if (!fight) {
                fightAt = -1;
                lowAt = -1;
            } else if (want != 0) {
                fightAt = fightAt < 0 ? frame : fightAt;
                if (lowAt < 0 && boss->GetOwnerActor()->GetPosition().y < camera->GetPosition().y - 40.0f) {
                    lowAt = frame;
                }
                if (steering == Steering::HoldLeftInFight) {
                    want = -1;
                } else if (reacting && frame >= fightAt + reactions.letGo &&
                           (lowAt < 0 || frame < lowAt + reactions.go)) {
                    want = 0;
                }
            }
            steer(want);
            ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
            level->OnUpdate(ts);
            engine.Update(ts);
            if (boss->GetAreaIndex() > areas && !reacting) {
                out.hitWhileHoldingRight = true;
            }
            areas = boss->GetAreaIndex();
            out.lastHit = areas;
            if (out.defeatedAt < 0 && boss->GetState() == App::FinalBossBehaviour::State::Defeated) {
                out.defeatedAt = frame;
            }
            if (!player->IsDead() && !level->IsRestorePending() && !InView(*camera, *hero) && out.unseen++ == 0) {
                ADD_FAILURE() << "frame " << frame << ": the hero at " << hero->GetPosition().x << ", "
                              << hero->GetPosition().y << " is out of the view at " << camera->GetPosition().x
                              << ", " << camera->GetPosition().y;
            }
        }
        steer(0);
        out.deaths = player->GetDeathCount();
        out.coins = player->GetCoinsCollected();
        out.jumps = player->GetJumpCount();
        out.salamander = player->IsSalamanderCollected();
        return out;
    }
};

// The seven first presses of a run, spread over one bounce of the hero.
constexpr int StartFrames[] = {0, 10, 20, 30, 40, 50, 60};

// The last level of the last world: holding right releases the boss at its
// trigger and walks the hero to the first arena area, where the fight begins.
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
    EXPECT_FLOAT_EQ(level->GetActiveCamera()->GetPosition().x, 1216.0f);
}

// Each area asks the player to read the boss: he hangs high over his open
// pit until his hands shoot, and comes down into it only then. Holding right
// alone runs the hero into the pit under him, whenever the first press
// comes, in the first area and, after reacting play has beaten the ones
// before, in the second and the third.
TEST_F(BossLevelTest, HoldingRightAloneBeatsTheBossInNoArea)
{
    for (int const area : {0, 1, 2}) {
        for (int const wait : StartFrames) {
            SCOPED_TRACE("right held alone in area " + std::to_string(area + 1) + " from frame " +
                         std::to_string(wait));
            Outcome const run = Play(wait, Reactions{}, Steering::HoldRight, area, 60 * 60);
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
            Outcome const run = Play(wait, reactions, Steering::React, 0, 60 * 90);
            EXPECT_GE(run.defeatedAt, 0) << "areas beaten: " << run.lastHit;
            EXPECT_EQ(run.deaths, 0);
            EXPECT_EQ(run.unseen, 0) << "frames with the hero out of view";
        }
    }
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
    for (Case const& c : {Case{"reacting", Steering::React, true}, Case{"left held in the fight", Steering::HoldLeftInFight, false}}) {
        SCOPED_TRACE(c.name);
        Outcome const run = Play(0, Reactions{}, c.steering, 0, 60 * 60);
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
    ASSERT_GE(Play(0, Reactions{}, Steering::React, 0, 60 * 60).defeatedAt, 0);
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

} // namespace

