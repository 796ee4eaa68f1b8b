#pragma once

#include "util/Properties.h"

#include <cstdint>
#include <string>

namespace ZUtil {
class BinaryReader;
}

namespace App {

// One behaviour entry of an object record: the class the registry creates it
// by, and its properties. Read once with the level or project, never changed.
class BehaviourData {
public:
    // Reads the id, the class name and the properties.
    explicit BehaviourData(ZUtil::BinaryReader& reader);

    // The id stored with the record; running behaviours take theirs from the level.
    std::uint64_t GetId() const { return m_Id; }
    std::string const& GetClassName() const { return m_ClassName; }
    Properties const& GetProperties() const { return m_Properties; }

private:
    std::uint64_t m_Id;
    std::string m_ClassName;
    Properties m_Properties;
};

} // namespace App
