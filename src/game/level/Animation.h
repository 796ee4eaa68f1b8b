#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ZRenderer {
class OpenGLESTexture2D;
}
namespace ZUtil {
class BinaryReader;
}

namespace App {

// One frame of a clip, laid out exactly as it is stored in the stream.
struct AnimationFrame {
    // Ticks the frame stays on screen.
    std::uint32_t duration;
    // Index into the set's textures; negative for a frame without texture.
    std::int32_t textureIndex;
    // (u, v) per corner, corners in the order (x0, y0), (x1, y0), (x0, y1), (x1, y1).
    float texCoords[8];
    // x0, y0, x1, y1 as fractions of the box the frame is drawn into.
    float quad[4];
};

// A frame as drawing needs it; the pointers borrow from the clip.
struct AnimationFrameRef {
    // The GL texture name to bind; 0 for a frame without texture.
    std::uint32_t texture;
    float const* texCoords;
    float const* quad;
    // Every texel the frame can show is fully opaque (known only while the
    // renderer's savings are on), so at full alpha it may be drawn unblended.
    bool opaque;
    // Else, when not null: x0, y0, x1, y1 as fractions of the box, a part of
    // the frame that shows opaque texels only (filtering's reach to the
    // frame's see-through border left out).
    float const* opaqueInterior;
};

// One named clip of an animation set: a run of frames, each shown for a whole
// number of ticks. Immutable once read; shared by its set and by every
// instance that plays it.
class Animation {
public:
    using TextureList = std::vector<std::shared_ptr<ZRenderer::OpenGLESTexture2D>>;

    // Reads one clip record. The clip keeps its own copy of the set's
    // textures, so it keeps them alive after the set is gone. A clip without
    // frames gets one untextured frame and length 0. Throws
    // ZUtil::InvalidDataException for more frames than the stream allows and
    // the reader's exceptions for a short stream.
    Animation(TextureList const& textures, ZUtil::BinaryReader& reader);
    Animation(Animation const&) = delete;
    Animation& operator=(Animation const&) = delete;

    std::uint64_t GetId() const { return m_Id; }
    std::string GetName() const { return m_Name; }
    // Seconds; 0 for a clip without frames or with a tick rate below 1.
    float GetLength() const { return m_Length; }

    // The frame with the latest start time not after `time`: the first frame
    // for negative times and the last one at or beyond the length.
    AnimationFrameRef GetFrame(float time) const;

private:
    void ReadFrames(ZUtil::BinaryReader& reader);
    void BuildStartTimes();
    void FindOpaqueFrames();

    TextureList m_Textures;
    std::uint64_t m_Id = 0;
    std::string m_Name;
    std::int32_t m_TicksPerSecond = 0;
    std::vector<AnimationFrame> m_Frames;
    // Per frame, whether all its texels are opaque, and the opaque part of
    // its box when it has one; empty when not looked at.
    std::vector<bool> m_OpaqueFrames;
    std::vector<bool> m_HasOpaqueInterior;
    std::vector<std::array<float, 4>> m_OpaqueInteriors;
    float m_Length = 0.0f;
    // Start time in seconds to frame index; of frames starting together the
    // last one is shown.
    std::map<float, int> m_StartTimes;
};

} // namespace App
