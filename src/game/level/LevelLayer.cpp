/*
 * Builds a layer, empty or from its stream record, and guards its stack of paused flags: both
 * constructors leave one false entry at the bottom, and PopPaused refuses to remove it.
 */
#include "game/level/LevelLayer.h"

#include "engine/renderer/RenderLayer.h"
#include "game/level/LevelLayerFormat.h"
#include "util/BinaryReader.h"
#include "util/Exceptions.h"

#include <array>

namespace App {
namespace {

b2Vec2 ReadPair(ZUtil::BinaryReader& reader)
{
    // Named locals fix the read order; as constructor arguments the two reads could run in either
    // order and swap x and y.
    float const x = reader.ReadFloat();
    float const y = reader.ReadFloat();
    return b2Vec2(x, y);
}

bool ReadFlag(ZUtil::BinaryReader& reader) { return reader.ReadUInt32() != 0; }

} // namespace

LevelLayer::LevelLayer(LevelTask* level)
    : m_Level(level), m_RenderLayer(std::make_shared<ZRenderer::RenderLayer>()), m_Paused{false}
{
}

LevelLayer::LevelLayer(LevelTask* level, ZUtil::BinaryReader& reader)
    : m_Level(level), m_RenderLayer(std::make_shared<ZRenderer::RenderLayer>())
{
    m_Id = reader.ReadUInt64();
    m_Parallax = ReadPair(reader);
    m_ScrollExtent = ReadPair(reader);
    m_DesignSize = ReadPair(reader);
    m_Clipped = ReadFlag(reader);
    m_Visible = ReadFlag(reader);
    m_UsesDesignSize = ReadFlag(reader);
    // Consumed so that the reader stops at the record's end: 8 + 24 + 12 + 8 = 52 bytes.
    std::array<unsigned char, LevelLayerFormat::ReservedSize> reserved{};
    reader.ReadBytes(reserved.data(), static_cast<int>(reserved.size()));
    m_Paused.push_back(false);
}

LevelLayer::~LevelLayer() = default;

void LevelLayer::PopPaused()
{
    // IsPaused reads back(), which needs an entry.
    if (m_Paused.size() <= 1) {
        throw ZUtil::InvalidOperationException();
    }
    m_Paused.pop_back();
}

} // namespace App
