#pragma once

#include "util/Properties.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ZUtil {
class BinaryReader;
}

namespace App {

class BehaviourData;

// Object type codes of a record. Every other code, like None, creates nothing.
namespace ObjectType {
inline constexpr std::uint64_t Actor = 1;
inline constexpr std::uint64_t None = 2;
inline constexpr std::uint64_t TextObject = 3;
inline constexpr std::uint64_t Camera = 4;
inline constexpr std::uint64_t ParticleEffect = 5;
inline constexpr std::uint64_t Box = 6;
inline constexpr std::uint64_t ActletMatrix = 7;
} // namespace ObjectType

// One object record of a level or of the project's templates. Read once and
// shared, read-only, by every object made from it.
class ObjectData {
public:
    using BehaviourList = std::vector<std::shared_ptr<BehaviourData const>>;

    // Reads the fixed head, the properties, then the behaviour records. A
    // count that is negative as a signed value reads as no behaviours. A bound
    // or angle that is NaN or infinite throws ZUtil::InvalidDataException
    // naming the field.
    explicit ObjectData(ZUtil::BinaryReader& reader);

    std::uint64_t GetId() const { return m_Id; }
    std::uint64_t GetType() const { return m_Type; }
    // The template id: key of the project's templates and name of the animation set.
    std::uint64_t GetClassId() const { return m_ClassId; }
    bool IsStartPaused() const { return m_StartPaused != 0; }
    bool IsVisible() const { return m_Visible != 0; }
    int GetZIndex() const { return m_ZIndex; }
    // Lower x, lower y, upper x, upper y in world units.
    float const* GetBounds() const { return m_Bounds; }
    // Degrees, counter-clockwise.
    float GetAngle() const { return m_Angle; }
    Properties const& GetProperties() const { return m_Properties; }
    BehaviourList const& GetBehaviours() const { return m_Behaviours; }

private:
    void ReadBounds(ZUtil::BinaryReader& reader);

    std::uint64_t m_Id;
    std::uint64_t m_Type;
    std::uint64_t m_ClassId;
    std::uint32_t m_StartPaused;
    std::uint32_t m_Visible;
    std::int32_t m_ZIndex;
    float m_Bounds[4];
    float m_Angle;
    Properties m_Properties;
    BehaviourList m_Behaviours;
};

} // namespace App
