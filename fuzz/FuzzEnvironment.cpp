/*
 * Gives the fuzz targets one shared world of temporary folders, GL context and running engine,
 * plus helpers that carry bytes between memory, files and readers. Get builds it on first use and
 * returns the same object until Release or exit destroys it, after which references taken earlier
 * are invalid. The constructor lays out the folders before starting the engine over them, and the
 * destructor stops the engine before deleting them. The sample game is written into the bundle
 * only when a project is first opened, so other callers do not pay for it.
 */
#include "fuzz/FuzzEnvironment.h"

#include "assetwriter/StreamWriter.h"
#include "builder/Bundle.h"
#include "builder/Sample.h"
#include "engine/core/Engine.h"
#include "game/behaviours/GameBehaviours.h"
#include "game/level/BehaviourRegistry.h"
#include "game/level/GameSetup.h"
#include "game/level/Project.h"
#include "game/level/ProjectFormat.h"
#include "shell/headless/HeadlessGLContext.h"
#include "util/BinaryReader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>

namespace Fuzz {

namespace {

char const* const VeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";

std::string MakeTempRoot()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "rux-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    return pattern;
}

} // namespace

// Members are destroyed in reverse order, so the engine goes while the GL context declared above
// it still exists.
struct Environment::Parts {
    std::shared_ptr<ZEngine::IGame> previousGame;
    App::HeadlessGLContext context{64, 64};
    ZEngine::Engine engine;
    App::BehaviourRegistry registry;
    std::recursive_mutex gameMutex;
    bool sampleBuilt = false;
    // Last, so that kept GL resources go while the context is still there.
    std::set<std::shared_ptr<void>> kept;
};

namespace {
std::unique_ptr<Environment> g_Environment;
}

Environment& Environment::Get()
{
    if (!g_Environment) {
        g_Environment.reset(new Environment());
        // Registered once it stands, so that at exit it goes before the
        // statics made while it started, and while its threads may still
        // be stopped normally (the leak checker runs at exit).
        static bool const releasedAtExit = std::atexit(&Environment::Release) == 0;
        (void)releasedAtExit;
    }
    return *g_Environment;
}

void Environment::Release() { g_Environment.reset(); }

Environment::Environment() : m_Root(MakeTempRoot()), m_Bundle(m_Root + "/bundle"), m_Scratch(m_Root + "/scratch")
{
    std::filesystem::create_directories(m_Bundle + "/Media");
    // The link needs its parent folder, made just above, but not its target: if the fonts are
    // absent, this succeeds and only a later open fails.
    std::filesystem::create_directory_symlink(VeraFolder, m_Bundle + "/Media/Font");
    std::filesystem::create_directories(m_Scratch);
    m_Parts = std::make_unique<Parts>();
    // The engine runs without a game.
    m_Parts->previousGame = ZEngine::GetInstalledGame();
    // The installed game must be read before this replaces it, since the destructor puts it back.
    ZEngine::InstallGame(nullptr);
    ZEngine::Engine::SetInstance(&m_Parts->engine);
    // Whatever the engine's users keep in the documents folder stays in scratch.
    std::filesystem::create_directories(m_Scratch + "/engine-documents");
    m_Parts->engine.Init(false, "", m_Bundle, m_Scratch + "/engine-documents", 960.0f, 640.0f);
    App::RegisterGameBehaviours(m_Parts->registry);
}

Environment::~Environment()
{
    m_Parts->kept.clear();
    m_Parts->engine.Shutdown();
    ZEngine::Engine::SetInstance(nullptr);
    ZEngine::InstallGame(m_Parts->previousGame);
    m_Parts.reset();
    std::error_code ignored;
    // remove_all deletes the font link itself without following it, so the system's fonts are
    // untouched.
    std::filesystem::remove_all(m_Root, ignored);
}

App::BehaviourRegistry const& Environment::Registry() const { return m_Parts->registry; }

// Projects from OpenSampleProject get this same mutex, so a caller that locks it shares their
// lock; being recursive, it can be locked again by the thread that holds it.
std::recursive_mutex* Environment::GameMutex() { return &m_Parts->gameMutex; }

std::unique_ptr<App::Project> Environment::OpenSampleProject()
{
    if (!m_Parts->sampleBuilt) {
        Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
        Builder::WriteAnimationSets(game, m_Bundle);
        Builder::WriteSamples(game, m_Bundle);
        Builder::WriteLevels(game, m_Bundle);
        Builder::WriteProject(game, m_Bundle);
        // Set only after all the writers return: if one throws, the next call writes everything
        // again.
        m_Parts->sampleBuilt = true;
    }
    auto project = std::make_unique<App::Project>(&m_Parts->gameMutex, App::ProjectFormat::ProjectFile);
    // Each project has a registry of its own, so filling the environment's does not serve it.
    App::RegisterGameBehaviours(project->GetBehaviourRegistry());
    return project;
}

namespace {

void WriteWholeFile(std::string const& path, Bytes const& bytes)
{
    // Creates missing parents, so a name may include subfolders.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers it too.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace

std::string Environment::WriteScratchFile(std::string const& name, Bytes const& bytes) const
{
    std::string const path = m_Scratch + "/" + name;
    WriteWholeFile(path, bytes);
    return path;
}

void Environment::WriteBundleFile(std::string const& relativePath, Bytes const& bytes) const
{
    WriteWholeFile(m_Bundle + "/" + relativePath, bytes);
}

void Environment::Keep(std::shared_ptr<void> const& resource)
{
    constexpr std::size_t MaxKept = 64;
    // Null is ignored, and so are new resources once 64 are held; nothing is evicted to make room.
    // The set compares pointers, so keeping the same resource twice takes one place.
    if (resource && m_Parts->kept.size() < MaxKept) {
        m_Parts->kept.insert(resource);
    }
}

std::string Environment::FreshFolder(std::string const& name) const
{
    std::string const path = m_Scratch + "/" + name;
    // Removing a path that does not exist is not an error, so the first use of a name works like
    // later ones.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

std::unique_ptr<ZUtil::BinaryReader> MemoryReader(std::uint8_t const* data, std::size_t size)
{
    // The explicit size keeps zero bytes inside the data, and the string is a copy, so the reader
    // may outlive the caller's buffer.
    return std::make_unique<ZUtil::BinaryReader>(
        std::make_unique<std::istringstream>(std::string(reinterpret_cast<char const*>(data), size)));
}

Bytes ToBytes(std::uint8_t const* data, std::size_t size) { return Bytes(data, data + size); }

Bytes BytesOf(AssetWriter::StreamWriter const& stream) { return stream.GetBytes(); }

Bytes ReadWholeFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields no bytes, just like an empty one. These iterators skip
    // no whitespace, so binary content arrives whole.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace Fuzz
