#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Builder {

// A level drawn as text: one character per cell, the first line the top row.
// The legend of the fixed symbols:
//   '#' ground (solid, grass on top)    'X' wall (solid stone)
//   'B' brick (solid)                   '=' one-way platform (land from above)
//   '~' water (scenery only)            '.' or ' ' empty
// Any other letter or digit places an object; the level's JSON legend says which.
class Grid {
public:
    static constexpr int CellSize = 32; // pixels per cell

    // Reads the grid file; rows may differ in length (missing cells are
    // empty). An unknown symbol that the legend does not name, or an empty
    // grid, throws SourceError with the line.
    static Grid Load(std::string const& path, std::map<char, std::string> const& legend);
    static Grid Parse(std::string const& name, std::string const& text, std::map<char, std::string> const& legend);

    // The grid with a margin of cells on every side, so that a screen drawn
    // for the smallest view still fills a wider or taller one: each row's
    // solid edge cell repeats outward, the bottom row's solid cells repeat
    // downward, and the rows above are empty. Markers move with their cells.
    Grid WithMargin(int columns, int rows) const;

    int Columns() const { return m_Columns; }
    int Rows() const { return static_cast<int>(m_Cells.size()); }
    char At(int column, int row) const;
    bool IsSolid(int column, int row) const;
    // Pixel coordinates, y up, of a cell's lower left corner.
    int CellX(int column) const { return column * CellSize; }
    int CellY(int row) const { return (Rows() - 1 - row) * CellSize; }

    struct Marker {
        char symbol;
        int column;
        int row;
        int line;
    };
    // Cells whose symbol the legend names, in reading order.
    std::vector<Marker> const& Markers() const { return m_Markers; }

    // Outlines of the solid regions as closed loops of corner points (the
    // first point repeated at the end), wound counter-clockwise around solid
    // cells; straight runs are one edge.
    std::vector<std::vector<std::array<int, 2>>> SolidOutlines() const;
    // Top edges of the runs of one-way cells, left to right.
    std::vector<std::array<int, 4>> OneWayRuns() const;

private:
    int m_Columns = 0;
    std::vector<std::string> m_Cells;
    std::vector<Marker> m_Markers;
};

} // namespace Builder
