#pragma once

#include "assetwriter/StreamWriter.h"

#include "game/objects/ObjectData.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace AssetWriter {

// The fields of one behaviour record, as the reader App::BehaviourData expects them.
struct BehaviourRecord {
    std::uint64_t id = 0;
    std::string className;
    std::map<std::string, std::string> properties;
};

// The fields of one object record, as the reader App::ObjectData expects them.
struct ObjectRecord {
    std::uint64_t id = 0;
    std::uint64_t type = App::ObjectType::Actor;
    std::uint64_t classId = 0;
    std::uint32_t startPaused = 0;
    std::uint32_t visible = 1;
    std::int32_t zIndex = 0;
    float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // lower x, lower y, upper x, upper y
    float angle = 0.0f;                         // degrees
    std::map<std::string, std::string> properties;
    std::vector<BehaviourRecord> behaviours;
};

// Writes object and behaviour records into a stream, for level and project
// files and for tests. WriteHead stops before the behaviour count, so a test
// can follow it with a count of its own.
class ObjectRecordWriter {
public:
    explicit ObjectRecordWriter(StreamWriter& out) : m_Out(out) {}

    void Write(ObjectRecord const& record);
    void WriteHead(ObjectRecord const& record);
    void WriteBehaviour(BehaviourRecord const& record);

private:
    StreamWriter& m_Out;
};

} // namespace AssetWriter
