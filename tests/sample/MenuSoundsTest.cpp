// The sample's menus as a player hears them: each screen plays the menu
// music, which carries on from screen to screen and comes back after a
// level, and a press on each screen clicks, heard where the button shows.

#include "SampleGameFixture.h"

#include "game/objects/Camera.h"
#include "support/ProjectFixture.h"
#include "support/SoundVoices.h"

#include "engine/core/BufferedKeyboardInput.h"
#include "util/FourCC.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float FrameTime = 1.0f / 60.0f;
// The rate of the marked samples that stand in for the buttons' click.
constexpr int ClickRate = 9000;

class MenuSoundsTest : public SampleTests::SampleGameFixture {
protected:
    MenuSoundsTest()
    {
        project->SetMusicManager(&music);
        project->Start();
        Run(1);
    }
    // The recorder goes before the project, which the base destroys.
    ~MenuSoundsTest() override { project->SetMusicManager(nullptr); }

    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            engine.Update(ZUtil::TimeStep(1, FrameTime, FrameTime));
        }
    }
    // Changes to the level at once and runs until it runs, and two frames more.
    void Go(std::string const& name)
    {
        std::uint64_t const id = project->GetLevelIdsByName().at(name);
        project->LoadLevel(id, true, 0.0f, 0.0f, App::Project::Colour(0, 0, 0, 1));
        for (int i = 0; i < 30 && !(project->GetCurrentLevel() && project->GetCurrentLevel()->GetLevelId() == id);
             ++i) {
            Run(1);
        }
        ASSERT_TRUE(project->GetCurrentLevel() && project->GetCurrentLevel()->GetLevelId() == id) << name;
        Run(2);
    }
    void Press(char const* key)
    {
        std::uint32_t const code = ZUtil::FourCC(key).GetValue();
        engine.GetBufferedKeyboardInput()->OnKeyDown(code);
        Run(1);
        engine.GetBufferedKeyboardInput()->OnKeyUp(code);
        Run(1);
    }

    TestSupport::RecordingMusicManager music;
};

TEST_F(MenuSoundsTest, TheMenusPlayOneTuneThatCarriesOnFromScreenToScreenAndComesBackAfterALevel)
{
    Go("title");
    ASSERT_EQ(music.plays.size(), 1u) << "the title is silent";
    std::string const tune = music.plays[0].path;
    EXPECT_EQ(music.plays[0].loops, -1);
    int const stops = music.stops;
    for (char const* screen : {"options", "title", "worlds", "w1-select", "w2-select", "worlds", "w1-select"}) {
        Go(screen);
        EXPECT_EQ(music.plays.size(), 1u) << screen << " starts the tune again or another";
        EXPECT_EQ(music.stops, stops) << screen << " stops the tune";
    }
    Go("w1-1");
    ASSERT_EQ(music.plays.size(), 2u);
    EXPECT_NE(music.plays[1].path, tune) << "a level has music of its own";
    Go("w1-select");
    ASSERT_EQ(music.plays.size(), 3u);
    EXPECT_EQ(music.plays[2].path, tune);
}

struct MenuPress {
    char const* screen;
    char const* key; // accept on the focused button, or cancel on the back button
};

TEST_F(MenuSoundsTest, APressOnEveryMenuScreenClicksWhereTheButtonShows)
{
    MenuPress const presses[] = {
        {"title", "x"}, {"options", "esc"}, {"worlds", "esc"}, {"w1-select", "esc"}, {"w2-select", "esc"},
    };
    int rate = ClickRate;
    for (MenuPress const& press : presses) {
        Go(press.screen);
        // A click of a rate of its own for each screen: the last one's voice stops.
        ++rate;
        TestSupport::LoadMarkedSample(*engine.GetSoundManager(), "click", (documents.Path() / "click.wav").string(),
                                      rate);
        Press(press.key);
        std::vector<b2Vec2> const voices = TestSupport::VoicesPlaying(engine.GetSoundManager(), rate);
        ASSERT_EQ(voices.size(), 1u) << press.screen << ": no click";
        // The press leaves the screen after a fade: its camera still hears.
        auto const camera = project->GetCurrentLevel()->GetActiveCamera();
        ASSERT_NE(camera, nullptr);
        b2Vec2 const offset = voices[0] - camera->GetPosition();
        b2Vec2 const view = camera->GetViewSize();
        EXPECT_TRUE(std::fabs(offset.x) <= view.x / 2 && std::fabs(offset.y) <= view.y / 2)
            << press.screen << ": the click is heard off the screen, " << offset.x << ", " << offset.y
            << " from the camera";
    }
}

} // namespace
