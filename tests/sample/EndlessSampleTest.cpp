// The sample game's endless level, played headless for 10,000 frames.
#include "game/behaviours/level/EndlessController.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/behaviours/GameBehaviours.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/level/ProjectFormat.h"
#include "game/objects/ActletMatrix.h"

#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/Engine.h"
#include "util/FourCC.h"
#include "util/TimeStep.h"

#include "support/GLTest.h"
#include "support/GameEntryStubs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

std::string const Bundle = std::string(RUX_BINARY_DIR) + "/bundle";
constexpr float FrameTime = 1.0f / 60.0f;

std::uint32_t Key(char const* name) { return ZUtil::FourCC(name).GetValue(); }

class EndlessSampleTest : public TestSupport::GLTest {
protected:
    EndlessSampleTest()
    {
        TestSupport::ResetGameEntries();
        ZEngine::Engine::SetInstance(&m_Engine);
        m_Engine.Init(false, "", Bundle, m_Documents.Path().string(), 960.0f, 640.0f);
        m_Project = std::make_unique<App::Project>(&m_Mutex, App::ProjectFormat::ProjectFile);
        App::RegisterGameBehaviours(m_Project->GetBehaviourRegistry());
        App::LevelTask::FixRandomSeed(3);
    }
    ~EndlessSampleTest() override
    {
        App::LevelTask::ClearFixedRandomSeed();
        m_Level.reset();
        m_Project.reset();
        m_Engine.Shutdown();
        ZEngine::Engine::SetInstance(nullptr);
    }

    bool LoadEndless()
    {
        for (auto const& [id, file] : m_Project->GetLevelTable()) {
            if (file == "endless.plevel") {
                m_Level = std::make_shared<App::LevelTask>(&m_Mutex, m_Project.get(), m_Project->GetBehaviourRegistry(),
                                                           Bundle + App::ProjectFormat::LevelsFolder + file);
                return true;
            }
        }
        return false;
    }
    void Frame()
    {
        ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
        m_Level->OnUpdate(ts);
        m_Engine.Update(ts);
    }

    // The script: go round the edge of the lowest platform above the hero's
    // feet, then over it once the feet have risen past its top.
    void Steer(App::EndlessController const& controller, App::RuxPlayerBehaviour const& hero)
    {
        b2Vec2 const at = hero.GetActor()->GetPosition();
        float const half = hero.GetActor()->GetHalfSize().x;
        float const feet = at.y - hero.GetActor()->GetHalfSize().y;
        auto target = m_Target.lock();
        float const rising = hero.GetBody()->GetLinearVelocity().y;
        if (target) {
            float const top = target->GetPosition().y + target->GetHalfSize().y;
            // Landed on it (or fell well below it): pick anew.
            if ((feet >= top - 2.0f && rising <= 0.0f && std::fabs(target->GetPosition().x - at.x) <
                 target->GetHalfSize().x) || feet < top - 120.0f || target->IsPaused()) {
                target.reset();
            }
        }
        if (!target) {
            for (int k = 1; k <= App::EndlessController::FloorPoolCount; ++k) {
                for (auto const& piece : controller.GetFloorPool(k).GetInUse()) {
                    float const top = piece->GetPosition().y + piece->GetHalfSize().y;
                    if (top > feet + 4.0f &&
                        (!target || top < target->GetPosition().y + target->GetHalfSize().y)) {
                        target = piece;
                    }
                }
            }
            m_Target = target;
        }
        int want = 0;
        if (target) {
            float const left = target->GetPosition().x - target->GetHalfSize().x;
            float const right = target->GetPosition().x + target->GetHalfSize().x;
            float const top = target->GetPosition().y + target->GetHalfSize().y;
            float goal = target->GetPosition().x;
            // Rising near its top: press against its side and slide over; otherwise wait beside it.
            bool const over = feet >= top + 2.0f || (rising > 0.0f && feet > top - 40.0f);
            if (!over) {
                // Below its top: stand clear of its edge, on the side with room.
                // Room beside it between the walls (32 and 480) for the hero's width.
                bool const leftRoom = left - 2.0f * half - 4.0f >= 32.0f;
                bool const rightRoom = right + 2.0f * half + 4.0f <= 480.0f;
                bool const goLeft = leftRoom && (!rightRoom || at.x < target->GetPosition().x);
                goal = goLeft ? left - half - 2.0f : right + half + 2.0f;
            }
            float const dx = goal - at.x;
            want = dx > 3.0f ? 1 : dx < -3.0f ? -1 : 0;
        }
        auto* keyboard = m_Engine.GetBufferedKeyboardInput();
        if (want != m_Steering) {
            if (m_Steering != 0) {
                keyboard->OnKeyUp(Key(m_Steering > 0 ? "rght" : "left"));
            }
            if (want != 0) {
                keyboard->OnKeyDown(Key(want > 0 ? "rght" : "left"));
            }
            m_Steering = want;
        }
    }

    std::weak_ptr<App::ActletMatrix> m_Target;
    int m_Steering = 0;
    TestSupport::TempDir m_Documents;
    std::recursive_mutex m_Mutex;
    ZEngine::Engine m_Engine;
    std::unique_ptr<App::Project> m_Project;
    std::shared_ptr<App::LevelTask> m_Level;
};

} // namespace

