#pragma once

#include "assetwriter/LevelBackdropWriter.h"
#include "assetwriter/LevelGeometryWriter.h"
#include "assetwriter/LevelLayerWriter.h"
#include "assetwriter/ObjectRecordWriter.h"
#include "assetwriter/StreamWriter.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace AssetWriter {

// One object entry of a level: its record and the id of its layer.
struct LevelObjectEntry {
    ObjectRecord record;
    std::uint64_t layerId = 0;
};

// A whole level stream as App::LevelTask reads it.
struct LevelRecord {
    float width = 480.0f;
    float height = 320.0f;
    std::uint64_t id = 0;
    std::map<std::string, std::string> properties;
    std::vector<LevelLayerRecord> layers;
    BackdropRecord backdrop;
    GeometryRecord geometry;
    std::vector<LevelObjectEntry> objects;
    // Written in place of the list sizes when set, for damaged streams.
    std::optional<std::int32_t> layerCount;
    std::optional<std::int32_t> objectCount;
};

// Appends the level stream, type identifier first.
void WriteLevel(StreamWriter& out, LevelRecord const& level);

} // namespace AssetWriter
