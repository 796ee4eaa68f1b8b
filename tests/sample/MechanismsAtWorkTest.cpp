// Each family of mechanism the sample places, played in its real level: it
// does what it is there for, and the looks it sets exist in its art.
#include "SampleGameFixture.h"

#include "builder/Sample.h"

#include "game/behaviours/boss/FinalBossBehaviour.h"
#include "game/behaviours/goals/CheckpointBehaviour.h"
#include "game/behaviours/orbits/OrbitingObjectBehaviour.h"
#include "game/behaviours/platforms/CrumblingPlatformBehaviour.h"
#include "game/behaviours/platforms/DiagonalBehaviour.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/behaviours/switches/AlternatorBlockBehaviour.h"
#include "game/behaviours/switches/AlternatorSwitchBehaviour.h"
#include "game/behaviours/switches/AlternatorTimerSwitchBehaviour.h"
#include "game/behaviours/surfaces/SpringBehaviour.h"
#include "game/behaviours/switches/SpikeGroupBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "game/objects/ActletMatrix.h"
#include "game/objects/BehaviourLookup.h"
#include "game/objects/Actor.h"
#include "game/objects/Camera.h"
#include "game/objects/TextObject.h"
#include "game/physics/CollisionWorld.h"
#include "game/ui/EndOfGameCutsceneController.h"
#include "game/ui/HUDController.h"
#include "game/ui/WorldButtons.h"
#include "game/level/LevelProgress.h"
#include "persistence/PersistentData.h"

#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/Engine.h"
#include "util/FourCC.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float FrameTime = 1.0f / 60.0f;

class MechanismsAtWorkTest : public SampleTests::SampleGameFixture {
protected:
    std::shared_ptr<App::LevelTask> Play(char const* name)
    {
        for (auto const& [id, file] : project->GetLevelTable()) {
            if (file == std::string(name) + ".plevel") {
                std::shared_ptr<App::LevelTask> level = Load(id);
                level->StartPendingObjects();
                m_Level = level;
                m_Hero = level->FindBehaviour<App::RuxPlayerBehaviour>();
                return level;
            }
        }
        ADD_FAILURE() << "no level " << name;
        return nullptr;
    }

    void Frame()
    {
        ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
        m_Level->OnUpdate(ts);
        engine.Update(ts);
    }

    // Runs frames until `done` holds or `seconds` of play have passed; the
    // frames it took.
    int RunUntil(float seconds, std::function<bool()> const& done)
    {
        int const frames = static_cast<int>(seconds * 60.0f);
        for (int frame = 0; frame < frames; ++frame) {
            if (done()) {
                return frame;
            }
            Frame();
        }
        return done() ? frames : -1;
    }

    void RunFor(float seconds)
    {
        RunUntil(seconds, [] { return false; });
    }

    // The hero placed at a point of the level (pixels), still steerable by
    // nothing: it bounces where it lands.
    void PutHero(b2Vec2 const& at)
    {
        ASSERT_NE(m_Hero, nullptr);
        m_Hero->SetInputDisabled(true);
        m_Hero->GetBody()->SetTransform((1.0f / App::CollisionWorld::PixelsPerMetre) * at, 0.0f);
        m_Hero->GetBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        // The actor follows its body only at the late update: behaviours that
        // read its position in the next step see the new place.
        m_Hero->GetActor()->SetPosition(at);
    }

    std::uint64_t TemplateId(char const* name) const { return m_Game.templates.at(name).record.classId; }

    std::uint64_t LevelId(char const* name) const
    {
        for (auto const& [id, file] : project->GetLevelTable()) {
            if (file == std::string(name) + ".plevel") {
                return id;
            }
        }
        return 0;
    }

    b2Vec2 HeroAt() const { return m_Hero->GetActor()->GetPosition(); }

    // Presses or lets go the key of that name ("left", "rght").
    void Hold(char const* name, bool held)
    {
        std::uint32_t const key = ZUtil::FourCC(name).GetValue();
        if (held) {
            engine.GetBufferedKeyboardInput()->OnKeyDown(key);
        } else {
            engine.GetBufferedKeyboardInput()->OnKeyUp(key);
        }
    }

    // A way of playing a level: from each step's frame (counted from the
    // level's start) on, its key is held, or none.
    struct Step {
        int frame;
        char const* key;
    };
    using Steps = std::vector<Step>;

    // Plays the loaded level for up to a minute, or until the hero wins or
    // dies, holding each frame the key `choose` names for it; the steps it took.
    Steps Drive(std::function<char const*(int)> const& choose)
    {
        Steps steps;
        char const* held = nullptr;
        int const deaths = m_Hero->GetDeathCount(); // a restored hero plays on from there
        for (int frame = 0; frame < 60 * 60 && !m_Hero->HasWon() && m_Hero->GetDeathCount() == deaths; ++frame) {
            char const* const want = choose(frame);
            if (want != held) {
                if (held != nullptr) {
                    Hold(held, false);
                }
                if (want != nullptr) {
                    Hold(want, true);
                }
                held = want;
                steps.push_back({frame, want});
            }
            Frame();
        }
        if (held != nullptr) {
            Hold(held, false);
        }
        return steps;
    }

    // Plays the level by a script of steps; whether the hero won.
    bool Wins(char const* name, Steps const& script)
    {
        if (Play(name) == nullptr) {
            return false;
        }
        Drive([&](int frame) {
            char const* key = nullptr;
            for (Step const& step : script) {
                key = step.frame <= frame ? step.key : key;
            }
            return key;
        });
        return m_Hero->HasWon();
    }

    // What a player sees, and what it does about it: the key it holds from
    // a reaction time after it saw that.
    struct Reaction {
        std::function<bool()> seen;
        char const* key;
        int after = 30; // frames: the time a person takes to react, or waits
    };

