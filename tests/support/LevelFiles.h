#pragma once

#include "assetwriter/LevelWriter.h"
#include "assetwriter/TextureWriter.h"
#include "support/TempDir.h"

#include <memory>
#include <string>

namespace App {
class BehaviourRegistry;
class LevelTask;
class Project;
} // namespace App

namespace TestSupport {

// Level files written by the level writer into a temporary folder and read
// back as the game reads them.
class LevelFiles {
public:
    // The path of a new gzip level file holding the record.
    std::string Write(AssetWriter::LevelRecord const& level);
    // The path of a new file holding exactly these bytes (damaged streams).
    std::string WriteBytes(std::vector<unsigned char> const& bytes, bool gzip = true);
    // Reads the level at the path with the registry; the project may be null.
    static std::shared_ptr<App::LevelTask> Load(std::string const& path, App::BehaviourRegistry const& registry,
                                                App::Project* project = nullptr);
    std::string const& Folder() const { return m_Folder; }

private:
    TempDir m_Dir;
    std::string m_Folder = m_Dir.Path().string();
    int m_Files = 0;
};

// A square RGBA texture of one colour, as the backdrop carries it inline.
AssetWriter::TextureRecord SolidTexture(std::uint32_t size, unsigned char r, unsigned char g, unsigned char b,
                                        unsigned char a = 255);

} // namespace TestSupport
