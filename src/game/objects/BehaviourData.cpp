/*
 * Reads a behaviour record front to back, so the read order must match the stream.
 */
#include "game/objects/BehaviourData.h"

#include "util/BinaryReader.h"

namespace App {

BehaviourData::BehaviourData(ZUtil::BinaryReader& reader) : m_Id(reader.ReadUInt64())
{
    reader.ReadString(m_ClassName);
    m_Properties.Read(reader);
}

} // namespace App