    // Plays the loaded level holding right from the frame `wait`, then making
    // each reaction in turn; the steps it took.
    Steps React(int wait, std::vector<Reaction> const& reactions)
    {
        std::size_t next = 0;
        int seenAt = -1;
        char const* held = nullptr;
        return Drive([&](int frame) {
            if (frame == wait) {
                held = "rght";
            }
            if (frame >= wait && next < reactions.size()) {
                if (seenAt < 0 && reactions[next].seen()) {
                    seenAt = frame;
                }
                if (seenAt >= 0 && frame >= seenAt + reactions[next].after) {
                    held = reactions[next++].key;
                    seenAt = -1;
                }
            }
            return held;
        });
    }

    // The reacting play `reacted` still wins with each reaction (each step
    // after the first press of right) made 20 frames earlier or later.
    void ExpectEachReactionHasAWindow(char const* name, Steps const& reacted)
    {
        for (std::size_t i = 1; i < reacted.size(); ++i) {
            for (int const shift : {-20, 20}) {
                Steps script = reacted;
                script[i].frame += shift;
                EXPECT_TRUE(Wins(name, script))
                    << "step " << i << " (" << (script[i].key ? script[i].key : "let go") << " at frame "
                    << reacted[i].frame << ") moved by " << shift << " frames: the hero "
                    << (m_Hero->GetDeathCount() > 0 ? "died" : "stays") << " at " << HeroAt().x << ", " << HeroAt().y;
            }
        }
    }

    // A block or spike group of the level: its behaviour of class B and
    // the span it covers across.
    template <class B>
    struct Placed {
        std::shared_ptr<B> behaviour;
        float left, right;
    };

    // The groups of the template with a behaviour of class B, from the left.
    template <class B>
    std::vector<Placed<B>> GroupsOf(char const* templateName) const
    {
        std::vector<Placed<B>> groups;
        for (auto const& object : m_Level->GetObjects()) {
            auto const cells = std::dynamic_pointer_cast<App::ActletMatrix>(object);
            if (!cells || object->GetDataId() != TemplateId(templateName)) {
                continue;
            }
            for (auto const& behaviour : object->GetBehaviours()) {
                if (auto const b = std::dynamic_pointer_cast<B>(behaviour)) {
                    float const x = cells->GetPosition().x;
                    float const half = cells->GetHalfSize().x;
                    groups.push_back({b, x - half, x + half});
                }
            }
        }
        std::sort(groups.begin(), groups.end(), [](auto const& a, auto const& b) { return a.left < b.left; });
        return groups;
    }

    std::vector<std::shared_ptr<App::Actor>> ActorsOf(char const* templateName) const
    {
        std::vector<std::shared_ptr<App::Actor>> actors;
        for (auto const& object : m_Level->GetObjects()) {
            if (object->GetDataId() == TemplateId(templateName)) {
                if (auto actor = std::dynamic_pointer_cast<App::Actor>(object)) {
                    actors.push_back(actor);
                }
            }
        }
        return actors;
    }

    Builder::SampleGame const m_Game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    std::shared_ptr<App::LevelTask> m_Level;
    std::shared_ptr<App::RuxPlayerBehaviour> m_Hero;
};

// Whether a point of the level lies in the camera's view.
bool InView(App::Camera const& camera, b2Vec2 const& at)
{
    b2Vec2 const fromCamera = at - camera.GetPosition();
    b2Vec2 const halfView = 0.5f * camera.GetViewSize();
    return std::fabs(fromCamera.x) <= halfView.x && std::fabs(fromCamera.y) <= halfView.y;
}

// The clip an actor shows, by name; empty when it shows nothing drawable.
std::string Showing(App::Actor const& actor)
{
    std::shared_ptr<App::AnimationInstance> const& current = actor.GetCurrentAnimation();
    if (!current || current->GetCurrentFrame().texture == 0) {
        return "";
    }
    return current->GetAnimationName();
}

TEST_F(MechanismsAtWorkTest, ACheckpointFiresAtTheHerosTouchAndADeathReturnsThere)
{
    ASSERT_NE(Play("w1-2"), nullptr);
    std::shared_ptr<App::CheckpointBehaviour> const checkpoint = m_Level->FindBehaviour<App::CheckpointBehaviour>();
    ASSERT_NE(checkpoint, nullptr);
    std::shared_ptr<App::Actor> const flag = ActorsOf("checkpoint").at(0);
    b2Vec2 const at = flag->GetPosition();
    PutHero(at);
    ASSERT_GE(RunUntil(1.0f, [&] { return checkpoint->GetState() == App::CheckpointBehaviour::Fired; }), 0)
        << "the hero's touch does not fire the checkpoint";
    EXPECT_EQ(Showing(*flag), "save");

    // Somewhere else, the hero dies: the level comes back with the hero at
    // the checkpoint, not at the level's start.
    RunFor(0.2f);
    PutHero(at + b2Vec2(320.0f, 0.0f));
    RunFor(0.2f);
    m_Hero->OnHitByEnemy();
    ASSERT_GE(RunUntil(1.0f, [&] { return m_Hero->IsDead(); }), 0);
    ASSERT_GE(RunUntil(5.0f, [&] { return !m_Hero->IsDead(); }), 0) << "the hero never comes back";
    b2Vec2 const back = m_Hero->GetActor()->GetPosition();
    EXPECT_NEAR(back.x, at.x, 48.0f);
    EXPECT_NEAR(back.y, at.y, 64.0f);
}

