/*
 * Writes a whole level by calling the layer, backdrop, geometry and object writers in turn on one
 * stream. The order of the calls is the file's layout, so none may be moved.
 */
#include "assetwriter/LevelWriter.h"

#include "game/level/LevelFormat.h"

namespace AssetWriter {

void WriteLevel(StreamWriter& out, LevelRecord const& level)
{
    out.WriteTypeIdentifier(App::LevelFormat::TypeIdentifier.data());
    out.WriteFloat(level.width);
    out.WriteFloat(level.height);
    out.WriteUInt64(level.id);
    out.WriteStringMap(level.properties);
    out.WriteInt32(level.layerCount.value_or(static_cast<std::int32_t>(level.layers.size())));
    for (LevelLayerRecord const& layer : level.layers) {
        WriteLevelLayer(out, layer);
    }
    WriteLevelBackdrop(out, level.backdrop);
    WriteLevelGeometry(out, level.geometry);
    out.WriteInt32(level.objectCount.value_or(static_cast<std::int32_t>(level.objects.size())));
    // It writes to the same stream, so each layer id lands right after its object's record.
    ObjectRecordWriter objects(out);
    for (LevelObjectEntry const& entry : level.objects) {
        objects.Write(entry.record);
        out.WriteUInt64(entry.layerId);
    }
}

} // namespace AssetWriter
