/*
 * Checks a grid of animated cells: how the grid is worked out from a rectangle, when cells
 * animate, what is drawn, and what is reported and restored. Tests spawn a matrix into the
 * fixture's level, step it with EarlyUpdate, draw the scene and read single pixels back.
 * EarlyUpdate moves the animations on and DrawScene makes the result visible, so a pixel is read
 * after a fresh draw.
 */
#include "game/objects/ActletMatrix.h"

#include "util/Exceptions.h"
#include "util/SaveState.h"

#include "SpriteScene.h"

using App::ActletMatrix;
using TestSupport::Box;
namespace Flags = App::ChangeFlags;

namespace {

class ActletMatrixTest : public SpriteScene::Fixture {
protected:
    std::shared_ptr<ActletMatrix> Spawn(b2AABB const& bounds, std::map<std::string, std::string> properties = {})
    {
        // emplace does not replace an existing key, so a test that passes its own defaultAnimation
        // keeps it.
        properties.emplace("defaultAnimation", "10");
        return m_Level->Spawn<ActletMatrix>(Record(App::ObjectType::ActletMatrix, bounds, std::move(properties)));
    }
};

} // namespace

TEST_F(ActletMatrixTest, TheGridIsTheRectangleOverTheActletSizeRoundedWithAtLeastOneCell)
{
    struct Case {
        b2AABB bounds;
        int columns;
        int rows;
    };
    // With the default actlet of 32 by 32, a width of 80 gives 2.5 columns, rounded to 3. The
    // empty and the reversed rectangle come out at one cell.
    for (Case const c : {Case{Box(0, 0, 96, 32), 3, 1}, Case{Box(0, 0, 80, 32), 3, 1}, Case{Box(0, 0, 16, 16), 1, 1},
                         Case{Box(5, 5, 5, 5), 1, 1}, Case{Box(0, 0, 96, 64), 3, 2},
                         Case{Box(0, 0, -1e30f, 32), 1, 1}}) { // reversed and far wider than an int counts
        auto matrix = Spawn(c.bounds);
        EXPECT_EQ(matrix->GetCellCount(), c.columns * c.rows)
            << c.bounds.upperBound.x << " by " << c.bounds.upperBound.y;
    }
    // Column-major: in 3 by 2, the cell of column 1 and row 1 is number 3.
    auto grid = Spawn(Box(0, 0, 96, 64));
    EXPECT_NEAR(grid->GetCellOffset(3).x, 0.0f, 1e-4f);
    EXPECT_NEAR(grid->GetCellOffset(3).y, 16.0f, 1e-4f);
    auto row = Spawn(Box(0, 0, 96, 32));
    EXPECT_NEAR(row->GetCellOffset(0).x, -32.0f, 1e-4f);
    EXPECT_NEAR(row->GetCellOffset(0).y, 0.0f, 1e-4f);
    EXPECT_EQ(row->GetCellHalfSize(), b2Vec2(16.0f, 16.0f));
}

TEST_F(ActletMatrixTest, ActletSizesThatCannotMakeAGridAreRefused)
{
    for (auto const& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"actletWidth", "0"}, {"actletHeight", "-4"}, {"actletWidth", "nan"}, {"actletWidth", "0.0001"}}) {
        EXPECT_THROW(Spawn(Box(0, 0, 96, 32), {{key, value}}), ZUtil::InvalidDataException) << key << " " << value;
    }
}

TEST_F(ActletMatrixTest, CellsSharingAnAnimationAdvanceItOncePerFrame)
{
    auto matrix = Spawn(Box(0, 0, 96, 32), {{"defaultAnimation", "12"}});
    ASSERT_EQ(matrix->GetCellCount(), 3);
    auto shared = matrix->GetCellAnimation(0);
    EXPECT_EQ(matrix->GetCellAnimation(2), shared);
    std::uint32_t const first = shared->GetCurrentFrame().texture;

    matrix->EarlyUpdate(Frame(0.05f)); // three advances would be past the 0.1 s frame
    EXPECT_EQ(shared->GetCurrentFrame().texture, first);
    // 0.05 and 0.06 add up to 0.11 s, just past the 0.1 s frame, so the shared animation did
    // advance once in each call.
    matrix->EarlyUpdate(Frame(0.06f));
    EXPECT_NE(shared->GetCurrentFrame().texture, first);
}

TEST_F(ActletMatrixTest, ARedrawFollowsTheCellsAnimationUnlessTheMatrixOrItsLayerIsPaused)
{
    auto matrix = Spawn(Box(0, 0, 32, 32), {{"defaultAnimation", "13"}});
    DrawScene();
    EXPECT_EQ(PixelAt(24, 16), SpriteScene::RedPixel);

    // The matrix's own pause is lifted before the layer's is pushed, so that each is tested alone.
    matrix->SetPaused(true);
    matrix->EarlyUpdate(Frame(0.06f));
    matrix->SetPaused(false);
    m_Level->Layer()->PushPaused(true);
    matrix->EarlyUpdate(Frame(0.06f));
    m_Level->Layer()->PopPaused();
    DrawScene();
    EXPECT_EQ(PixelAt(24, 16), SpriteScene::RedPixel) << "a paused matrix animated";

    matrix->EarlyUpdate(Frame(0.15f)); // into the second frame: the left half only
    DrawScene();
    // The left half is red in both frames. It shows that the matrix was drawn, so that the clear
    // pixel on the right means the second frame and not an absent matrix.
    EXPECT_EQ(PixelAt(8, 16), SpriteScene::RedPixel);
    EXPECT_EQ(PixelAt(24, 16), SpriteScene::Clear);
}