TEST_F(MechanismsAtWorkTest, TheCannonsCompanionCirclesItAndItsBulletsFlyAtTheHero)
{
    ASSERT_NE(Play("w2-3"), nullptr);
    std::shared_ptr<App::OrbitingObjectBehaviour> const orbit = m_Level->FindBehaviour<App::OrbitingObjectBehaviour>();
    ASSERT_NE(orbit, nullptr);
    std::shared_ptr<App::Actor> const cannon = ActorsOf("cannon").at(0);
    std::shared_ptr<App::Actor> const ball = orbit->GetCompanion();
    ASSERT_NE(ball, nullptr);
    std::vector<std::shared_ptr<App::Actor>> const bullets = ActorsOf("bullet");
    ASSERT_FALSE(bullets.empty());

    // The hero on the ground below and to the right of the cannon, in view.
    PutHero(cannon->GetPosition() + b2Vec2(96.0f, -96.0f));
    std::set<int> quarters; // of the circle the companion passed through
    float farthestOff = 0.0f; // of the companion from its circle of 40 pixels
    float longestFlight = 0.0f;
    float worstAim = 1.0f; // the cosine between a flight and the way to the hero
    // Of each bullet in flight: where it was first seen, and the hero then.
    std::map<App::Actor const*, std::pair<b2Vec2, b2Vec2>> launchedAt;
    for (int frame = 0; frame < 5 * 60; ++frame) {
        Frame();
        b2Vec2 const offset = ball->GetPosition() - cannon->GetPosition();
        farthestOff = std::max(farthestOff, std::fabs(offset.Length() - 40.0f));
        quarters.insert(static_cast<int>(std::floor(std::atan2(offset.y, offset.x) / (0.5f * b2_pi))));
        for (auto const& bullet : bullets) {
            if (!bullet->IsVisible()) { // back in the pool
                launchedAt.erase(bullet.get());
                continue;
            }
            b2Vec2 const position = bullet->GetPosition();
            auto const [from, hero] =
                launchedAt.try_emplace(bullet.get(), position, m_Hero->GetActor()->GetPosition()).first->second;
            b2Vec2 flight = position - from;
            longestFlight = std::max(longestFlight, flight.Length());
            if (flight.Normalize() > 8.0f) {
                b2Vec2 toHero = hero - from;
                toHero.Normalize();
                worstAim = std::min(worstAim, b2Dot(flight, toHero));
            }
        }
    }
    EXPECT_EQ(quarters.size(), 4u) << "the companion does not go round";
    EXPECT_LT(farthestOff, 1.0f);
    EXPECT_GT(longestFlight, 40.0f) << "no bullet flew";
    EXPECT_GT(worstAim, 0.9f) << "a bullet flew off away from the hero";
}

TEST_F(MechanismsAtWorkTest, ACrumblingPlatformVanishesUnderTheHeroAndComesBackAfterItsTime)
{
    ASSERT_NE(Play("w2-1"), nullptr);
    std::shared_ptr<App::Actor> const platform = ActorsOf("crumbler").at(0);
    EXPECT_EQ(Showing(*platform), "on");
    PutHero(platform->GetPosition() + b2Vec2(0.0f, 48.0f));
    ASSERT_GE(RunUntil(2.0f, [&] { return !platform->IsVisible(); }), 0) << "the platform never crumbles";
    // The hero goes back to the start, so it cannot land there again.
    PutHero(b2Vec2(432.0f, 240.0f));
    int const away = RunUntil(5.0f, [&] { return platform->IsVisible(); });
    EXPECT_NEAR(static_cast<float>(away) / 60.0f, 3.0f, 0.1f) << "away for the template's Time of 3 s";
    EXPECT_EQ(Showing(*platform), "on");
}

TEST_F(MechanismsAtWorkTest, TheSpikeballBouncesDiagonallyShowingTheWayItRolls)
{
    ASSERT_NE(Play("w2-3"), nullptr);
    std::shared_ptr<App::DiagonalBehaviour> const mover = m_Level->FindBehaviour<App::DiagonalBehaviour>();
    ASSERT_NE(mover, nullptr);
    std::shared_ptr<App::Actor> const ball = ActorsOf("spikeball").at(0);
    b2Vec2 const start = ball->GetPosition();
    std::set<std::pair<bool, bool>> headings; // (right, up)
    std::vector<std::string> wrongLooks;      // shown against the way it rolls
    b2Vec2 low = start;
    b2Vec2 high = start;
    for (int frame = 0; frame < 8 * 60; ++frame) {
        Frame();
        b2Vec2 const p = ball->GetPosition();
        low = b2Vec2(std::min(low.x, p.x), std::min(low.y, p.y));
        high = b2Vec2(std::max(high.x, p.x), std::max(high.y, p.y));
        b2Vec2 const direction = mover->GetDirection();
        headings.insert({direction.x > 0.0f, direction.y > 0.0f});
        if (Showing(*ball) != (direction.x < 0.0f ? "left" : "right")) {
            wrongLooks.push_back(Showing(*ball));
        }
    }
    EXPECT_GT(high.x - low.x, 64.0f);
    EXPECT_GT(high.y - low.y, 32.0f);
    EXPECT_GE(headings.size(), 2u) << "the ball does not bounce off what it meets";
    EXPECT_TRUE(wrongLooks.empty()) << wrongLooks.size() << " frames show \"" << wrongLooks.front() << "\"";
}

TEST_F(MechanismsAtWorkTest, ATimerSwitchShowsItsCountdownOnTheHudUntilTheBlocksGoBack)
{
    ASSERT_NE(Play("w2-2"), nullptr);
    std::shared_ptr<App::AlternatorTimerSwitchBehaviour> const timer =
        m_Level->FindBehaviour<App::AlternatorTimerSwitchBehaviour>();
    std::shared_ptr<App::HUDController> const hud = m_Level->FindBehaviour<App::HUDController>();
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(hud, nullptr);
    std::vector<std::weak_ptr<App::AlternatorBlockBehaviour>> blocks;
    m_Level->FindBehaviours(blocks);
    std::shared_ptr<App::AlternatorBlockBehaviour> gate;
    for (auto const& weak : blocks) {
        if (auto block = weak.lock(); block && block->GetMask() == 2) {
            gate = block;
        }
    }
    ASSERT_NE(gate, nullptr) << "no block answers the timer switch";
    bool const closed = gate->IsOn();
    std::shared_ptr<App::TextObject> const time =
        m_Level->FindObject<App::TextObject>(hud->GetProperties().GetUInt64("switchTime", 0));
    ASSERT_NE(time, nullptr) << "the HUD names no countdown text";
    EXPECT_FALSE(time->IsVisible());

    PutHero(ActorsOf("timer-switch").at(0)->GetPosition() + b2Vec2(0.0f, 24.0f));
    ASSERT_GE(RunUntil(2.0f, [&] { return timer->IsActive(); }), 0) << "the hero's touch does not start the timer";
    PutHero(b2Vec2(432.0f, 240.0f));
    EXPECT_NE(gate->IsOn(), closed) << "the gate does not switch";
    RunFor(1.0f);
    // Slid in from the left edge, counting down from the switch's 6 s.
    EXPECT_TRUE(time->IsVisible());
    EXPECT_GT(time->GetPosition().x, 0.0f);
    float const shown = std::stof(time->GetText());
    EXPECT_GT(shown, 4.0f);
    EXPECT_LT(shown, 6.0f);
    RunFor(1.0f);
    EXPECT_LT(std::stof(time->GetText()), shown);

    ASSERT_GE(RunUntil(6.0f, [&] { return !timer->IsActive(); }), 0);
    EXPECT_EQ(gate->IsOn(), closed) << "the gate does not switch back";
    RunFor(1.0f);
    EXPECT_FLOAT_EQ(hud->GetSwitchTimeRemaining(), 0.0f);
    EXPECT_FALSE(time->IsVisible()) << "the countdown stays on the HUD";
}

