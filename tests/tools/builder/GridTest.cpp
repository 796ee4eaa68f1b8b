/*
 * Checks how a grid written as text becomes level geometry: outlines of solid regions, one-way
 * edges, markers and an added margin. Rows are counted from the top of the text, while y grows
 * upward from the bottom row, and a cell is 32 pixels wide and high. Each test parses a small
 * drawing and compares the result with coordinates worked out by hand.
 */
#include "builder/Grid.h"

#include <gtest/gtest.h>

using Builder::Grid;
using Point = std::array<int, 2>;
using Loop = std::vector<Point>;

namespace {
Grid Parse(std::string const& text) { return Grid::Parse("grid.txt", text, {{'P', "hero"}}); }
} // namespace

TEST(GridTest, ASolidBlockIsOneClosedCounterClockwiseLoopOfItsFourCorners)
{
    // Two rows: the block is the bottom row, columns 1 and 2.
    Grid const grid = Parse("....\n.##.\n");
    auto const loops = grid.SolidOutlines();
    ASSERT_EQ(loops.size(), 1u);
    Loop const& loop = loops[0];
    ASSERT_EQ(loop.size(), 5u);
    EXPECT_EQ(loop.front(), loop.back()) << "a closed loop repeats its first point";
    // The shoelace sum is positive for a counter-clockwise loop. Starting from (32, 0), the
    // corners (96, 0), (96, 32) and (32, 32) give 0 + 3072 + 2048 - 1024 = 4096, which is 2 * 64 *
    // 32.
    long twiceArea = 0;
    for (std::size_t i = 0; i + 1 < loop.size(); ++i) {
        twiceArea += static_cast<long>(loop[i][0]) * loop[i + 1][1] - static_cast<long>(loop[i + 1][0]) * loop[i][1];
    }
    EXPECT_EQ(twiceArea, 2 * 64 * 32) << "counter-clockwise, 64 x 32 pixels";
    for (Point const& p : loop) {
        EXPECT_TRUE(p[0] == 32 || p[0] == 96) << p[0];
        EXPECT_TRUE(p[1] == 0 || p[1] == 32) << p[1];
    }
}

TEST(GridTest, RegionsTouchingOnlyAtACornerStayTwoLoops)
{
    // The two cells share only the point (32, 32). Each must keep its own four corners plus the
    // repeated first point.
    Grid const grid = Parse("#.\n.#\n");
    auto const loops = grid.SolidOutlines();
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0].size(), 5u);
    EXPECT_EQ(loops[1].size(), 5u);
}

TEST(GridTest, AHollowRegionHasAnOuterAndAnInnerLoop)
{
    Grid const grid = Parse("###\n#.#\n###\n");
    EXPECT_EQ(grid.SolidOutlines().size(), 2u);
}

TEST(GridTest, OneWayRunsAreTheTopEdgesOfEachRunOfPlanks)
{
    Grid const grid = Parse("==.==\n.....\n");
    auto const runs = grid.OneWayRuns();
    ASSERT_EQ(runs.size(), 2u);
    // A run is x, y, x, y from left to right. The planks are in the upper of two rows, so their
    // top edge is at 64, and the second run starts at column 3, which is 3 * 32 = 96.
    EXPECT_EQ(runs[0], (std::array<int, 4>{0, 64, 64, 64}));
    EXPECT_EQ(runs[1], (std::array<int, 4>{96, 64, 160, 64}));
}

TEST(GridTest, LegendMarkersKeepTheirCellAndLineAndShortRowsAreEmpty)
{
    Grid const grid = Parse("....\n.P\n####\n");
    ASSERT_EQ(grid.Markers().size(), 1u);
    EXPECT_EQ(grid.Markers()[0].column, 1);
    EXPECT_EQ(grid.Markers()[0].row, 1);
    EXPECT_EQ(grid.Markers()[0].line, 2);
    // The row ".P" has only two characters, so column 3 lies past its end and reads as empty.
    EXPECT_EQ(grid.At(3, 1), '.');
    EXPECT_EQ(grid.CellY(2), 0);
    EXPECT_EQ(grid.CellY(0), 64);
}

TEST(GridTest, AMarginRepeatsTheSolidEdgesOutwardAndDownAndLeavesTheSkyEmpty)
{
    // Two columns on each side make 4 + 2 * 2 = 8, and one row above and one below make 3 + 2 = 5.
    Grid const grid = Parse("=.P.\nX..#\n#..#\n").WithMargin(2, 1);
    ASSERT_EQ(grid.Columns(), 8);
    ASSERT_EQ(grid.Rows(), 5);
    // A plank on the edge is no wall to repeat; the marker's cell keeps its symbol.
    std::string const expected[] = {"........", "..=.P...", "XXX..###", "###..###", "###..###"};
    for (int row = 0; row < grid.Rows(); ++row) {
        std::string cells;
        for (int column = 0; column < grid.Columns(); ++column) {
            cells += grid.At(column, row);
        }
        EXPECT_EQ(cells, expected[row]) << "row " << row;
    }
    ASSERT_EQ(grid.Markers().size(), 1u);
    // The marker moves with its cell, from column 2 and row 0 to column 4 and row 1.
    EXPECT_EQ(grid.Markers()[0].column, 4);
    EXPECT_EQ(grid.Markers()[0].row, 1);
    EXPECT_EQ(grid.Markers()[0].line, 1) << "the line is the source's";
}
