/*
 * Runs a strip of eight animated cells with a magnet behaviour and checks which cells light up,
 * how an x position maps to a cell and whether the cells keep time together. Magnet() builds and
 * starts the strip, then the tests put a player or a crate above it, run frames and read the
 * cells' clips back.
 */
#include "support/MechanismScene.h"

#include "game/behaviours/environment/MagnetBehaviour.h"
#include "game/objects/ActletMatrix.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

#include <set>

using App::MagnetBehaviour;
using MechanismTests::Around;
using MechanismTests::BehaviourRecord;

namespace {

class MagnetTest : public MechanismTests::MechanismScene {
protected:
    // Eight cells of 32 pixels in a row, the strip's left edge at x = 0 and its top at y = 32.
    std::shared_ptr<App::ActletMatrix> Magnet(std::vector<BehaviourRecord> behaviours = {
                                                  {1, "BoxGroupPhysicsBehaviour", {}}, {2, "MagnetBehaviour", {}}})
    {
        auto record = FxTests::Record(App::ObjectType::ActletMatrix, FxTests::Box(0, 0, 256, 32),
                                      {{"actletWidth", "32"}, {"actletHeight", "32"}}, behaviours);
        record.classId = ClipSet;
        auto magnet = Spawn<App::ActletMatrix>(record);
        // Started here so that callers can use the behaviour at once, as the cell mapping test
        // does without running a frame.
        Level().StartPendingObjects();
        return magnet;
    }

    static std::vector<std::string> CellClips(App::ActletMatrix const& magnet)
    {
        std::vector<std::string> clips;
        for (int i = 0; i < magnet.GetCellCount(); ++i) {
            auto const animation = magnet.GetCellAnimation(i);
            // A cell without an animation still gets an entry, so that a position in the list
            // stays the cell's index.
            clips.push_back(animation ? animation->GetAnimationName() : "");
        }
        return clips;
    }

    // Reads the clip's time by letting the animation save itself into a local state, which leaves
    // the level's own snapshot alone.
    static float ClipTime(App::AnimationInstance const& animation)
    {
        App::SaveState state;
        App::SaveStateScope scope(&state, App::SaveState::RootScope);
        animation.SaveState(scope);
        return scope.Get<float>(ZUtil::Keys::time);
    }
};

TEST_F(MagnetTest, CellsUnderThePlayersFeetLightUpAndGoBackToIdle)
{
    auto magnet = Magnet();
    auto player = StartPlayer({100, 60});
    // Collected over the whole run, as no single frame has to show a lit cell. The player's box
    // straddles the border at x 96 between cell 2 (64 to 96) and cell 3 (96 to 128), so either one
    // will do.
    std::set<int> lit;
    for (int frame = 0; frame < 60; ++frame) {
        RunFrame();
        auto const clips = CellClips(*magnet);
        for (int i = 0; i < static_cast<int>(clips.size()); ++i) {
            if (clips[static_cast<std::size_t>(i)] == "active") {
                lit.insert(i);
            } else {
                EXPECT_EQ(clips[static_cast<std::size_t>(i)], "idle");
            }
        }
    }
    EXPECT_TRUE(lit.count(2) + lit.count(3) > 0) << "the cells under the player's box (90 to 110)";
    EXPECT_TRUE(lit.count(0) == 0 && lit.count(7) == 0);

    player->SetPosition({1000, 1000});
    // Two frames leave time for the contact to end and the cells to change back.
    RunFrame();
    RunFrame();
    for (auto const& clip : CellClips(*magnet)) {
        EXPECT_EQ(clip, "idle") << "back to idle once nothing stands on it";
    }
}

TEST_F(MagnetTest, CratesStandingOnItLightNothing)
{
    auto magnet = Magnet();
    // The same spot as the player's in the test above, so the difference lies in who stands on the
    // strip.
    StartActor(Around({100, 60}, 20, 20), {{1, "BoxPhysicsBehaviour", {}}});
    for (int frame = 0; frame < 60; ++frame) {
        RunFrame();
        for (auto const& clip : CellClips(*magnet)) {
            EXPECT_EQ(clip, "idle");
        }
    }
}

TEST_F(MagnetTest, ContactPointsMapToCellsAcrossTheWholeWidth)
{
    auto magnet = BehaviourOf<MagnetBehaviour>(Magnet());
    struct Case {
        float x;
        int cell;
    };
    // A cell is x / 32 rounded down: 100 gives 3, and 128, right on a border, goes to the cell on
    // its right. Positions off the strip are held to the end cells, so -50 gives 0 and 400 gives
    // 7.
    for (Case const c : {Case{100, 3}, Case{0, 0}, Case{-50, 0}, Case{255.9f, 7}, Case{400, 7}, Case{128, 4}}) {
        EXPECT_EQ(magnet->CellIndexAt(c.x), c.cell) << c.x;
    }
}

TEST_F(MagnetTest, AllCellsPlayInStepWithTheMagnetsClock)
{
    auto matrix = Magnet();
    for (int frame = 0; frame < 20; ++frame) {
        RunFrame();
    }
    auto magnet = BehaviourOf<MagnetBehaviour>(matrix);
    // Twenty frames of a sixtieth of a second, counted from the start of the strip.
    EXPECT_NEAR(magnet->GetClock(), 20.0f / 60.0f, 1e-5f);
    for (int i = 0; i < matrix->GetCellCount(); ++i) {
        EXPECT_NEAR(ClipTime(*matrix->GetCellAnimation(i)), 20.0f / 60.0f, 1e-5f) << i;
    }
}

TEST_F(MagnetTest, SecondBoxGroupLeavesTheMagnetInertInsteadOfFailing)
{
    // Declared outside the macro because the result is still needed after the guarded statement.
    std::shared_ptr<App::ActletMatrix> matrix;
    ASSERT_NO_THROW(matrix = Magnet({{1, "BoxGroupPhysicsBehaviour", {}},
                                     {2, "BoxGroupPhysicsBehaviour", {}},
                                     {3, "MagnetBehaviour", {}}}));
    StartPlayer({100, 60});
    ASSERT_NO_THROW(RunSeconds(0.5f));
    EXPECT_GT(BehaviourOf<MagnetBehaviour>(matrix)->GetClock(), 0.0f) << "its clock still runs";
}

} // namespace
