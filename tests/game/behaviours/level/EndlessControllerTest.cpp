/*
 * Runs an endless climb in which a controller lays floor rows from pools of pieces, shifts the
 * world down as the view rises and parks pieces that have dropped below it. The fixture places one
 * piece of each kind far outside the level and passes the ids to the controller, which fills its
 * pools and lays the walls and the first floor as it starts; further rows come with the first
 * frame. Each test places the climber or hero before the controller, then runs frames and reads
 * the pools, the next row height or the camera.
 */
#include "game/behaviours/player/HeroScene.h"

#include "game/behaviours/level/EndlessController.h"
#include "game/objects/ActletMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace HeroTests;
using App::EndlessController;

namespace {

constexpr std::uint64_t PieceClass = ScreenClass;
// The controller's player property is given this class id, while its wall and floor properties
// take the ids of single objects.
constexpr std::uint64_t ClimberClass = CrateClass;

// An endless level 480 units wide: one wall piece, one floor piece of each
// width and the controller, following a climber (a plain actor) or the hero.
class EndlessTest : public HeroScene {
protected:
    // The size has to be set before a controller is made, since the walls and the first floor are
    // fitted to this width at its start.
    EndlessTest() { Level().SetSize(b2Vec2(480.0f, 320.0f)); }

    std::shared_ptr<App::ActletMatrix> Piece(float width, float height)
    {
        return Place<App::ActletMatrix>(App::ObjectType::ActletMatrix, PieceClass,
                                        FxTests::Around(b2Vec2(-2000.0f, -2000.0f), width, height), {});
    }
    // floors: how many of the 14 widths the level provides.
    std::shared_ptr<EndlessController> Controller(std::uint64_t player, int floors = 14)
    {
        Props properties{{"player", std::to_string(player)}, {"wall", std::to_string(Piece(32, 320)->GetId())}};
        for (int k = 1; k <= floors; ++k) {
            // The name counts steps of 32, so floor32x3 is a piece 96 wide. The widest, 14 * 32 =
            // 448, fills the 480 of the level except for the left wall's 32.
            properties["floor32x" + std::to_string(k)] = std::to_string(Piece(32.0f * k, 16)->GetId());
        }
        auto object = Place(App::ObjectType::Actor, PieceClass, FxTests::Around(b2Vec2(0, 0), 2, 2),
                            {BehaviourRecord{1, "EndlessController", properties}});
        return std::dynamic_pointer_cast<EndlessController>(object->GetBehaviours().at(0));
    }
    std::shared_ptr<App::Actor> Climber(b2Vec2 const& at)
    {
        return Place(App::ObjectType::Actor, ClimberClass, FxTests::Around(at, 16, 16), {});
    }
    // Every floor piece laid out now.
    std::vector<std::shared_ptr<App::ActletMatrix>> Floors(EndlessController const& controller) const
    {
        // Collected pool by pool, so the list is ordered by width and not by height.
        std::vector<std::shared_ptr<App::ActletMatrix>> laid;
        for (int k = 1; k <= EndlessController::FloorPoolCount; ++k) {
            auto const& inUse = controller.GetFloorPool(k).GetInUse();
            laid.insert(laid.end(), inUse.begin(), inUse.end());
        }
        return laid;
    }
    static float Bottom(App::ActletMatrix const& piece) { return piece.GetPosition().y - piece.GetHalfSize().y; }
    static float Left(App::ActletMatrix const& piece) { return piece.GetPosition().x - piece.GetHalfSize().x; }
    static float Right(App::ActletMatrix const& piece) { return piece.GetPosition().x + piece.GetHalfSize().x; }
};

} // namespace

