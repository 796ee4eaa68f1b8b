/*
 * Writes one layer record as a fixed run of fields: id, three pairs of floats, three flag words
 * and the reserved bytes, with no count or identifier of its own.
 */
#include "assetwriter/LevelLayerWriter.h"

namespace AssetWriter {

void WriteLevelLayer(StreamWriter& out, LevelLayerRecord const& layer)
{
    out.WriteUInt64(layer.id);
    for (float const* pair : {layer.parallax, layer.scrollExtent, layer.designSize}) {
        out.WriteFloat(pair[0]);
        out.WriteFloat(pair[1]);
    }
    out.WriteUInt32(layer.clipped);
    out.WriteUInt32(layer.visible);
    out.WriteUInt32(layer.usesDesignSize);
    out.WriteBytes(layer.reserved.data(), layer.reserved.size());
}

} // namespace AssetWriter
