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
#include "util/Properties.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

constexpr float FrameTime = 1.0f / 60.0f;
constexpr std::uint64_t BossLevel = 161899780601;

class BossLevelTest : public SampleTests::SampleGameFixture {};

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
    EXPECT_FLOAT_EQ(level->GetActiveCamera()->GetPosition().x, 1200.0f);
}

// Whether the hero's centre lies in what the camera shows.
bool InView(App::Camera const& camera, App::Actor const& hero)
{
    b2Vec2 const offset = hero.GetPosition() - camera.GetPosition();
    b2Vec2 const half = 0.5f * camera.GetViewSize();
    return std::fabs(offset.x) <= half.x && std::fabs(offset.y) <= half.y;
}

// The camera holds still at each area while the fight lasts: the area's walls
// stand inside that view, so a hero steering either way stays in sight, and
// the hero knocked high by the killing landing is followed. Holding right
// alone carries the hero up each area's steps and onto the boss.
TEST_F(BossLevelTest, TheHeroStaysInViewWhileHoldingRightBeatsTheBossOrHoldingLeftDuringAFight)
{
    struct Case {
        char const* name;
        float steerAfterFightBegins; // the pointer's x once the first fight begins
        bool beatsTheBoss;
    };
    for (Case const& c : {Case{"right held", 900.0f, true}, Case{"left held in the fight", 60.0f, false}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<App::LevelTask> const level = Load(BossLevel);
        level->StartPendingObjects();
        std::shared_ptr<App::FinalBossBehaviour> const boss = level->FindBehaviour<App::FinalBossBehaviour>();
        std::shared_ptr<App::RuxPlayerBehaviour> const player = level->FindBehaviour<App::RuxPlayerBehaviour>();
        ASSERT_NE(boss, nullptr);
        ASSERT_NE(player, nullptr);
        std::shared_ptr<App::Actor> const hero = player->GetActor();
        std::shared_ptr<App::Camera> const camera = level->GetActiveCamera();
        float pointerX = 900.0f;
        engine.PointerPressed(1, pointerX, 320.0f, 0.0f);
        int unseen = 0;
        int frame = 0;
        int defeatedAt = -1;
        for (; frame < 60 * 60 && (defeatedAt < 0 || frame < defeatedAt + 60); ++frame) {
            ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
            level->OnUpdate(ts);
            engine.Update(ts);
            if (boss->GetState() == App::FinalBossBehaviour::State::Fight && pointerX != c.steerAfterFightBegins) {
                engine.PointerReleased(1, pointerX, 320.0f, FrameTime * static_cast<float>(frame));
                pointerX = c.steerAfterFightBegins;
                engine.PointerPressed(1, pointerX, 320.0f, FrameTime * static_cast<float>(frame));
            }
            if (defeatedAt < 0 && boss->GetState() == App::FinalBossBehaviour::State::Defeated) {
                defeatedAt = frame;
            }
            if (!InView(*camera, *hero) && unseen++ == 0) {
                ADD_FAILURE() << "frame " << frame << ": the hero at " << hero->GetPosition().x << ", "
                              << hero->GetPosition().y << " is out of the view at " << camera->GetPosition().x
                              << ", " << camera->GetPosition().y;
            }
        }
        engine.PointerReleased(1, pointerX, 320.0f, FrameTime * static_cast<float>(frame));
        EXPECT_EQ(unseen, 0) << "frames with the hero out of view";
        EXPECT_EQ(defeatedAt >= 0, c.beatsTheBoss) << "boss in area " << boss->GetAreaIndex() + 1;
        if (c.beatsTheBoss) {
            EXPECT_EQ(player->GetDeathCount(), 0);
            // Beating him finishes the arena, which has no exit: the run is stored.
            App::LevelProgress const stored = App::LevelProgress::ForLevel(*project, BossLevel);
            EXPECT_TRUE(stored.IsFinished());
            EXPECT_EQ(stored.GetCoinCount(), player->GetCoinsCollected());
            // The jumps up to the killing landing; the hero bounces on after it.
            EXPECT_GT(stored.GetJumpCount(), 0);
            EXPECT_LE(stored.GetJumpCount(), player->GetJumpCount());
            EXPECT_EQ(stored.GotSalamander(), player->IsSalamanderCollected());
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
    {
        std::shared_ptr<App::LevelTask> const level = Load(BossLevel);
        level->StartPendingObjects();
        std::shared_ptr<App::FinalBossBehaviour> const boss = level->FindBehaviour<App::FinalBossBehaviour>();
        ASSERT_NE(boss, nullptr);
        engine.PointerPressed(1, 900.0f, 320.0f, 0.0f);
        for (int frame = 0; frame < 60 * 60 && boss->GetState() != App::FinalBossBehaviour::State::Defeated; ++frame) {
            ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
            level->OnUpdate(ts);
            engine.Update(ts);
        }
        engine.PointerReleased(1, 900.0f, 320.0f, 0.0f);
        ASSERT_EQ(boss->GetState(), App::FinalBossBehaviour::State::Defeated);
    }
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
