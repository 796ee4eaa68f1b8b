#pragma once

#include "assetwriter/ObjectRecordWriter.h"
#include "assetwriter/StreamWriter.h"
#include "assetwriter/TextureWriter.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace AssetWriter {

// The contents of a project file, as App::Project reads it.
struct ProjectLevel {
    std::uint64_t id = 0;
    std::string fileName;
    std::map<std::string, std::string> properties;
};

struct ProjectMusic {
    std::uint64_t id = 0;
    std::string fileName;
    std::map<std::string, std::string> properties;
};

struct ProjectFile {
    std::map<std::string, std::string> properties;
    std::vector<ProjectLevel> levels;
    std::map<std::string, std::string> samples;
    std::vector<ProjectMusic> music;
    std::vector<ObjectRecord> templates;
    // Written in place of the real counts when set, for damaged files.
    std::optional<std::int32_t> levelCount;
    std::optional<std::int32_t> musicCount;
    std::optional<std::int32_t> templateCount;
};

// Appends the whole project stream, type identifier first.
void WriteProject(StreamWriter& out, ProjectFile const& project);

// Appends a texture-group stream: 16 bytes, the count, the textures.
void WriteTextureGroup(StreamWriter& out, std::vector<TextureRecord> const& textures);

} // namespace AssetWriter