TEST_F(EndlessTest, StartsWithWallsAndAFloorAndLaysRowsUpToTheGenerationHeight)
{
    Climber(b2Vec2(240, 100));
    auto controller = Controller(ClimberClass);
    EXPECT_EQ(controller->GetWallPool().GetSize(), 2u);
    for (int k = 1; k <= 14; ++k) {
        EXPECT_EQ(controller->GetFloorPool(k).GetSize(), 4u) << k;
    }
    auto const& walls = controller->GetWallPool().GetInUse();
    ASSERT_EQ(walls.size(), 2u);
    // The walls stand inside the level, from 0 to 32 and from 448 to 480. The first floor begins
    // at the left wall's inner side and ends at 480, so it overlaps the right wall.
    EXPECT_FLOAT_EQ(Left(*walls[0]), 0.0f);
    EXPECT_FLOAT_EQ(Right(*walls[1]), 480.0f);
    auto const& start = controller->GetFloorPool(14).GetInUse();
    ASSERT_EQ(start.size(), 1u);
    EXPECT_FLOAT_EQ(Left(*start[0]), 32.0f);
    EXPECT_FLOAT_EQ(Right(*start[0]), 480.0f);
    EXPECT_FLOAT_EQ(Bottom(*start[0]), 0.0f);

    Run(1);
    EXPECT_GT(controller->GetNextRowHeight(), 512.0f);
    // The set sorts the heights and folds the pieces of one row into a single value, so the loop
    // below can walk from row to row.
    std::set<float> rows;
    for (auto const& piece : Floors(*controller)) {
        rows.insert(Bottom(*piece));
        EXPECT_GE(Left(*piece), 32.0f - 1e-3f);
        EXPECT_LE(Right(*piece), 480.0f + 1e-3f);
        EXPECT_TRUE(piece->IsVisible());
        EXPECT_FALSE(piece->IsPaused());
    }
    // Every 64 units from the floor up, none skipped.
    float expected = 0.0f;
    for (float row : rows) {
        EXPECT_FLOAT_EQ(row, expected);
        expected += 64.0f;
    }
    // expected is one step past the last row found, so 576 means that the rows from 0 to 512 are
    // there, nine of them.
    EXPECT_GE(expected, 576.0f);
}

TEST_F(EndlessTest, TheCameraFollowsUpwardAndTheWorldShiftsInStepsOf32)
{
    auto climber = Climber(b2Vec2(240, 100));
    auto controller = Controller(ClimberClass);
    Run(1);
    // The view is 320 high, so its centre stops at 160 although the climber is at 100.
    EXPECT_FLOAT_EQ(camera->GetPosition().y, 160.0f) << "the view never reaches below 0";
    float const nextRow = controller->GetNextRowHeight();
    // These pointers keep the same pieces, in the same order as heights, for the comparison after
    // the shift.
    auto floors = Floors(*controller);
    std::vector<float> heights;
    for (auto const& piece : floors) {
        heights.push_back(piece->GetPosition().y);
    }

    climber->SetPosition(b2Vec2(240, 160.0f + 95.0f)); // the view's lower edge at 95
    Run(1);
    // The shift is the largest multiple of 32 within the 95 units, 2 * 32 = 64, and the other 31
    // remain. Climber, camera, floors and next row height have to drop by the same amount, or the
    // climber would slip against the rows.
    EXPECT_FLOAT_EQ(climber->GetPosition().y, 255.0f - 64.0f);
    EXPECT_FLOAT_EQ(camera->GetPosition().y, 255.0f - 64.0f);
    EXPECT_FLOAT_EQ(controller->GetNextRowHeight(), nextRow - 64.0f);
    for (std::size_t i = 0; i < floors.size(); ++i) {
        EXPECT_FLOAT_EQ(floors[i]->GetPosition().y, heights[i] - 64.0f);
    }
    auto const& walls = controller->GetWallPool().GetInUse();
    EXPECT_FLOAT_EQ(Bottom(*walls[0]), 0.0f) << "walls stay";
}

TEST_F(EndlessTest, FallenPiecesAreParkedAndReusedLast)
{
    Climber(b2Vec2(240, 100));
    auto controller = Controller(ClimberClass);
    Run(1);
    // A reference, so the checks below see the pool as the next frame leaves it.
    auto const& pool = controller->GetFloorPool(14);
    auto start = pool.GetInUse().at(0);
    // The piece is 16 high, so a centre at -8.5 puts its top edge at -0.5, just below the level.
    start->SetPosition(b2Vec2(start->GetPosition().x, -0.5f - start->GetHalfSize().y));
    Run(1);
    EXPECT_TRUE(pool.GetInUse().empty());
    ASSERT_FALSE(pool.GetFree().empty());
    EXPECT_EQ(pool.GetFree().back(), start);
    EXPECT_FALSE(start->IsVisible());
    EXPECT_TRUE(start->IsPaused());
    EXPECT_EQ(start->GetPosition(), b2Vec2(-999.0f, -999.0f));
}

