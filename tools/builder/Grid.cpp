/*
 * Reads a level drawn as text and derives pixel geometry from it. Parse keeps the rows as written,
 * at their own lengths, and records a marker for each object symbol; later reads go through At,
 * which fills the gaps with empty cells. WithMargin builds a new, larger grid and leaves its
 * source alone. Rows count downwards from the top while pixel y grows upwards, so SolidOutlines
 * and OneWayRuns flip the rows as they turn cells into edges.
 */
#include "builder/Grid.h"

#include "builder/SourceError.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace Builder {

namespace {

bool IsTerrain(char c) { return c == '#' || c == 'X' || c == 'B' || c == '=' || c == '~' || c == '.' || c == ' '; }

} // namespace

Grid Grid::Load(std::string const& path, std::map<char, std::string> const& legend)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw SourceError(path, 0, "cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(path, text.str(), legend);
}

Grid Grid::Parse(std::string const& name, std::string const& text, std::map<char, std::string> const& legend)
{
    Grid grid;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // The file is opened in binary mode, so Windows line ends still carry their carriage
        // return, which would otherwise count as an unknown symbol.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        int const row = static_cast<int>(grid.m_Cells.size());
        for (std::size_t column = 0; column < line.size(); ++column) {
            char const c = line[column];
            // Terrain is tested before the legend, so a legend entry for a terrain symbol never
            // produces a marker.
            if (IsTerrain(c)) {
                continue;
            }
            if (!legend.contains(c)) {
                throw SourceError(name, lineNumber, std::string("symbol '") + c + "' in column " +
                                                        std::to_string(column + 1) +
                                                        " is neither terrain nor in the level's legend");
            }
            // The symbol also stays in the cell text, where IsSolid and OneWayRuns treat it as
            // empty. Column and row count from 0, the line from 1.
            grid.m_Markers.push_back(Marker{c, static_cast<int>(column), row, lineNumber});
        }
        grid.m_Columns = std::max(grid.m_Columns, static_cast<int>(line.size()));
        grid.m_Cells.push_back(line);
    }
    // A text of blank lines has rows but no columns, so both are tested.
    if (grid.m_Cells.empty() || grid.m_Columns == 0) {
        throw SourceError(name, 0, "the grid is empty");
    }
    return grid;
}

Grid Grid::WithMargin(int columns, int rows) const
{
    // Only solid cells spread into the margin. Water, platforms and object symbols at the edge
    // become empty there, so an object is not drawn a second time.
    auto const solidOrEmpty = [](char c) { return c == '#' || c == 'X' || c == 'B' ? c : '.'; };
    Grid padded;
    padded.m_Columns = m_Columns + 2 * columns;
    std::string const empty(static_cast<std::size_t>(padded.m_Columns), '.');
    for (int row = 0; row < rows; ++row) {
        padded.m_Cells.push_back(empty);
    }
    for (int row = 0; row < Rows(); ++row) {
        // At returns empty for a short row's missing cells, so such a row gets an empty right
        // margin even if its last written cell is solid.
        std::string cells(static_cast<std::size_t>(columns), solidOrEmpty(At(0, row)));
        for (int column = 0; column < m_Columns; ++column) {
            cells += At(column, row) == ' ' ? '.' : At(column, row);
        }
        cells.append(static_cast<std::size_t>(columns), solidOrEmpty(At(m_Columns - 1, row)));
        padded.m_Cells.push_back(cells);
    }
    // The last row already has its side margins, so the lower corners are filled as well. With a
    // margin of one column, "#.A" becomes "##.A." and the rows below it "##...". back() needs at
    // least one row, which Parse guarantees.
    std::string bottom = padded.m_Cells.back();
    std::transform(bottom.begin(), bottom.end(), bottom.begin(), solidOrEmpty);
    for (int row = 0; row < rows; ++row) {
        padded.m_Cells.push_back(bottom);
    }
    for (Marker marker : m_Markers) {
        // Only the position moves; line still names the line in the source text.
        marker.column += columns;
        marker.row += rows;
        padded.m_Markers.push_back(marker);
    }
    return padded;
}

