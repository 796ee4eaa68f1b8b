// The sample game's movies, as its levels name them.
#include "SampleGameFixture.h"

#include "game/level/ProjectFormat.h"
#include "game/objects/BehaviourData.h"
#include "game/objects/IObject.h"
#include "game/objects/ObjectData.h"
#include "shell/movie/library/MovieDecoding.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Gathers the movie names that cutscene behaviours carry in all the levels of the project's table,
// then decodes each named file from the bundle on a simulated clock, with no window or real-time
// wait.
class SampleMoviesTest : public SampleTests::SampleGameFixture {};

// Every movie a cutscene names is in the bundle, shows pictures and plays
// to its end within a few seconds.
TEST_F(SampleMoviesTest, EveryMovieACutsceneNamesIsInTheBundleAndPlaysToItsEnd)
{
    // A set, so a movie named by several cutscenes is decoded once.
    std::set<std::string> names;
    for (auto const& [id, file] : project->GetLevelTable()) {
        std::shared_ptr<App::LevelTask> const level = Load(id);
        level->StartPendingObjects();
        for (auto const& object : level->GetObjects()) {
            App::ObjectData const* data = object->GetObjectData();
            if (data == nullptr) {
                continue;
            }
            for (auto const& behaviour : data->GetBehaviours()) {
                if (behaviour->GetClassName() == "CutsceneMovieController") {
                    names.insert(behaviour->GetProperties().GetString("movieName", "movie1"));
                }
            }
        }
    }
    // Without a known name here, a scan that found nothing would leave the loop below empty and
    // the test passing.
    EXPECT_TRUE(names.contains("intro"));
    for (std::string const& name : names) {
        SCOPED_TRACE(name);
        auto const decoder = App::OpenMovieDecoder(SampleTests::BundleDir() + App::ProjectFormat::VideoFolder + name + ".mp4");
        double seconds = 0.0;
        // Steps of a sixtieth of a second; the cap of 10 stops the loop, at most about 600 steps,
        // for a movie that never reports its end.
        for (; seconds < 10.0 && !decoder->HasEnded(seconds); seconds += 1.0 / 60.0) {
            decoder->AdvanceTo(seconds);
            decoder->TakeSound(1 << 20);
        }
        // A movie that has ended at the first check leaves this at 0.
        EXPECT_GT(seconds, 0.5);
        EXPECT_LT(seconds, 10.0);
        EXPECT_GT(decoder->GetPicture().width, 0);
    }
}

} // namespace