TEST_F(EndlessTest, WithoutFloorPiecesTheRowLoopEndsAndSaysSo)
{
    Climber(b2Vec2(240, 100));
    auto controller = Controller(ClimberClass, 0);
    // Capturing begins after the controller has started, so only what the three frames print is
    // counted.
    testing::internal::CaptureStdout();
    Run(3);
    std::string const out = testing::internal::GetCapturedStdout();
    // A row that no piece can fill ends the loop without moving the height on, so it is still 64,
    // the first row above the start floor's place.
    EXPECT_FLOAT_EQ(controller->GetNextRowHeight(), 64.0f);
    EXPECT_NE(out.find("EndlessController"), std::string::npos);
    // The first and last positions are also equal when the text is missing, so this relies on the
    // check above.
    EXPECT_EQ(out.find("EndlessController"), out.rfind("EndlessController")) << "said once";
}

TEST_F(EndlessTest, ASnapshotBringsBackTheRowsAndThePools)
{
    auto climber = Climber(b2Vec2(240, 100));
    auto controller = Controller(ClimberClass);
    Run(1);
    // This is only a request: a frame has to run before the expected values are read.
    Level().RequestSaveState();
    Run(1);
    std::vector<std::uint64_t> saved;
    for (auto const& piece : Floors(*controller)) {
        saved.push_back(piece->GetId());
    }
    float const nextRow = controller->GetNextRowHeight();
    float const anchor = controller->GetAnchorX();
    // Climbs 800 units in all, which changes the next row height and gives the restore something
    // to undo.
    for (int i = 0; i < 40; ++i) {
        climber->SetPosition(climber->GetPosition() + b2Vec2(0, 20));
        Run(1);
    }
    ASSERT_NE(controller->GetNextRowHeight(), nextRow);
    Level().RequestRestoreState(false, false);
    Run(1);
    std::vector<std::uint64_t> restored;
    for (auto const& piece : Floors(*controller)) {
        restored.push_back(piece->GetId());
    }
    // The pools may list their pieces in another order after a restore, so the ids are sorted
    // before they are compared.
    std::sort(saved.begin(), saved.end());
    std::sort(restored.begin(), restored.end());
    EXPECT_EQ(restored, saved);
    EXPECT_FLOAT_EQ(controller->GetNextRowHeight(), nextRow);
    EXPECT_FLOAT_EQ(controller->GetAnchorX(), anchor);
}

TEST_F(EndlessTest, TenThousandFramesOfClimbingRecyclePiecesAndKeepTheLevelFlat)
{
    // Makes the random layout repeatable. The seed is set on the class and not on this level, so
    // it is cleared after the loop. A fatal assertion in between would return early and leave it
    // fixed for later tests.
    App::LevelTask::FixRandomSeed(7);
    Hero(b2Vec2(240, 200));
    auto controller = Controller(HeroClass);
    Run(1);
    std::size_t const objects = Level().GetObjects().size();
    std::set<App::ActletMatrix const*> everLaid;
    int recycled = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        // The lift carries the hero up through the (bodiless) rows while it weaves.
        hero->BeginForcedSpeed(150.0f, 2000.0f);
        if (frame % 120 == 0) {
            Release("left");
            Press("rght");
        } else if (frame % 120 == 60) {
            Release("rght");
            Press("left");
        }
        // A free count that rises over a frame means that pieces came back. A frame that lays as
        // many of this width as it parks goes unnoticed, so recycled is a lower bound.
        std::size_t const freeBefore = controller->GetFloorPool(3).GetFree().size();
        Run(1);
        if (controller->GetFloorPool(3).GetFree().size() > freeBefore) {
            ++recycled;
        }
        for (auto const& piece : Floors(*controller)) {
            // The pointers serve only as identities: the pools hold 14 * 4 = 56 floor pieces, and
            // further ones would push the set past that.
            everLaid.insert(piece.get());
        }
    }
    App::LevelTask::ClearFixedRandomSeed();
    EXPECT_FALSE(hero->IsDead());
    EXPECT_EQ(Level().GetObjects().size(), objects) << "nothing is made after the start";
    EXPECT_GT(recycled, 10);
    EXPECT_LE(everLaid.size(), 14u * 4u);
    EXPECT_LT(heroActor->GetPosition().y, 700.0f) << "the world shifts down as the hero climbs";
    for (auto const& piece : Floors(*controller)) {
        // A top edge under 0 would mean a piece that should have been parked.
        EXPECT_GE(piece->GetPosition().y + piece->GetHalfSize().y, 0.0f);
        EXPECT_LE(Bottom(*piece), 600.0f);
    }
}