TEST_F(EndlessSampleTest, TenThousandFramesOfSteeringRecyclePiecesWithAFlatLevel)
{
    ASSERT_TRUE(LoadEndless());
    Frame();
    auto controller = m_Level->FindBehaviour<App::EndlessController>();
    auto hero = m_Level->FindBehaviour<App::RuxPlayerBehaviour>();
    ASSERT_TRUE(controller && hero);
    std::size_t const objects = m_Level->GetObjects().size();
    std::size_t pieces = controller->GetWallPool().GetSize();
    for (int k = 1; k <= App::EndlessController::FloorPoolCount; ++k) {
        pieces += controller->GetFloorPool(k).GetSize();
    }
    int releases = 0;
    float climbed = 0;
    float lastRow = controller->GetNextRowHeight();
    for (int frame = 0; frame < 10000; ++frame) {
        Steer(*controller, *hero);
        std::size_t inUse = 0;
        for (int k = 1; k <= App::EndlessController::FloorPoolCount; ++k) {
            inUse += controller->GetFloorPool(k).GetFree().size();
        }
        Frame();
        std::size_t after = 0;
        for (int k = 1; k <= App::EndlessController::FloorPoolCount; ++k) {
            after += controller->GetFloorPool(k).GetFree().size();
        }
        releases += after > inUse ? static_cast<int>(after - inUse) : 0;
        if (controller->GetNextRowHeight() < lastRow) {
            climbed += lastRow - controller->GetNextRowHeight();
        }
        lastRow = controller->GetNextRowHeight();
    }
    std::size_t piecesAfter = controller->GetWallPool().GetSize();
    for (int k = 1; k <= App::EndlessController::FloorPoolCount; ++k) {
        piecesAfter += controller->GetFloorPool(k).GetSize();
    }
    EXPECT_EQ(m_Level->GetObjects().size(), objects) << "nothing is made after the start";
    EXPECT_EQ(piecesAfter, pieces);
    // The climb moved the world down by several rows and pieces that fell out were reused.
    EXPECT_GE(climbed, 5 * 64.0f);
    EXPECT_GT(releases, 0);
}

// The climb's first two floors, from the start of several climbs (a seed
// each, so each lays its rows out differently): the steering reaches them,
// and the rise that lands it on each carries the hero's feet well above the
// floor's top, not just past it. A floor lies 64 units above the one below;
// beside it, under the row above, the hero's head meets that row, so a floor
// too thick leaves the hero's feet room for only a few units over its top.
TEST_F(EndlessSampleTest, TheFirstFloorsAreReachedWithRoomToSpareFromEveryStart)
{
    for (unsigned const seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        App::LevelTask::FixRandomSeed(seed);
        m_Level.reset();
        m_Target.reset();
        if (m_Steering != 0) {
            m_Engine.GetBufferedKeyboardInput()->OnKeyUp(Key(m_Steering > 0 ? "rght" : "left"));
            m_Steering = 0;
        }
        ASSERT_TRUE(LoadEndless());
        Frame();
        auto controller = m_Level->FindBehaviour<App::EndlessController>();
        auto hero = m_Level->FindBehaviour<App::RuxPlayerBehaviour>();
        ASSERT_TRUE(controller && hero);
        // The floors of rows 1 and 2, by the height of their lower edge.
        std::shared_ptr<App::ActletMatrix> floors[2];
        for (int k = 1; k <= App::EndlessController::FloorPoolCount; ++k) {
            for (auto const& piece : controller->GetFloorPool(k).GetInUse()) {
                float const bottom = piece->GetPosition().y - piece->GetHalfSize().y;
                for (int row = 0; row < 2; ++row) {
                    if (std::fabs(bottom - 64.0f * static_cast<float>(row + 1)) < 0.5f) {
                        floors[row] = piece;
                    }
                }
            }
        }
        ASSERT_TRUE(floors[0] && floors[1]);
        float clearance[2] = {-1.0f, -1.0f}; // of the feet over each floor's top, in the rise that landed there
        float highest[2] = {-1e9f, -1e9f};   // since the last bounce
        bool descending = false;
        for (int frame = 0; frame < 60 * 60 && clearance[1] < 0.0f; ++frame) {
            Steer(*controller, *hero);
            Frame();
            b2Vec2 const at = hero->GetActor()->GetPosition();
            float const feet = at.y - hero->GetActor()->GetHalfSize().y;
            float const vy = hero->GetBody()->GetLinearVelocity().y;
            bool const bounced = descending && vy > 0.0f;
            descending = vy < 0.0f || (descending && vy == 0.0f);
            for (int row = 0; row < 2; ++row) {
                auto const& floor = floors[row];
                float const top = floor->GetPosition().y + floor->GetHalfSize().y;
                highest[row] = std::max(highest[row], feet - top);
                bool const over = std::fabs(at.x - floor->GetPosition().x) < floor->GetHalfSize().x + hero->GetActor()->GetHalfSize().x;
                if (bounced && over && feet - top > -2.0f && feet - top < 8.0f && clearance[row] < 0.0f) {
                    clearance[row] = highest[row];
                }
                if (bounced) {
                    highest[row] = feet - top;
                }
            }
        }
        for (int row = 0; row < 2; ++row) {
            EXPECT_GE(clearance[row], 12.0f) << "floor " << row + 1 << (clearance[row] < 0.0f ? " never reached" : "");
        }
    }
}