TEST_F(MechanismsAtWorkTest, TheFirstSwitchDrawsInThePitsSpikes)
{
    ASSERT_NE(Play("w2-2"), nullptr);
    std::shared_ptr<App::SpikeGroupBehaviour> const spikes = m_Level->FindBehaviour<App::SpikeGroupBehaviour>();
    ASSERT_NE(spikes, nullptr);
    std::shared_ptr<App::ActletMatrix> cells;
    for (auto const& object : m_Level->GetObjects()) {
        if (object->GetDataId() == TemplateId("spikes")) {
            cells = std::dynamic_pointer_cast<App::ActletMatrix>(object);
        }
    }
    ASSERT_NE(cells, nullptr);
    auto const looks = [&] {
        std::set<std::string> names;
        for (int i = 0; i < cells->GetCellCount(); ++i) {
            std::shared_ptr<App::AnimationInstance> const look = cells->GetCellAnimation(i);
            names.insert(look && look->GetCurrentFrame().texture != 0 ? look->GetAnimationName() : "");
        }
        return names;
    };
    EXPECT_TRUE(spikes->IsExtended());
    EXPECT_EQ(looks(), std::set<std::string>{"extended"});
    PutHero(ActorsOf("switch").at(0)->GetPosition() + b2Vec2(0.0f, 24.0f));
    ASSERT_GE(RunUntil(2.0f, [&] { return !spikes->IsExtended(); }), 0) << "the switch leaves the spikes out";
    PutHero(b2Vec2(432.0f, 240.0f));
    RunFor(1.0f);
    EXPECT_EQ(looks(), std::set<std::string>{"off"});
}

TEST_F(MechanismsAtWorkTest, TheBossTauntsTheHeroOnceTheFightBegins)
{
    ASSERT_NE(Play("w2-4"), nullptr);
    std::shared_ptr<App::FinalBossBehaviour> const boss = m_Level->FindBehaviour<App::FinalBossBehaviour>();
    ASSERT_NE(boss, nullptr);
    engine.PointerPressed(1, 900.0f, 320.0f, 0.0f);
    int const walked = RunUntil(60.0f, [&] { return boss->GetState() == App::FinalBossBehaviour::State::Fight; });
    engine.PointerReleased(1, 900.0f, 320.0f, FrameTime * static_cast<float>(walked));
    ASSERT_GE(walked, 0) << "the fight never begins";
    std::shared_ptr<App::Actor> const head = boss->GetHead().GetActor();
    ASSERT_NE(head, nullptr);
    std::set<std::string> taunts;
    for (int frame = 0; frame < 20 * 60 && taunts.empty(); ++frame) {
        Frame();
        if (Showing(*head).starts_with("trolling")) {
            taunts.insert(Showing(*head));
        }
    }
    EXPECT_FALSE(taunts.empty()) << "the boss's head never shows a taunt";
}

TEST_F(MechanismsAtWorkTest, ALevelSelectShowsAStarOverAPerfectLevelAndItsIconsEarned)
{
    // World 1's first level done perfectly: every coin, the salamander, one jump.
    ASSERT_NE(Play("w1-1"), nullptr);
    int const coins = App::LevelProgress::ForCurrentLevel(*m_Level).GetMaxCoins();
    ASSERT_GT(coins, 0);
    App::LevelProgress::RecordCompletion(*m_Level, coins, 1, true, true);
    ASSERT_TRUE(App::LevelProgress::ForCurrentLevel(*m_Level).IsPerfect());

    ASSERT_NE(Play("w1-select"), nullptr);
    RunFor(0.1f);
    auto const forLevel = [&](char const* templateName, char const* level) {
        for (auto const& actor : ActorsOf(templateName)) {
            std::uint64_t const target = actor->GetProperties().GetUInt64("level", 0);
            if (project->GetLevelTable().at(target) == std::string(level) + ".plevel") {
                return actor;
            }
        }
        return std::shared_ptr<App::Actor>();
    };
    struct Case {
        char const* icon;
        char const* level;
        bool visible;
        char const* look;
    };
    for (Case const& c : {Case{"select-star", "w1-1", true, "idle"}, Case{"select-salamander", "w1-1", true, "on"},
                          Case{"select-diamond", "w1-1", true, "on"}, Case{"select-shoe", "w1-1", true, "best"},
                          Case{"select-star", "w1-2", false, ""}, Case{"select-salamander", "w1-2", true, "off"},
                          Case{"select-shoe", "w1-3", false, ""}}) {
        SCOPED_TRACE(std::string(c.icon) + " of " + c.level);
        std::shared_ptr<App::Actor> const icon = forLevel(c.icon, c.level);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->IsVisible(), c.visible);
        if (c.visible) {
            EXPECT_EQ(Showing(*icon), c.look);
        }
    }
}

