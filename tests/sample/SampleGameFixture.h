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
#include <vector>

namespace SampleTests {

// The folder the build writes the sample game to.
std::string BundleDir();

// A sample level played from its start, with every few frames drawn.
struct Playthrough {
    std::vector<std::vector<std::uint8_t>> frames;
    // The pixels the drawn frames' quads covered.
    double pixels = 0.0;
};

// The built sample game, read as the game reads it at start-up: an engine
// over a screen of the given size (960 x 640 unless said) whose resources are the built bundle, the project
// from its project file with the game's behaviours registered, and levels
// drawing from a fixed seed.
class SampleGameFixture : public TestSupport::GLTest {
protected:
    explicit SampleGameFixture(float width = 960.0f, float height = 640.0f,
                               App::GLContextKind kind = TestSupport::TestedContextKind());
    ~SampleGameFixture() override;

    // The level of the project's level table with that id, loaded.
    std::shared_ptr<App::LevelTask> Load(std::uint64_t levelId);
    // The id of the level in that file of the project's level table; 0, and
    // a failure, when it has none.
    std::uint64_t LevelId(std::string const& file);
    // The level in that file played from its start for 240 frames of 1/60 s
    // on a 960 x 640 framebuffer, steered right and back by a held touch so
    // that the camera and the parallax layers move; every 40th frame drawn
    // over a magenta clear (a clear wrongly left out shows) and kept. Particles
    // and coin looks draw from fixed seeds, so two plays draw alike.
    Playthrough PlayLevel(std::string const& file);
    // Whether the game has a behaviour class under the name.
    bool IsRegistered(std::string const& name);

    TestSupport::TempDir documents;
    std::recursive_mutex mutex;
    ZEngine::Engine engine;
    std::unique_ptr<App::Project> project;
};

} // namespace SampleTests
