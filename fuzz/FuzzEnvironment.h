#pragma once

#include "fuzz/FuzzTargets.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace AssetWriter {
class StreamWriter;
}
namespace ZUtil {
class BinaryReader;
}
namespace App {
class BehaviourRegistry;
class Project;
}

namespace Fuzz {

// What the targets share, made once per process on first use and torn down
// at exit: a scratch folder, a bundle folder with the Vera fonts under
// "Media/Font", a current headless GL context, an engine initialised over the
// bundle, and a registry of the game's behaviours.
class Environment {
public:
    static Environment& Get();
    // Tears it down now rather than at exit, while the process still runs
    // normally (the leak checker runs at exit, and needs the GL and sound
    // threads gone by then); the next Get makes a new one.
    static void Release();
    ~Environment();

    std::string const& Bundle() const { return m_Bundle; }
    App::BehaviourRegistry const& Registry() const;
    // Writes the bytes to a file of that name in the scratch folder; returns its path.
    std::string WriteScratchFile(std::string const& name, Bytes const& bytes) const;
    // Writes the bytes to a file at that path under the bundle folder.
    void WriteBundleFile(std::string const& relativePath, Bytes const& bytes) const;
    // Holds a resource (a font, say) until the environment goes, so that
    // later runs find it in its cache; at most a few dozen are kept.
    void Keep(std::shared_ptr<void> const& resource);
    // A fresh, empty folder in the scratch folder (documents folders for the databases).
    std::string FreshFolder(std::string const& name) const;
    // The sample game's project, opened anew with every behaviour of the game
    // registered; the bundle gets its project file, levels, art and sounds
    // from the media sources on first use. It is not started, so nothing
    // runs by itself, and it must go before the next one opens (each holds
    // the documents folder's database).
    std::unique_ptr<App::Project> OpenSampleProject();
    std::recursive_mutex* GameMutex();

private:
    Environment();
    struct Parts;

    std::string m_Root;
    std::string m_Bundle;
    std::string m_Scratch;
    std::unique_ptr<Parts> m_Parts;
};

// A reader over the bytes as they are, uncompressed.
std::unique_ptr<ZUtil::BinaryReader> MemoryReader(std::uint8_t const* data, std::size_t size);
Bytes ToBytes(std::uint8_t const* data, std::size_t size);
Bytes BytesOf(AssetWriter::StreamWriter const& stream);
Bytes ReadWholeFile(std::string const& path);

} // namespace Fuzz