// Stone Steps closes world 1: finishing it unlocks and stores Gear Works,
// its Continue shows the cutscene first, and the map opens world 2 and the
// arena (the arena's level is linked to Stone Steps' finish).
TEST_F(MechanismsAtWorkTest, FinishingStoneStepsOpensWorldTwoAndTheArenaOnTheMap)
{
    struct Buttons {
        bool world2 = false, arena = false;
        int found = 0;
    };
    auto const mapButtons = [&] {
        Buttons buttons;
        EXPECT_NE(Play("worlds"), nullptr);
        RunFor(0.1f);
        for (auto const& object : m_Level->GetObjects()) {
            for (auto const& behaviour : object->GetBehaviours()) {
                auto const button = std::dynamic_pointer_cast<App::WorldButtonBehaviour>(behaviour);
                if (button && button->GetLevelId() == LevelId("w2-select")) {
                    buttons.world2 = button->IsEnabled();
                    ++buttons.found;
                } else if (button && button->GetLevelId() == LevelId("w2-4")) {
                    buttons.arena = button->IsEnabled();
                    ++buttons.found;
                }
            }
        }
        return buttons;
    };
    Buttons const before = mapButtons();
    ASSERT_EQ(before.found, 2);
    EXPECT_FALSE(before.world2);
    EXPECT_FALSE(before.arena);

    ASSERT_NE(Play("w1-3"), nullptr);
    App::LevelProgress const stoneSteps = App::LevelProgress::ForCurrentLevel(*m_Level);
    EXPECT_EQ(stoneSteps.GetNextLevelToShow(), LevelId("w2-cutscene")) << "Continue plays the cutscene";
    App::LevelProgress::RecordCompletion(*m_Level, 0, 20, false, true);

    App::LevelProgress const gearWorks = App::LevelProgress::ForLevel(*project, LevelId("w2-1"));
    EXPECT_TRUE(gearWorks.IsGameLevel());
    EXPECT_TRUE(gearWorks.IsUnlocked());
    App::PersistentData& stored = project->GetPersistentData();
    EXPECT_TRUE(stored.GetBool(gearWorks.GetStatisticsKey() + "/unlocked", false)) << "written, not only linked";
    EXPECT_EQ(stored.GetInt("last-world", 1), 4) << "the map opens on world 2";
    for (char const* locked : {"w2-2", "w2-3"}) {
        EXPECT_FALSE(App::LevelProgress::ForLevel(*project, LevelId(locked)).IsUnlocked()) << locked;
    }

    Buttons const after = mapButtons();
    EXPECT_TRUE(after.world2);
    EXPECT_TRUE(after.arena);
}

// Danger Den's frogs stand on the way: a hero holding right hops over each
// of them (their boxes reach only as high as the ball they pass).
TEST_F(MechanismsAtWorkTest, TheFrogsOfDangerDenLetAHeroHoldingRightPass)
{
    ASSERT_NE(Play("w2-3"), nullptr);
    std::vector<std::shared_ptr<App::Actor>> const frogs = ActorsOf("frog");
    ASSERT_EQ(frogs.size(), 2u);
    engine.PointerPressed(1, 900.0f, 320.0f, 0.0f);
    for (auto const& frog : frogs) {
        b2Vec2 const at = frog->GetPosition();
        m_Hero->GetBody()->SetTransform((1.0f / App::CollisionWorld::PixelsPerMetre) * b2Vec2(at.x - 80.0f, at.y),
                                        0.0f);
        m_Hero->GetBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        int const frames = RunUntil(4.0f, [&] { return HeroAt().x > at.x + 40.0f; });
        EXPECT_GE(frames, 0) << "the hero stays at x " << HeroAt().x << ", short of the frog at " << at.x;
    }
    engine.PointerReleased(1, 900.0f, 320.0f, 0.0f);
}

// The boss is hurt only by a landing on top. In each area he hangs high
// beside his open pit while he conjures and comes down into it while his
// hands shoot, his top at the ground's edge: a hero set down on the area's
// floor and steering right once he is down runs onto him, and the third
// landing kills him and starts the ending.
TEST_F(MechanismsAtWorkTest, LandingOnTheBossFromEachAreasGroundBeatsHimAndTheEndingFollows)
{
    ASSERT_NE(Play("w2-4"), nullptr);
    std::shared_ptr<App::FinalBossBehaviour> const boss = m_Level->FindBehaviour<App::FinalBossBehaviour>();
    std::shared_ptr<App::EndOfGameCutsceneController> const ending =
        m_Level->FindBehaviour<App::EndOfGameCutsceneController>();
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(ending, nullptr);
    std::shared_ptr<App::Actor> const body = ActorsOf("boss").at(0);
    // The ground's top: four rows of the grid's fifteen, 128 px up.
    float const groundTop = 32.0f * 4.0f;
    for (int area = 0; area < 3; ++area) {
        SCOPED_TRACE("area " + std::to_string(area + 1));
        Hold("rght", true);
        ASSERT_GE(RunUntil(60.0f, [&] { return boss->GetState() == App::FinalBossBehaviour::State::Fight; }), 0)
            << "the fight never begins";
        Hold("rght", false);
        ASSERT_EQ(boss->GetAreaIndex(), area);
        // The area the camera glides to as the fight begins.
        float const areaX = boss->GetAreaLimitX();
        m_Hero->GetBody()->SetTransform(
            (1.0f / App::CollisionWorld::PixelsPerMetre) * b2Vec2(areaX - 64.0f, groundTop + 16.0f), 0.0f);
        m_Hero->GetBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        ASSERT_GE(RunUntil(30.0f, [&] { return body->GetPosition().y + 32.0f < groundTop + 10.0f; }), 0)
            << "he never comes down to the ground's edge";
        Hold("rght", true);
        int const landed =
            RunUntil(4.0f, [&] { return boss->GetState() != App::FinalBossBehaviour::State::Fight; });
        ASSERT_GE(landed, 0) << "the hero at " << HeroAt().x << ", " << HeroAt().y << " never lands on the boss at "
                             << body->GetPosition().x << ", " << body->GetPosition().y;
    }
    Hold("rght", false);
    EXPECT_EQ(m_Hero->GetDeathCount(), 0);
    EXPECT_GE(RunUntil(5.0f, [&] { return boss->GetState() == App::FinalBossBehaviour::State::Defeated; }), 0);
    EXPECT_GE(RunUntil(2.0f, [&] { return ending->IsRunning(); }), 0) << "the ending scene never starts";
}

