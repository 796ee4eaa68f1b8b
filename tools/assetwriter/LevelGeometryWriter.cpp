/*
 * Writes a collision-geometry block: the type identifier, then each polyline's kind, closed flag,
 * point count and points as x, y. A count set in the record replaces the list's size but does not
 * change how many entries are written.
 */
#include "assetwriter/LevelGeometryWriter.h"

namespace AssetWriter {

void WriteLevelGeometry(StreamWriter& out, GeometryRecord const& geometry)
{
    out.WriteTypeIdentifier(App::LevelGeometryFormat::TypeIdentifier.data());
    out.WriteInt32(geometry.polylineCount.value_or(static_cast<std::int32_t>(geometry.polylines.size())));
    for (GeometryPolyline const& polyline : geometry.polylines) {
        out.WriteInt32(polyline.kind);
        out.WriteUInt32(polyline.closed);
        out.WriteInt32(polyline.pointCount.value_or(static_cast<std::int32_t>(polyline.points.size())));
        for (auto const& point : polyline.points) {
            out.WriteInt32(point[0]);
            out.WriteInt32(point[1]);
        }
    }
}

} // namespace AssetWriter
