#pragma once

#include "assetwriter/StreamWriter.h"

#include "game/level/LevelGeometryFormat.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace AssetWriter {

// One polyline of a collision-geometry block, points in whole pixels.
struct GeometryPolyline {
    std::int32_t kind = App::LevelGeometryFormat::SolidChain;
    std::uint32_t closed = 0;
    std::vector<std::array<std::int32_t, 2>> points;
    // Written in place of points.size() when set, for damaged blocks.
    std::optional<std::int32_t> pointCount;
};

struct GeometryRecord {
    std::vector<GeometryPolyline> polylines;
    // Written in place of polylines.size() when set.
    std::optional<std::int32_t> polylineCount;
};

// Appends the block: type identifier, polyline count, polylines.
void WriteLevelGeometry(StreamWriter& out, GeometryRecord const& geometry);

} // namespace AssetWriter
