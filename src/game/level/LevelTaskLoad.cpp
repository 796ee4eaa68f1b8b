#include "game/level/LevelTask.h"

#include "game/level/AnimationSetCache.h"
#include "game/level/LevelBackdrop.h"
#include "game/level/LevelFormat.h"
#include "game/level/LevelGeometry.h"
#include "game/level/LevelLayer.h"
#include "game/objects/ObjectData.h"

#include "util/BinaryReader.h"
#include "util/Exceptions.h"
#include "util/RegularFile.h"

#include <boost/format.hpp>

#include <cmath>
#include <limits>

namespace App {

namespace {

// One object entry of the level stream: the record and the id of its layer.
struct ObjectEntry {
    std::shared_ptr<ObjectData const> record;
    std::uint64_t layerId = 0;
};

std::string CannotLoad(std::string const& path, std::string const& why)
{
    return (boost::format("Level file \"%1%\" could not be loaded: %2%") % path % why).str();
}

} // namespace

// Whatever goes wrong while reading, the caller hears one data error that
// names the file and says why; the partly built level goes with the
// exception. A level file that is not a regular file is refused as such: its
// own message names it. A file refused as a whole (missing, unreadable, of
// another kind) is an UnusableFileException, and one that ends early an
// UnexpectedEndOfFileException: no damage to the data it holds. A file
// the level needs that cannot be read (an animation set, a font) is that
// file's fault, and its own message, which names it, passes on unchanged.
void LevelTask::LoadFile(std::string const& path)
{
    try {
        std::unique_ptr<ZUtil::BinaryReader> reader = ZUtil::BinaryReader::OpenGzipFile(path, "a level file");
        Load(*reader);
    } catch (ZUtil::NeededFileUnreadableException const&) {
        throw;
    } catch (ZUtil::NotARegularFileException const& e) {
        if (ZUtil::MessageOf(e) == ZUtil::NotARegularFile(path)) {
            throw;
        }
        throw ZUtil::InvalidDataException(CannotLoad(path, ZUtil::MessageOf(e))); // another file, named by its message
    } catch (std::exception const& e) {
        std::string const message = CannotLoad(path, ZUtil::ReasonOf(e));
        if (ZUtil::IsFileFault(e)) {
            throw ZUtil::UnusableFileException(message);
        }
        if (dynamic_cast<ZUtil::UnexpectedEndOfFileException const*>(&e) != nullptr) {
            throw ZUtil::UnexpectedEndOfFileException(message); // cut short, not wrong in what is there
        }
        throw ZUtil::InvalidDataException(message);
    }
}

void LevelTask::Load(ZUtil::BinaryReader& reader)
{
    reader.ReadTypeIdentifier(LevelFormat::TypeIdentifier, LevelFormat::WrongTypeMessage);
    float const width = reader.ReadFloat();
    float const height = reader.ReadFloat();
    if (!std::isfinite(width) || !std::isfinite(height) || width < 0.0f || height < 0.0f) {
        throw ZUtil::InvalidDataException((boost::format("level size %1% x %2% is not a size") % width % height).str());
    }
    m_Size.Set(width, height);
    m_LevelId = reader.ReadUInt64();
    m_Properties.Read(reader);

    std::int32_t const layerCount = reader.ReadInt32();
    for (std::int32_t i = 0; i < layerCount; ++i) {
        m_Layers.push_back(std::make_shared<LevelLayer>(this, reader));
    }
    m_Backdrop = std::make_unique<LevelBackdrop>(this, reader);
    LevelGeometry::Block const geometry = LevelGeometry::Read(reader);

    // The records come first, so that the ids drawn while the level is built
    // can start above every id the file gives its objects.
    std::vector<ObjectEntry> entries;
    std::uint64_t largestId = 0;
    std::int32_t const objectCount = reader.ReadInt32();
    for (std::int32_t i = 0; i < objectCount; ++i) {
        ObjectEntry entry;
        entry.record = std::make_shared<ObjectData const>(reader);
        entry.layerId = reader.ReadUInt64();
        largestId = std::max(largestId, entry.record->GetId());
        entries.push_back(std::move(entry));
    }
    ReserveFileIds(largestId);

    m_Geometry = std::make_shared<LevelGeometry>(this, geometry);
    for (ObjectEntry const& entry : entries) {
        // Objects on a layer the level lacks, and records that make no
        // object, are dropped.
        std::shared_ptr<LevelLayer> layer = FindLayer(entry.layerId);
        if (!layer) {
            continue;
        }
        if (std::shared_ptr<IObject> object = MakeObject(entry.record, entry.record->GetId(), layer)) {
            m_Pending.push_back(std::move(object));
        }
    }
    for (auto const& object : m_Pending) {
        object->Initialise();
    }
}

void LevelTask::ReserveFileIds(std::uint64_t largestFileId)
{
    if (largestFileId == std::numeric_limits<std::uint64_t>::max()) {
        throw ZUtil::InvalidDataException("object id 18446744073709551615 leaves no ids for the level to draw");
    }
    m_NextId = std::max(m_NextId, largestFileId + 1);
}

} // namespace App
