#pragma once

#include "assetwriter/ProjectWriter.h"
#include "audio/IMusicManager.h"
#include "engine/core/Engine.h"
#include "game/level/Project.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// Records what the project asks of the music manager; a path listed in
// `refuse` fails to start, as a track that does not open would.
class RecordingMusicManager : public ZAudio::IMusicManager {
public:
    struct Request {
        std::string path;
        int loops;
    };
    void Stop() override { ++stops; }
    bool Play(std::string const& path, int loops) override;
    void SetVolume(float volume) override { volumes.push_back(volume); }

    std::vector<Request> plays;
    std::vector<float> volumes;
    std::vector<std::string> refuse;
    int stops = 0;
};

// A GL context and an engine over a temporary bundle ("Media/..." under
// BundlePath()) and documents folder, with the game's entry functions
// stubbed, so a test writes a project file and opens a Project on it.
class ProjectTest : public GLTest {
protected:
    ProjectTest();
    ~ProjectTest() override;

    std::string BundlePath() const { return m_Bundle.Path().string(); }
    std::string DocumentsPath() const { return m_Documents.Path().string(); }
    // Writes the project as "Media/project.pgame" of the bundle.
    void WriteProject(AssetWriter::ProjectFile const& file);
    // Saves the stream gzip-compressed at a path under the bundle.
    void WriteBundleFile(std::string const& relativePath, AssetWriter::StreamWriter const& stream);
    // Opens a project on "Media/project.pgame", routing its music to m_Music.
    App::Project& OpenProject();
    // Destroys the project, keeping the documents folder.
    void CloseProject();
    // One engine frame: the task manager updates its tasks.
    void Frame(float seconds = 1.0f / 60.0f);

    TempDir m_Bundle;
    TempDir m_Documents;
    ZEngine::Engine m_Engine;
    RecordingMusicManager m_Music;
    std::unique_ptr<App::Project> m_Project;
    std::recursive_mutex m_Mutex;
};

} // namespace TestSupport
