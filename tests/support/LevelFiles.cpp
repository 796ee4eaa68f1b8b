/*
 * Writes level files, sound or deliberately damaged, into the fixture's temporary folder and loads
 * them as level tasks. Both writers draw on one counter, so a second file is "level1.plevel"
 * whichever made it.
 */
#include "support/LevelFiles.h"

#include "game/level/LevelTask.h"

namespace TestSupport {

std::string LevelFiles::Write(AssetWriter::LevelRecord const& level)
{
    AssetWriter::StreamWriter stream;
    AssetWriter::WriteLevel(stream, level);
    std::string const path = m_Dir.File("level" + std::to_string(m_Files++) + ".plevel");
    stream.SaveGzip(path);
    return path;
}

std::string LevelFiles::WriteBytes(std::vector<unsigned char> const& bytes, bool gzip)
{
    std::string const path = m_Dir.File("level" + std::to_string(m_Files++) + ".plevel");
    // Compressing damaged bytes leaves the gzip layer whole, so the damage is met only after
    // unpacking.
    AssetWriter::WriteFile(path, gzip ? AssetWriter::GzipCompress(bytes) : bytes);
    return path;
}

std::shared_ptr<App::LevelTask> LevelFiles::Load(std::string const& path, App::BehaviourRegistry const& registry,
                                                 App::Project* project)
{
    return std::make_shared<App::LevelTask>(nullptr, project, registry, path);
}

AssetWriter::TextureRecord SolidTexture(std::uint32_t size, unsigned char r, unsigned char g, unsigned char b,
                                        unsigned char a)
{
    AssetWriter::TextureRecord texture;
    texture.width = size;
    texture.height = size;
    texture.magFilter = 0x2600; // nearest, so that pixels read back exactly
    texture.minFilter = 0x2600;
    // A single level is enough because the nearest filter reads no smaller ones; a mipmap filter
    // would leave the texture incomplete.
    texture.levels = {AssetWriter::SolidLevel(0x1908, 0x1401, size, size, {r, g, b, a})};
    return texture;
}

} // namespace TestSupport
