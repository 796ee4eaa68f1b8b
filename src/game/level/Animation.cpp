/*
 * Reads one clip from the stream and finds the frame to show at a given time. The constructor
 * reads the fields in stream order, then derives start times from the frame durations and, with
 * the draw savings on, looks for opaque areas in the textures. GetFrame searches the start times
 * and hands out pointers into the clip's own vectors; they stay valid while the clip lives because
 * nothing resizes those vectors after construction.
 */
#include "game/level/Animation.h"

#include "engine/renderer/OpenGLESTexture2D.h"
#include "game/level/AnimationSetFormat.h"
#include "game/level/DrawSavings.h"
#include "util/BinaryReader.h"
#include "util/Exceptions.h"

#include <algorithm>
#include <bit>
#include <type_traits>

namespace App {

// Frames are read as one block straight into memory.
static_assert(sizeof(AnimationFrame) == AnimationSetFormat::FrameRecordSize);
static_assert(std::is_trivially_copyable_v<AnimationFrame>);
static_assert(std::endian::native == std::endian::little, "frames are stored little-endian");

Animation::Animation(TextureList const& textures, ZUtil::BinaryReader& reader) : m_Textures(textures)
{
    m_Id = reader.ReadUInt64();
    reader.ReadString(m_Name);
    m_TicksPerSecond = reader.ReadInt32();
    ReadFrames(reader);
    BuildStartTimes();
    if (DrawSavingsEnabled()) {
        FindOpaqueFrames();
    }
}

void Animation::FindOpaqueFrames()
{
    // Sized up front with false entries, so a frame skipped below counts as not opaque.
    m_OpaqueFrames.resize(m_Frames.size());
    m_HasOpaqueInterior.resize(m_Frames.size());
    m_OpaqueInteriors.resize(m_Frames.size());
    for (std::size_t i = 0; i < m_Frames.size(); ++i) {
        AnimationFrame const& frame = m_Frames[i];
        if (frame.textureIndex < 0 || static_cast<std::size_t>(frame.textureIndex) >= m_Textures.size()) {
            continue;
        }
        ZRenderer::OpenGLESTexture2D const& texture = *m_Textures[static_cast<std::size_t>(frame.textureIndex)];
        float const* uv = frame.texCoords;
        // The interior rule below needs u along the box's x and v along its y.
        bool const aligned = uv[0] == uv[4] && uv[2] == uv[6] && uv[1] == uv[3] && uv[5] == uv[7];
        // A mirrored frame has its coordinates running backwards, so the smallest and largest are
        // sorted out first.
        float const u0 = std::min({uv[0], uv[2], uv[4], uv[6]}), u1 = std::max({uv[0], uv[2], uv[4], uv[6]});
        float const v0 = std::min({uv[1], uv[3], uv[5], uv[7]}), v1 = std::max({uv[1], uv[3], uv[5], uv[7]});
        m_OpaqueFrames[i] = texture.IsOpaque(u0, v0, u1, v1);
        if (m_OpaqueFrames[i] || !aligned) {
            continue;
        }
        // One texel in from each edge, samples no longer reach past the frame.
        float const du = 1.0f / static_cast<float>(texture.GetWidth());
        float const dv = 1.0f / static_cast<float>(texture.GetHeight());
        // The frame must be more than two texels wide and high, or nothing would be left between
        // the margins. This also keeps the divisions below away from zero.
        if (!(u1 - u0 > 2.0f * du && v1 - v0 > 2.0f * dv) || !texture.IsOpaque(u0 + du, v0 + dv, u1 - du, v1 - dv)) {
            continue;
        }
        // The same margins as fractions of the box, on the sides the texture's edges map to.
        float const mx = du / (u1 - u0), my = dv / (v1 - v0);
        float const* q = frame.quad;
        // A frame 32 texels wide has mx = 1/32, so a quad from x 0 to 1 gets an interior from
        // 0.03125 to 0.96875. Equal margins on both sides make this hold for mirrored frames too.
        m_OpaqueInteriors[i] = {q[0] + mx * (q[2] - q[0]), q[1] + my * (q[3] - q[1]), q[2] - mx * (q[2] - q[0]),
                                q[3] - my * (q[3] - q[1])};
        m_HasOpaqueInterior[i] = true;
    }
}

void Animation::ReadFrames(ZUtil::BinaryReader& reader)
{
    std::uint32_t const count = reader.ReadUInt32();
    if (count > AnimationSetFormat::MaxFrameCount) {
        throw ZUtil::InvalidDataException();
    }
    m_Frames.resize(count);
    if (count > 0) {
        // The limit above keeps the size within int: 1048576 frames of 56 bytes are 58720256
        // bytes.
        reader.ReadBytes(m_Frames.data(), static_cast<int>(count * AnimationSetFormat::FrameRecordSize));
    } else {
        m_Frames.push_back(AnimationFrame{0, -1, {}, {}});
    }
}

void Animation::BuildStartTimes()
{
    // Such a rate cannot be divided by. One entry at 0 makes every time show the first frame, and
    // the length stays 0.
    if (m_TicksPerSecond < 1) {
        m_StartTimes.emplace(0.0f, 0);
        return;
    }
    // 64 bits: a clip's total ticks can pass what 32 bits hold.
    std::int64_t ticks = 0;
    auto const rate = static_cast<float>(m_TicksPerSecond);
    for (std::size_t i = 0; i < m_Frames.size(); ++i) {
        // At 10 ticks per second, durations 5, 0, 5 put frame 0 at 0.0 and frame 1 at 0.5, where
        // frame 2 then replaces it; the length is 1.0.
        m_StartTimes.insert_or_assign(static_cast<float>(ticks) / rate, static_cast<int>(i));
        ticks += m_Frames[i].duration;
    }
    m_Length = static_cast<float>(ticks) / rate;
}

AnimationFrameRef Animation::GetFrame(float time) const
{
    if (m_StartTimes.empty()) {
        throw ZUtil::InvalidOperationException();
    }
    // Finds the first start after the time, then steps back one. With starts 0.0 and 0.5, time 0.3
    // finds 0.5 and steps back to 0.0; a negative time finds the first entry and stays there.
    auto entry = m_StartTimes.upper_bound(time);
    if (entry != m_StartTimes.begin()) {
        --entry;
    }
    auto const index = static_cast<std::size_t>(entry->second);
    AnimationFrame const& frame = m_Frames[index];
    // An index outside the texture list draws untextured rather than reading
    // past the list.
    std::uint32_t texture = 0;
    if (frame.textureIndex >= 0 && static_cast<std::size_t>(frame.textureIndex) < m_Textures.size()) {
        texture = m_Textures[static_cast<std::size_t>(frame.textureIndex)]->GetName();
    }
    // The opacity vectors are empty when the savings are off. They share one size, so this check
    // covers them all.
    bool const known = texture != 0 && index < m_OpaqueFrames.size();
    bool const opaque = known && m_OpaqueFrames[index];
    float const* interior = known && m_HasOpaqueInterior[index] ? m_OpaqueInteriors[index].data() : nullptr;
    return AnimationFrameRef{texture, frame.texCoords, frame.quad, opaque, interior};
}

} // namespace App
