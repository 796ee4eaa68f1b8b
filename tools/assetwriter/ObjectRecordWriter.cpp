/*
 * Writes an object record as a head, a behaviour count and the behaviours, all through the stream
 * given at construction, which must outlive the writer. Unlike a record's head, the count is taken
 * from the list and cannot be overridden in Write.
 */
#include "assetwriter/ObjectRecordWriter.h"

namespace AssetWriter {

void ObjectRecordWriter::Write(ObjectRecord const& record)
{
    WriteHead(record);
    m_Out.WriteUInt32(static_cast<std::uint32_t>(record.behaviours.size()));
    for (auto const& behaviour : record.behaviours) {
        WriteBehaviour(behaviour);
    }
}

void ObjectRecordWriter::WriteHead(ObjectRecord const& record)
{
    m_Out.WriteUInt64(record.id).WriteUInt64(record.type).WriteUInt64(record.classId);
    m_Out.WriteUInt32(record.startPaused).WriteUInt32(record.visible).WriteInt32(record.zIndex);
    for (float bound : record.bounds) {
        m_Out.WriteFloat(bound);
    }
    m_Out.WriteFloat(record.angle).WriteStringMap(record.properties);
}

void ObjectRecordWriter::WriteBehaviour(BehaviourRecord const& record)
{
    m_Out.WriteUInt64(record.id).WriteString(record.className).WriteStringMap(record.properties);
}

} // namespace AssetWriter
