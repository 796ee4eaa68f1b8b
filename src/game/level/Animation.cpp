#include "game/level/Animation.h"

#include "engine/renderer/OpenGLESTexture2D.h"
#include "engine/util/BinaryReader.h"
#include "engine/util/Exceptions.h"
#include "game/level/AnimationSetFormat.h"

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
}

void Animation::ReadFrames(ZUtil::BinaryReader& reader)
{
    std::uint32_t const count = reader.ReadUInt32();
    if (count > AnimationSetFormat::MaxFrameCount) {
        throw ZUtil::InvalidDataException();
    }
    m_Frames.resize(count);
    if (count > 0) {
        reader.ReadBytes(m_Frames.data(), static_cast<int>(count * AnimationSetFormat::FrameRecordSize));
    } else {
        m_Frames.push_back(AnimationFrame{0, -1, {}, {}});
    }
}

void Animation::BuildStartTimes()
{
    if (m_TicksPerSecond < 1) {
        m_StartTimes.emplace(0.0f, 0);
        return;
    }
    // 64 bits: a clip's total ticks can pass what 32 bits hold.
    std::int64_t ticks = 0;
    auto const rate = static_cast<float>(m_TicksPerSecond);
    for (std::size_t i = 0; i < m_Frames.size(); ++i) {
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
    auto entry = m_StartTimes.upper_bound(time);
    if (entry != m_StartTimes.begin()) {
        --entry;
    }
    AnimationFrame const& frame = m_Frames[static_cast<std::size_t>(entry->second)];
    // An index outside the texture list draws untextured rather than reading
    // past the list.
    std::uint32_t texture = 0;
    if (frame.textureIndex >= 0 && static_cast<std::size_t>(frame.textureIndex) < m_Textures.size()) {
        texture = m_Textures[static_cast<std::size_t>(frame.textureIndex)]->GetName();
    }
    return AnimationFrameRef{texture, frame.texCoords, frame.quad};
}

} // namespace App