// Seven first presses of right spread over one bounce of the hero meet a
// level at every point of its bounce.
constexpr int StartFrames[] = {0, 10, 20, 30, 40, 50, 60};

// Gear Works opens world 2 gently: a player who holds right from the start,
// whenever the first press comes, finishes it without a death (its lever
// stands before the gate it opens, where a hero held up by the gate bounces
// on it, and the exit stands against a wall).
TEST_F(MechanismsAtWorkTest, AHeroHoldingRightFinishesGearWorksWheneverItSetsOff)
{
    for (int const wait : StartFrames) {
        SCOPED_TRACE("right held from frame " + std::to_string(wait));
        EXPECT_TRUE(Wins("w2-1", {{wait, "rght"}}))
            << "the hero " << (m_Hero->GetDeathCount() > 0 ? "died" : "stays") << " at x " << HeroAt().x;
    }
}

// Switch Yard's first gate is shut, and the switch that opens it lies behind
// the hero, at the foot of the ledge it dropped from, in view while the gate
// holds the hero up. Holding right, the hero bounces at the gate for good; a
// player who turns back when the gate stops it and sets off again once the
// switch shows on finishes the level, whenever the first press came, and
// still does with each of those reactions 20 frames earlier or later.
TEST_F(MechanismsAtWorkTest, SwitchYardsGateSendsTheHeroBackToTheSwitchBehindIt)
{
    for (int const wait : StartFrames) {
        SCOPED_TRACE("right held from frame " + std::to_string(wait));
        EXPECT_FALSE(Wins("w2-2", {{wait, "rght"}})) << "holding right alone finishes the level";
        EXPECT_EQ(m_Hero->GetDeathCount(), 0);

        ASSERT_NE(Play("w2-2"), nullptr);
        auto const gate = GroupsOf<App::AlternatorBlockBehaviour>("block").at(0);
        std::shared_ptr<App::AlternatorSwitchBehaviour> const lever =
            m_Level->FindBehaviour<App::AlternatorSwitchBehaviour>();
        std::shared_ptr<App::Actor> const leverActor = ActorsOf("switch").at(0);
        std::shared_ptr<App::Camera> const camera = m_Level->GetActiveCamera();
        ASSERT_NE(lever, nullptr);
        ASSERT_NE(camera, nullptr);
        bool leverInView = false;
        Steps const reacted = React(wait, {{[&] {
                                                bool const stopped =
                                                    gate.behaviour->IsOn() && HeroAt().x > gate.left - 40.0f;
                                                leverInView = stopped && InView(*camera, leverActor->GetPosition());
                                                return stopped;
                                            },
                                            "left"},
                                           // pinned to the ledge there, it bounces on the switch
                                           {[&] { return lever->IsOn(); }, "rght", 90}});
        ASSERT_TRUE(m_Hero->HasWon()) << "the reacting hero " << (m_Hero->GetDeathCount() > 0 ? "died" : "stays")
                                      << " at " << HeroAt().x << ", " << HeroAt().y;
        EXPECT_TRUE(leverInView) << "the switch is out of view when the gate stops the hero";
        ExpectEachReactionHasAWindow("w2-2", reacted);
    }
}

// Stone Steps (1-3) closes world 1 with a bed of spikes too long to jump, on
// the floor of a drop from a ledge too high to bounce back onto: a spring sits
// at the ledge's foot, behind a hero that dropped past it, and a long plank
// runs over the ledge, the drop and the bed, too high for a bounce from the
// ledge. Holding right, the hero dies on the spikes whenever the first press
// came; a player who turns back once the spikes show, bounces on the spring
// against the ledge, which throws the hero up onto the plank, and steers right
// again once thrown up finishes the level from every start, and still does
// with each of those reactions 20 frames earlier or later.
TEST_F(MechanismsAtWorkTest, StoneStepsSpikeBedSendsTheHeroBackToTheSpringBehindIt)
{
    for (int const wait : StartFrames) {
        SCOPED_TRACE("right held from frame " + std::to_string(wait));
        EXPECT_FALSE(Wins("w1-3", {{wait, "rght"}})) << "holding right alone finishes the level";
        EXPECT_GT(m_Hero->GetDeathCount(), 0) << "the hero holding right stays at " << HeroAt().x;

        ASSERT_NE(Play("w1-3"), nullptr);
        auto const spikes = GroupsOf<App::SpikeGroupBehaviour>("spikes").at(0);
        auto const spring = GroupsOf<App::SpringBehaviour>("spring").at(0);
        std::shared_ptr<App::Camera> const camera = m_Level->GetActiveCamera();
        ASSERT_NE(camera, nullptr);
        // The spikes lie on the floor of the drop, 160 pixels up; the plank's top is 352 up.
        b2Vec2 const bed(spikes.left, 168.0f);
        bool springInView = false;
        Steps const reacted = React(wait, {{[&] {
                                                bool const seen = HeroAt().x > spring.right && InView(*camera, bed);
                                                springInView = seen && InView(*camera, b2Vec2(spring.left, 144.0f));
                                                return seen;
                                            },
                                            "left"},
                                           {[&] { return HeroAt().x < spring.right && HeroAt().y > 352.0f + 14.0f; },
                                            "rght"}});
        ASSERT_TRUE(m_Hero->HasWon()) << "the reacting hero " << (m_Hero->GetDeathCount() > 0 ? "died" : "stays")
                                      << " at " << HeroAt().x << ", " << HeroAt().y;
        EXPECT_TRUE(springInView) << "the spring is out of view when the spikes show";
        ExpectEachReactionHasAWindow("w1-3", reacted);
    }
}

