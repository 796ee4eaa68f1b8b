#pragma once

#include "game/level/LevelTask.h"
#include "game/level/Project.h"

#include "engine/core/Engine.h"

#include "support/GLTest.h"
#include "support/TempDir.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace SampleTests {

// The folder the build writes the sample game to.
std::string BundleDir();

// The built sample game, read as the game reads it at start-up: an engine
// over a screen of the given size (960 x 640 unless said) whose resources are the built bundle, the project
// from its project file with the game's behaviours registered, and levels
// drawing from a fixed seed.
class SampleGameFixture : public TestSupport::GLTest {
protected:
    explicit SampleGameFixture(float width = 960.0f, float height = 640.0f);
    ~SampleGameFixture() override;

    // The level of the project's level table with that id, loaded.
    std::shared_ptr<App::LevelTask> Load(std::uint64_t levelId);
    // Whether the game has a behaviour class under the name.
    bool IsRegistered(std::string const& name);

    TestSupport::TempDir documents;
    std::recursive_mutex mutex;
    ZEngine::Engine engine;
    std::unique_ptr<App::Project> project;
};

} // namespace SampleTests
