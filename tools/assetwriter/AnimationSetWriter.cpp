/*
 * Turns animation-set records into the bytes of a set file: type identifier, counted textures,
 * then counted clips with their frames. Each count comes from its list unless the record sets one,
 * so a count may disagree with the entries that follow. Saving builds the whole stream in memory
 * before compressing it to disk.
 */
#include "assetwriter/AnimationSetWriter.h"

#include "game/level/AnimationSetFormat.h"

#include <boost/format.hpp>

#include <filesystem>

namespace AssetWriter {

namespace Format = App::AnimationSetFormat;

App::AnimationFrame FullFrame(std::int32_t textureIndex, std::uint32_t duration)
{
    // The eight texture coordinates are four u, v pairs in the order (0,0), (1,0), (0,1), (1,1).
    // The duration goes first here, although it is the second parameter.
    return App::AnimationFrame{duration, textureIndex, {0, 0, 1, 0, 0, 1, 1, 1}, {0, 0, 1, 1}};
}

void WriteAnimationClip(StreamWriter& out, AnimationClipRecord const& clip)
{
    out.WriteUInt64(clip.id);
    out.WriteString(clip.name);
    out.WriteInt32(clip.ticksPerSecond);
    // With frameCount set to 5 and two frames, 5 is written and two frames follow.
    out.WriteUInt32(clip.frameCount.value_or(static_cast<std::uint32_t>(clip.frames.size())));
    for (App::AnimationFrame const& frame : clip.frames) {
        out.WriteUInt32(frame.duration);
        out.WriteInt32(frame.textureIndex);
        for (float value : frame.texCoords) {
            out.WriteFloat(value);
        }
        for (float value : frame.quad) {
            out.WriteFloat(value);
        }
    }
}

void WriteAnimationSet(StreamWriter& out, AnimationSetRecord const& set)
{
    out.WriteTypeIdentifier(Format::TypeIdentifier.data());
    out.WriteInt32(set.textureCount.value_or(static_cast<std::int32_t>(set.textures.size())));
    for (TextureRecord const& texture : set.textures) {
        WriteTexture(out, texture);
    }
    out.WriteInt32(set.clipCount.value_or(static_cast<std::int32_t>(set.clips.size())));
    for (AnimationClipRecord const& clip : set.clips) {
        WriteAnimationClip(out, clip);
    }
}

std::string AnimationSetPath(std::string const& bundle, std::uint64_t id)
{
    return bundle + "/" + (boost::format(Format::PathFormat) % id).str();
}

void SaveAnimationSet(std::string const& bundle, std::uint64_t id, AnimationSetRecord const& set)
{
    std::string const path = AnimationSetPath(bundle, id);
    // The folders must exist before SaveGzip writes into them.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    StreamWriter out;
    WriteAnimationSet(out, set);
    out.SaveGzip(path);
}

} // namespace AssetWriter