// The exit catches a hero coming at it with right held: from the last
// stretch before it, wherever the hero sets off, it lands on the exit and
// does not bounce over it.
TEST_F(MechanismsAtWorkTest, TheExitOfEachWorldTwoLevelCatchesAHeroHoldingRight)
{
    struct Stretch {
        char const* level;
        b2Vec2 from; // the hero's first place, steps further left are tried too
    };
    for (Stretch const& stretch : {Stretch{"w2-1", b2Vec2(2860.0f, 400.0f)}, Stretch{"w2-2", b2Vec2(2780.0f, 300.0f)},
                                   Stretch{"w2-3", b2Vec2(3328.0f, 420.0f)}}) {
        for (int step = 0; step < 8; ++step) {
            b2Vec2 const from = stretch.from - b2Vec2(16.0f * static_cast<float>(step), 0.0f);
            SCOPED_TRACE(std::string(stretch.level) + " from x " + std::to_string(from.x));
            ASSERT_NE(Play(stretch.level), nullptr);
            RunFor(0.1f);
            PutHero(from);
            m_Hero->SetInputDisabled(false);
            Hold("rght", true);
            int const frames = RunUntil(5.0f, [&] { return m_Hero->HasWon(); });
            Hold("rght", false);
            EXPECT_GE(frames, 0) << "the hero ends at " << HeroAt().x << ", " << HeroAt().y;
        }
    }
}

// Danger Den shuts its den with a gate over a timer switch: the hero held
// up by the gate lands on the switch, the gate opens and, six cells on, a
// bed of spikes too long to jump rises for the switch's time, the HUD
// counting it down. Holding right, the hero runs onto the spikes; a player
// who lets go in the den once the spikes are up, and sets off again once
// they are down, finishes the level whenever the first press came, and
// still does with each of those reactions 20 frames earlier or later. The
// spikeball on the way is seen for a good stretch as the hero passes it.
TEST_F(MechanismsAtWorkTest, DangerDensSpikesRiseAheadOfTheHeroAndWaitingThemOutGetsThrough)
{
    for (int const wait : StartFrames) {
        SCOPED_TRACE("right held from frame " + std::to_string(wait));
        EXPECT_FALSE(Wins("w2-3", {{wait, "rght"}})) << "holding right alone finishes the level";
        EXPECT_GT(m_Hero->GetDeathCount(), 0) << "the hero holding right stays at " << HeroAt().x;

        ASSERT_NE(Play("w2-3"), nullptr);
        auto const gate = GroupsOf<App::AlternatorBlockBehaviour>("block").at(0);
        auto const spikes = GroupsOf<App::SpikeGroupBehaviour>("spikes").at(0);
        std::shared_ptr<App::Actor> const ball = ActorsOf("spikeball").at(0);
        std::shared_ptr<App::Camera> const camera = m_Level->GetActiveCamera();
        ASSERT_NE(camera, nullptr);
        int ballSeen = 0;
        float spikesSeenFrom = 0.0f; // how far off the hero was when they rose
        Steps const reacted = React(wait, {{[&] {
                                                ballSeen += InView(*camera, ball->GetPosition()) ? 1 : 0;
                                                if (spikes.behaviour->IsExtended() && spikesSeenFrom == 0.0f &&
                                                    InView(*camera, b2Vec2(spikes.left, HeroAt().y))) {
                                                    spikesSeenFrom = spikes.left - HeroAt().x;
                                                }
                                                return spikes.behaviour->IsExtended() &&
                                                       HeroAt().x > gate.right + 16.0f;
                                            },
                                            nullptr},
                                           {[&] { return !spikes.behaviour->IsExtended(); }, "rght"}});
        ASSERT_TRUE(m_Hero->HasWon()) << "the reacting hero " << (m_Hero->GetDeathCount() > 0 ? "died" : "stays")
                                      << " at " << HeroAt().x << ", " << HeroAt().y;
        // Two seconds in sight: long enough to watch it bounce.
        EXPECT_GE(ballSeen, 120) << "frames with the spikeball in the camera's view";
        // Seen at least 20 frames of running away.
        EXPECT_GT(spikesSeenFrom, 50.0f) << "the spikes rise out of view or under the hero";
        ExpectEachReactionHasAWindow("w2-3", reacted);
    }
}

// Danger Den's two flags are checkpoints and count however the hero passes
// them: the one near the start (where the helper bird also perches), and the
// one on the ledge between the updraft and the den's timer switch, which the
// updraft carries the hero high over. Holding right from each start frame
// the hero meets each at every phase of its bounce, through the flag or over
// it, and each time it fires.
TEST_F(MechanismsAtWorkTest, DangerDensFlagsCountWhenTheHeroBouncesOverThem)
{
    for (char const* const flagTemplate : {"perch", "checkpoint"}) {
        int over = 0; // passes that never touched the flag
        for (int const wait : StartFrames) {
            SCOPED_TRACE(std::string(flagTemplate) + ", right held from frame " + std::to_string(wait));
            ASSERT_NE(Play("w2-3"), nullptr);
            std::vector<std::shared_ptr<App::Actor>> const flags = ActorsOf(flagTemplate);
            ASSERT_EQ(flags.size(), 1u) << "the level places no " << flagTemplate << " flag";
            std::shared_ptr<App::Actor> const flag = flags.front();
            std::shared_ptr<App::CheckpointBehaviour> const checkpoint =
                App::FirstBehaviourOf<App::CheckpointBehaviour>(*flag);
            ASSERT_NE(checkpoint, nullptr);
            b2Vec2 const at = flag->GetPosition();
            b2Vec2 const reach = flag->GetHalfSize() + m_Hero->GetActor()->GetHalfSize();
            bool touched = false;
            bool fired = false;
            RunFor(static_cast<float>(wait) / 60.0f);
            Hold("rght", true);
            int const passed = RunUntil(30.0f, [&] {
                b2Vec2 const off = HeroAt() - at;
                touched = touched || (std::fabs(off.x) < reach.x && std::fabs(off.y) < reach.y);
                fired = fired || checkpoint->GetState() == App::CheckpointBehaviour::Fired;
                return off.x > 120.0f || m_Hero->IsDead();
            });
            Hold("rght", false);
            ASSERT_GE(passed, 0);
            ASSERT_FALSE(m_Hero->IsDead());
            EXPECT_TRUE(fired) << (touched ? "through" : "over") << " the flag, it stays armed";
            over += touched ? 0 : 1;
        }
        EXPECT_GE(over, 1) << "no start bounces the hero over the " << flagTemplate << " flag";
    }
}