char Grid::At(int column, int row) const
{
    // Everything outside the drawing counts as empty, so solid cells at its border get boundary
    // edges and the outlines close.
    if (row < 0 || row >= Rows() || column < 0) {
        return '.';
    }
    std::string const& cells = m_Cells[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : '.';
}

bool Grid::IsSolid(int column, int row) const
{
    char const c = At(column, row);
    return c == '#' || c == 'X' || c == 'B';
}

// Boundary edges run between cell corners with the solid cell on their left.
// Corners are (column, row-from-bottom) lattice points. Where two solid cells
// touch only at a corner, the walk turns left first, which keeps the two
// regions' loops apart.
std::vector<std::vector<std::array<int, 2>>> Grid::SolidOutlines() const
{
    using Point = std::array<int, 2>;
    int const rows = Rows();
    // Converts a row counted from the bottom into one counted from the top.
    auto const solid = [&](int x, int yUp) { return IsSolid(x, rows - 1 - yUp); };
    // A corner where two solid cells touch diagonally has two outgoing edges, so one key may hold
    // several.
    std::multimap<Point, Point> edges; // from -> to
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < m_Columns; ++x) {
            if (!solid(x, y)) {
                continue;
            }
            // Only sides that face an empty cell give an edge. A lone cell at (0, 0) gives (0, 0)
            // to (1, 0) to (1, 1) to (0, 1) and back, which is counter-clockwise.
            if (!solid(x, y - 1)) edges.insert({{x, y}, {x + 1, y}});
            if (!solid(x + 1, y)) edges.insert({{x + 1, y}, {x + 1, y + 1}});
            if (!solid(x, y + 1)) edges.insert({{x + 1, y + 1}, {x, y + 1}});
            if (!solid(x - 1, y)) edges.insert({{x, y + 1}, {x, y}});
        }
    }
    std::vector<std::vector<Point>> loops;
    while (!edges.empty()) {
        auto first = edges.begin();
        Point const start = first->first;
        Point previous = start;
        Point current = first->second;
        edges.erase(first);
        std::vector<Point> loop{start};
        while (current != start) {
            // The direction of arrival, always one cell long. Arriving at (1, 0) with dx = 1, dy =
            // 0, the left turn leads to (1, 1), straight on to (2, 0) and the right turn to (1,
            // -1).
            int const dx = current[0] - previous[0], dy = current[1] - previous[1];
            // Candidates in order: left turn, straight, right turn.
            Point const options[3] = {{current[0] - dy, current[1] + dx},
                                      {current[0] + dx, current[1] + dy},
                                      {current[0] + dy, current[1] - dx}};
            auto next = edges.end();
            for (Point const& option : options) {
                auto [lo, hi] = edges.equal_range(current);
                for (auto it = lo; it != hi; ++it) {
                    if (it->second == option) {
                        next = it;
                        break;
                    }
                }
                if (next != edges.end()) {
                    break;
                }
            }
            if (next == edges.end()) {
                break; // cannot happen for a closed boundary
            }
            // Keep only corners where the direction changes.
            Point const after = next->second;
            if ((after[0] - current[0]) != dx || (after[1] - current[1]) != dy) {
                loop.push_back(current);
            }
            previous = current;
            current = after;
            // Each edge is used once, which is what ends the outer loop. The target was copied to
            // after beforehand, because erasing next destroys it.
            edges.erase(next);
        }
        // Drop the start when it lies inside a straight run.
        if (loop.size() > 2) {
            Point const& a = loop.back();
            Point const& b = loop[1];
            if ((a[0] == start[0] && b[0] == start[0]) || (a[1] == start[1] && b[1] == start[1])) {
                loop.erase(loop.begin());
            }
        }
        // The walk works on lattice corners and relies on steps of length 1, so scaling to pixels
        // waits until the loop is complete.
        for (Point& p : loop) {
            p = {p[0] * CellSize, p[1] * CellSize};
        }
        loop.push_back(loop.front());
        loops.push_back(std::move(loop));
    }
    return loops;
}

std::vector<std::array<int, 4>> Grid::OneWayRuns() const
{
    std::vector<std::array<int, 4>> runs;
    for (int row = 0; row < Rows(); ++row) {
        int column = 0;
        while (column < m_Columns) {
            if (At(column, row) != '=') {
                ++column;
                continue;
            }
            int const begin = column;
            // No column limit is needed: At returns '.' past the end of a row, which ends the run.
            while (At(column, row) == '=') {
                ++column;
            }
            // The run lies along the upper side of its cells. In a grid of three rows, "==" at
            // columns 2 and 3 of row 1 gives {64, 64, 128, 64}.
            int const top = CellY(row) + CellSize;
            runs.push_back({CellX(begin), top, CellX(column), top});
        }
    }
    return runs;
}

} // namespace Builder
