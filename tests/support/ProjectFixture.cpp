/*
 * Runs an engine over temporary folders so that a test can write a project, open it and step
 * frames, with music requests recorded.
 */
#include "support/ProjectFixture.h"

#include "engine/core/TaskManager.h"
#include "support/GameEntryStubs.h"
#include "util/TimeStep.h"

#include <algorithm>
#include <filesystem>

namespace TestSupport {

bool RecordingMusicManager::Play(std::string const& path, int loops)
{
    // A refused play is recorded too; only the result differs.
    plays.push_back({path, loops});
    return std::find(refuse.begin(), refuse.end(), path) == refuse.end();
}

ProjectTest::ProjectTest()
{
    // WriteProject saves straight into this folder and does not create it.
    std::filesystem::create_directories(m_Bundle.Path() / "Media");
    ResetGameEntries();
    ZEngine::Engine::SetInstance(&m_Engine);
    m_Engine.Init(false, "", BundlePath(), DocumentsPath(), 480.0f, 320.0f);
}

ProjectTest::~ProjectTest()
{
    // The project goes while the engine is still running and published.
    m_Project.reset();
    m_Engine.Shutdown();
    ZEngine::Engine::SetInstance(nullptr);
    // Drops the test's hooks, which may refer to objects that are gone.
    ResetGameEntries();
}

void ProjectTest::WriteProject(AssetWriter::ProjectFile const& file)
{
    AssetWriter::StreamWriter stream;
    AssetWriter::WriteProject(stream, file);
    stream.SaveGzip(m_Bundle.File("Media/project.pgame"));
}

void ProjectTest::WriteBundleFile(std::string const& relativePath, AssetWriter::StreamWriter const& stream)
{
    std::filesystem::path const path = m_Bundle.Path() / relativePath;
    std::filesystem::create_directories(path.parent_path());
    stream.SaveGzip(path.string());
}

App::Project& ProjectTest::OpenProject()
{
    // If a project is already open, the new one is built before the old one is destroyed; call
    // CloseProject first to avoid the overlap.
    m_Project = std::make_unique<App::Project>(&m_Mutex, "Media/project.pgame");
    m_Project->SetMusicManager(&m_Music);
    return *m_Project;
}

void ProjectTest::CloseProject() { m_Project.reset(); }

void ProjectTest::Frame(float seconds) { m_Engine.GetTaskManager()->Update(ZUtil::TimeStep(1, seconds, seconds)); }

} // namespace TestSupport