// Danger Den's den, its hard part, has a checkpoint before it: a hero who
// holds right through the den dies on the spike bed and comes back at the
// flag before the timer switch, not near the level's start, with the switch
// off, the gate shut and the spikes down, the switch and the gate in view,
// and left alone stays there. From there a player who sets off again, lets
// go in the den once the spikes are up and goes on once they are down
// finishes the level.
TEST_F(MechanismsAtWorkTest, DangerDensHeroDeadOnTheSpikesComesBackBeforeTheDenAndGetsThrough)
{
    for (int const wait : StartFrames) {
        SCOPED_TRACE("right held from frame " + std::to_string(wait));
        ASSERT_NE(Play("w2-3"), nullptr);
        b2Vec2 const lever = ActorsOf("timer-switch").at(0)->GetPosition();
        std::shared_ptr<App::AlternatorTimerSwitchBehaviour> const timer =
            m_Level->FindBehaviour<App::AlternatorTimerSwitchBehaviour>();
        auto const gate = GroupsOf<App::AlternatorBlockBehaviour>("block").at(0);
        auto const spikes = GroupsOf<App::SpikeGroupBehaviour>("spikes").at(0);
        std::shared_ptr<App::Camera> const camera = m_Level->GetActiveCamera();
        ASSERT_NE(timer, nullptr);
        ASSERT_NE(camera, nullptr);
        bool const shut = gate.behaviour->IsOn();

        Drive([&](int frame) { return frame >= wait ? "rght" : nullptr; });
        ASSERT_TRUE(m_Hero->IsDead()) << "the hero holding right stays at " << HeroAt().x << ", " << HeroAt().y;
        EXPECT_GE(HeroAt().x, spikes.left - 16.0f) << "the hero died short of the spike bed";
        EXPECT_LE(HeroAt().x, spikes.right + 16.0f) << "the hero died past the spike bed";
        ASSERT_GE(RunUntil(5.0f, [&] { return !m_Hero->IsDead(); }), 0) << "the hero never comes back";

        // On the ledge short of the switch (the restore may catch the hero
        // high over it, out of the updraft).
        EXPECT_GT(HeroAt().x, lever.x - 80.0f) << "the hero comes back at " << HeroAt().x << ", " << HeroAt().y;
        EXPECT_LT(HeroAt().x, lever.x - 32.0f) << "the hero comes back at " << HeroAt().x << ", " << HeroAt().y;
        EXPECT_FALSE(timer->IsActive());
        EXPECT_EQ(gate.behaviour->IsOn(), shut) << "the gate stays open";
        EXPECT_FALSE(spikes.behaviour->IsExtended());
        EXPECT_TRUE(InView(*camera, lever)) << "the timer switch is out of view";
        EXPECT_TRUE(InView(*camera, b2Vec2(0.5f * (gate.left + gate.right), lever.y + 48.0f)))
            << "the gate is out of view";

        // Left alone, the restored hero bounces where it is: nothing starts the timer again.
        RunFor(1.0f);
        EXPECT_FALSE(timer->IsActive()) << "the restored hero lands on the switch";
        ASSERT_FALSE(m_Hero->IsDead());

        React(0, {{[&] { return spikes.behaviour->IsExtended() && HeroAt().x > gate.right + 16.0f; }, nullptr},
                   {[&] { return !spikes.behaviour->IsExtended(); }, "rght"}});
        EXPECT_TRUE(m_Hero->HasWon()) << "the restored hero " << (m_Hero->IsDead() ? "died" : "stays") << " at "
                                      << HeroAt().x << ", " << HeroAt().y;
        EXPECT_EQ(m_Hero->GetDeathCount(), 1);
    }
}

// Danger Den's bed of spikes is too long to jump: with the spikes up, a hero
// setting off from anywhere on the den's floor with right held (spots 8
// pixels apart, so that it meets the bed at every phase of its bounce, at
// full speed from the farther ones) never gets over it.
TEST_F(MechanismsAtWorkTest, DangerDensSpikeBedIsTooLongToJumpFromAnywhereInTheDen)
{
    ASSERT_NE(Play("w2-3"), nullptr);
    float const from = GroupsOf<App::AlternatorBlockBehaviour>("block").at(0).right + 16.0f;
    float const bedLeft = GroupsOf<App::SpikeGroupBehaviour>("spikes").at(0).left;
    int tried = 0;
    for (float x = from; x < bedLeft - 16.0f; x += 8.0f, ++tried) {
        SCOPED_TRACE("set off from x " + std::to_string(x));
        ASSERT_NE(Play("w2-3"), nullptr);
        auto const spikes = GroupsOf<App::SpikeGroupBehaviour>("spikes").at(0);
        spikes.behaviour->Alternate(~0u); // as its timer switch does
        ASSERT_TRUE(spikes.behaviour->IsExtended());
        // On the den's floor, the ground's top 224 pixels up.
        PutHero(b2Vec2(x, 224.0f + 16.0f));
        m_Hero->SetInputDisabled(false);
        Hold("rght", true);
        RunUntil(4.0f, [&] { return m_Hero->IsDead() || HeroAt().x > spikes.right + 14.0f; });
        Hold("rght", false);
        EXPECT_TRUE(m_Hero->IsDead()) << "the hero got over the bed to x " << HeroAt().x;
    }
    EXPECT_GE(tried, 20);
}

} // namespace