TEST_F(ActletMatrixTest, DrawsItsShownCellsFromTheSetsFirstTexture)
{
    // 48 by 16 with actlets of 16 makes three cells, with centres at x = 8, 24 and 40; y = 20 lies
    // outside the grid.
    auto matrix = Spawn(Box(0, 0, 48, 16), {{"actletWidth", "16"}, {"actletHeight", "16"}});
    matrix->SetCellVisible(1, false);
    DrawScene();
    EXPECT_EQ(PixelAt(8, 8), SpriteScene::RedPixel);
    EXPECT_EQ(PixelAt(24, 8), SpriteScene::Clear);
    EXPECT_EQ(PixelAt(40, 8), SpriteScene::RedPixel);
    EXPECT_EQ(PixelAt(8, 20), SpriteScene::Clear);

    // Each cell plays its own instance, but every cell draws from texture 0.
    matrix->SetCellAnimation(0, matrix->GetAnimationInstance("other", "green"));
    matrix->SetVisible(false);
    DrawScene();
    EXPECT_EQ(PixelAt(8, 8), SpriteScene::Clear);
}

// Opaque texels at full alpha come out the same without blending; a frame
// is opaque only in its own texture, and the matrix draws from the first.
TEST_F(ActletMatrixTest, OpaqueCellsAtFullAlphaDrawUnblended)
{
    auto matrix = Spawn(Box(0, 0, 32, 16), {{"actletWidth", "16"}, {"actletHeight", "16"}});
    DrawScene();
    // Reads the state that the draw left behind, as the pixels would be the same either way.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(PixelAt(8, 8), SpriteScene::RedPixel);

    matrix->SetCellAnimation(1, matrix->GetAnimationInstance("other", "green"));
    DrawScene();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    // Gives cell 1 its opaque animation back, so that the layer's alpha is the one reason left for
    // blending.
    matrix->SetCellAnimation(1, matrix->GetCellAnimation(0));
    m_Level->Layer()->SetAlpha(0.5f);
    DrawScene();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(ActletMatrixTest, TurnedActletsTurnInPlaceAndTheBoundsStayAxisAligned)
{
    auto straight = Spawn(Box(0, 0, 64, 16), {{"actletWidth", "32"}, {"actletHeight", "16"}});
    auto turned = Spawn(Box(0, 0, 64, 16), {{"actletWidth", "32"}, {"actletHeight", "16"}, {"actletAngle", "90"}});
    EXPECT_EQ(turned->GetBounds().lowerBound, straight->GetBounds().lowerBound);
    EXPECT_EQ(turned->GetBounds().upperBound, straight->GetBounds().upperBound);
    // The straight matrix covers the same place and would fill the pixels expected to be clear.
    straight->SetVisible(false);
    DrawScene();
    // Each 32 by 16 actlet stands upright, 16 wide and 32 high, about its own centre.
    EXPECT_EQ(PixelAt(16, 20), SpriteScene::RedPixel);
    // The first actlet, centred at (16, 8), now spans x from 8 to 24, and the second x from 40 to
    // 56. That leaves x = 4 and the gap at x = 32 empty.
    EXPECT_EQ(PixelAt(4, 8), SpriteScene::Clear);
    EXPECT_EQ(PixelAt(48, 20), SpriteScene::RedPixel);
    EXPECT_EQ(PixelAt(32, 8), SpriteScene::Clear);
}

TEST_F(ActletMatrixTest, ReportsItsChangesAndRestoresItsCellsAndFields)
{
    auto matrix = Spawn(Box(0, 0, 64, 32));
    auto reports = RecorderOf(*matrix);
    EXPECT_EQ(reports->reports, (std::vector<std::uint32_t>{Flags::Position, Flags::HalfSize}));
    // The recorder already holds these two before the test changes anything; clearing them leaves
    // the test's own changes.
    reports->reports.clear();

    App::SaveState state;
    App::SaveStateScope scope(&state, App::SaveState::RootScope);
    matrix->SaveState(scope);
    DrawScene();
    matrix->SetPosition(b2Vec2(32.0f, 48.0f));
    DrawScene(); // a move redraws the cells where the matrix went
    EXPECT_EQ(PixelAt(16, 16), SpriteScene::Clear);
    EXPECT_EQ(PixelAt(16, 48), SpriteScene::RedPixel);
    matrix->SetCellVisible(0, false);
    DrawScene();
    EXPECT_EQ(PixelAt(16, 48), SpriteScene::Clear);
    matrix->SetVisible(false);
    matrix->SetPaused(true);
    // Hiding a single cell is not among the reports, unlike hiding the whole matrix.
    EXPECT_EQ(reports->reports, (std::vector<std::uint32_t>{Flags::Position, Flags::Visible, Flags::Paused}));

    matrix->RestoreState(scope);
    EXPECT_EQ(reports->reports.size(), 3u); // restoring reports nothing
    EXPECT_EQ(matrix->GetPosition(), b2Vec2(32.0f, 16.0f));
    EXPECT_TRUE(matrix->IsVisible());
    EXPECT_FALSE(matrix->IsPaused());
    DrawScene();
    EXPECT_EQ(PixelAt(16, 16), SpriteScene::RedPixel); // cell 0 is drawn again, where it was
    EXPECT_EQ(PixelAt(48, 48), SpriteScene::Clear);
}
