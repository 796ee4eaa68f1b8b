/*
 * Serialises a project or a texture group into a StreamWriter that the caller owns. The stream
 * holds plain values in a fixed order with no field tags, so the order of the calls is the format
 * and must match the reader. Each list goes out as a count followed by its entries.
 */
#include "assetwriter/ProjectWriter.h"

#include "game/level/ProjectFormat.h"

namespace AssetWriter {

namespace {

template <typename T>
std::int32_t CountOf(std::optional<std::int32_t> const& forced, std::vector<T> const& items)
{
    // A forced count changes only the number: with levelCount 5 and three levels, the stream says
    // 5 and three follow. A forced 0 counts as set.
    return forced ? *forced : static_cast<std::int32_t>(items.size());
}

} // namespace

void WriteProject(StreamWriter& out, ProjectFile const& project)
{
    out.WriteTypeIdentifier(App::ProjectFormat::TypeIdentifier.data());
    out.WriteStringMap(project.properties);
    out.WriteInt32(CountOf(project.levelCount, project.levels));
    for (ProjectLevel const& level : project.levels) {
        out.WriteUInt64(level.id).WriteString(level.fileName).WriteStringMap(level.properties);
    }
    out.WriteStringMap(project.samples);
    out.WriteInt32(CountOf(project.musicCount, project.music));
    for (ProjectMusic const& track : project.music) {
        out.WriteUInt64(track.id).WriteString(track.fileName).WriteStringMap(track.properties);
    }
    out.WriteInt32(CountOf(project.templateCount, project.templates));
    ObjectRecordWriter records(out);
    for (ObjectRecord const& record : project.templates) {
        records.Write(record);
    }
}

void WriteTextureGroup(StreamWriter& out, std::vector<TextureRecord> const& textures)
{
    // The reader skips these bytes; the project's identifier marks the file.
    out.WriteTypeIdentifier(App::ProjectFormat::TypeIdentifier.data());
    out.WriteInt32(static_cast<std::int32_t>(textures.size()));
    for (TextureRecord const& texture : textures) {
        WriteTexture(out, texture);
    }
}

} // namespace AssetWriter
