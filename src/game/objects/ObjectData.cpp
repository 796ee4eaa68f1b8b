#include "game/objects/ObjectData.h"

#include "game/objects/BehaviourData.h"
#include "util/BinaryReader.h"
#include "util/Exceptions.h"
#include "util/LittleEndian.h"

#include <boost/format.hpp>

#include <cmath>

namespace App {

namespace {

// NaN or infinity in a position or angle would reach Box2D and the render
// tree, which cannot place it: the record is damaged, and refused.
void RequireFinite(float value, std::uint64_t id, char const* field)
{
    if (!std::isfinite(value)) {
        throw ZUtil::InvalidDataException(
            (boost::format("Object record %1%: %2% is not a finite number.") % id % field).str());
    }
}

} // namespace

ObjectData::ObjectData(ZUtil::BinaryReader& reader)
    : m_Id(reader.ReadUInt64()),
      m_Type(reader.ReadUInt64()),
      m_ClassId(reader.ReadUInt64()),
      m_StartPaused(reader.ReadUInt32()),
      m_Visible(reader.ReadUInt32()),
      m_ZIndex(reader.ReadInt32())
{
    ReadBounds(reader);
    m_Angle = reader.ReadFloat();
    RequireFinite(m_Angle, m_Id, "angle");
    m_Properties.Read(reader);
    // No cap: a count beyond the records present ends at the end of the stream.
    std::int32_t const count = reader.ReadInt32();
    for (std::int32_t i = 0; i < count; ++i) {
        m_Behaviours.push_back(std::make_shared<BehaviourData const>(reader));
    }
}

void ObjectData::ReadBounds(ZUtil::BinaryReader& reader)
{
    // One 16-byte block, so a stream that ends inside it fails as one read.
    unsigned char bytes[sizeof m_Bounds];
    reader.ReadBytes(bytes, sizeof bytes);
    for (int i = 0; i < 4; ++i) {
        m_Bounds[i] = ZUtil::DecodeLittleEndianFloat(bytes + 4 * i);
    }
    static char const* const fields[4] = {"lower x bound", "lower y bound", "upper x bound", "upper y bound"};
    for (int i = 0; i < 4; ++i) {
        RequireFinite(m_Bounds[i], m_Id, fields[i]);
    }
}

} // namespace App
