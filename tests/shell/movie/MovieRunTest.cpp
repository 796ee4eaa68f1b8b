// Movies in a headless run of the shell with the real engine: the game is a
// probe task that asks for a movie, as a cutscene does.
#include "shell/MovieFiles.h"
#include "shell/ProcessHelpers.h"

#include "builder/MovieDamage.h"

#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/Engine.h"
#include "engine/core/TaskManager.h"
#include "util/FourCC.h"
#include "util/TimeStep.h"
#include "game/level/LevelTask.h"
#include "shell/Shell.h"
#include "services/ShellServices.h"
#include "support/GLTest.h"
#include "support/GameEntryStubs.h"
#include "support/ProbeTask.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using MovieTest::Near;

// Asks for the movie in its third update, by default twice (the second
// request comes while the first plays and must be ignored), counts its
// updates and the space presses it sees, and draws a yellow square on black.
class MovieProbe final : public TestSupport::ProbeTaskBase {
public:
    MovieProbe(std::string path, int& updates, int& spacePresses, int requests)
        : m_Path(std::move(path)), m_Updates(updates), m_SpacePresses(spacePresses), m_Requests(requests)
    {
    }

    bool OnUpdate(ZUtil::TimeStep const&) override
    {
        if (++m_Updates == 3) {
            for (int i = 0; i < m_Requests; ++i) {
                App::PlayMovie(m_Path);
            }
        }
        auto* engine = ZEngine::Engine::GetInstance();
        m_SpacePresses += engine->GetBufferedKeyboardInput()->GetKeyState(ZUtil::FourCC("spc").GetValue()).WasPressed();
        return false;
    }
    void OnRender(ZRenderer::Renderer& renderer) override
    {
        TestSupport::DrawSolidQuad(renderer, TestSupport::Box(100.0f, 100.0f, 150.0f, 150.0f),
                                   TestSupport::Pixel(255, 200, 0, 255));
    }

private:
    std::string m_Path;
    int& m_Updates;
    int& m_SpacePresses;
    int m_Requests;
};

class MovieRunTest : public testing::Test {
protected:
    MovieRunTest()
    {
        fs::create_directories(m_Bundle);
        // One second of magenta, 48 x 32 like the 480 x 320 screen.
        MovieTest::WriteSolidMovie(m_Movie, {MovieTest::Magenta}, 10, 10, 1.0, 48, 32);
        TestSupport::ResetGameEntries();
        TestSupport::GameEntries().onInitialise = [this] {
            ZEngine::Engine::GetInstance()->GetTaskManager()->AddTask(
                std::make_shared<MovieProbe>(m_PlayPath, m_Updates, m_SpacePresses, m_Requests));
        };
    }
    ~MovieRunTest() override
    {
        TestSupport::ResetGameEntries();
        App::LevelTask::ClearFixedRandomSeed();
    }

    // Runs 120 frames headless at that size, a screenshot every `shots`
    // frames; returns the output.
    std::string Run(std::string const& script = "", std::string const& size = "480x320", int shots = 10)
    {
        std::vector<std::string> arguments{"--headless", "--size",       size,
                                           "--frames",   "120",          "--screenshot",
                                           m_Shots + "@" + std::to_string(shots)};
        if (!script.empty()) {
            std::string const path = m_Dir.File("script.txt");
            std::ofstream(path) << script;
            arguments.insert(arguments.end(), {"--script", path});
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(App::RunRux(arguments, {m_Bundle, m_Dir.File("docs")}), 0);
        return testing::internal::GetCapturedStdout();
    }

    // Whether the screenshot of that frame is the movie's magenta, corner to corner.
    bool ShowsTheMovie(int frame)
    {
        int width = 0;
        int height = 0;
        auto const pixels = ShellTest::ReadPng(ShellTest::FramePath(m_Shots, frame), width, height);
        for (auto const& [x, y] : {std::pair{2, 2}, std::pair{240, 160}, std::pair{477, 317}}) {
            std::size_t const at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
            if (!Near(pixels[at], 255) || !Near(pixels[at + 1], 0) || !Near(pixels[at + 2], 255)) {
                return false;
            }
        }
        return true;
    }

    long Completions() const
    {
        auto const& calls = TestSupport::GameEntries().calls;
        return std::count(calls.begin(), calls.end(), "OnMovieComplete");
    }

    TestSupport::TempDir m_Dir;
    std::string const m_Bundle = m_Dir.File("bundle");
    std::string const m_Shots = m_Dir.File("shots");
    std::string const m_Movie = m_Dir.File("magenta.mp4");
    std::string m_PlayPath = m_Movie;
    int m_Updates = 0;
    int m_SpacePresses = 0;
    int m_Requests = 2;
};

TEST_F(MovieRunTest, AMovieWrittenByTheBuilderFillsTheFramesWhileItPlaysThenTheGameHearsItsEndOnce)
{
    std::string const output = Run();
    EXPECT_EQ(output.find("Movie not played"), std::string::npos) << output;
    for (int frame : {10, 30, 50}) {
        EXPECT_TRUE(ShowsTheMovie(frame)) << frame;
    }
    for (int frame : {90, 120}) {
        EXPECT_FALSE(ShowsTheMovie(frame)) << frame;
    }
    EXPECT_EQ(Completions(), 1);
    // The game stood still while the movie played: 120 frames less the
    // movie's (a second of pictures, a little more of sound), plus the paused
    // frames before it.
    EXPECT_NEAR(m_Updates, 120 - 63 + 3, 4);
}

TEST_F(MovieRunTest, AKeyPressedDuringTheMovieSkipsItAndNeverReachesTheGame)
{
    Run("20 key spc down\n22 key spc up\n");
    EXPECT_TRUE(ShowsTheMovie(20));
    EXPECT_FALSE(ShowsTheMovie(30));
    EXPECT_EQ(Completions(), 1);
    EXPECT_EQ(m_SpacePresses, 0);
}

TEST_F(MovieRunTest, AMissingOrCorruptMovieLogsALineAndTheGameHearsItsEndAtOnce)
{
    std::ofstream(m_Dir.File("corrupt.mp4"), std::ios::binary) << std::string(3000, '\x17');
    // One request: a movie that cannot be opened is over at once, so a second
    // request may come after it and is then a movie of its own.
    m_Requests = 1;
    for (char const* name : {"missing.mp4", "corrupt.mp4"}) {
        SCOPED_TRACE(name);
        TestSupport::GameEntries().calls.clear();
        m_Updates = 0;
        m_PlayPath = m_Dir.File(name);
        std::string const output = Run();
        EXPECT_THAT(output, testing::HasSubstr("Movie not played: " + m_PlayPath));
        EXPECT_EQ(Completions(), 1);
        EXPECT_FALSE(ShowsTheMovie(10));
        EXPECT_GT(m_Updates, 110) << "the game barely paused";
    }
}

// A movie that plays in part says in one line what it gave up on, naming
// the file, and ends within its length.
TEST_F(MovieRunTest, AMoviePlayedInPartSaysWhatItGaveUpOnInOneLineAndEndsInItsTime)
{
    std::ifstream in(m_Movie, std::ios::binary);
    std::string const bytes(std::istreambuf_iterator<char>(in), {});
    m_Requests = 1;
    struct Case {
        char const* name;
        std::string movie;
        char const* line; // after "Movie PATH: its decoder says it"
    };
    using namespace Builder::MovieDamage;
    for (Case const& c :
         {Case{"far.mp4", PictureSpacing(bytes, 0x7fffffff), " ends early: its last picture lasts until "},
          Case{"aac.mp4", SoundMarkedAs(bytes, 0x40), " plays without sound: its sound is not MPEG audio\n"}}) {
        SCOPED_TRACE(c.name);
        TestSupport::GameEntries().calls.clear();
        m_Updates = 0;
        m_PlayPath = m_Dir.File(c.name);
        std::ofstream(m_PlayPath, std::ios::binary) << c.movie;
        std::string const output = Run();
        std::string const line = "Movie " + m_PlayPath + ": its decoder says it" + c.line;
        EXPECT_THAT(output, testing::HasSubstr(line));
        EXPECT_EQ(output.find(line), output.rfind(line)) << "said once";
        EXPECT_EQ(output.find("Movie not played"), std::string::npos) << output;
        EXPECT_TRUE(ShowsTheMovie(10));
        EXPECT_FALSE(ShowsTheMovie(90));
        EXPECT_EQ(Completions(), 1);
        EXPECT_NEAR(m_Updates, 120 - 63 + 3, 4);
    }
}

// Pictures as large as the game shows, 4096 x 4096 with MPEG audio, truly
// encoded: a quarter in each colour, turned a quarter round in the second
// picture. Their decoder once took over a second of its time for the
// first, and the movie stopped there; now they play from the first picture,
// each scaled down into the middle square of the game's frame, at the
// game's sizes.
TEST_F(MovieRunTest, PicturesAsLargeAsTheGameShowsPlayFromTheFirstAtTheGamesSizes)
{
    constexpr int Side = 4096;
    std::vector<Builder::Rgba> const quarters{MovieTest::Red, MovieTest::Green, MovieTest::Magenta, MovieTest::Blue};
    Builder::MovieContent content = MovieTest::SolidMovie({MovieTest::Red}, 2, 10, 0.2, Side, Side);
    content.draw = [&quarters](int index, Builder::Canvas& canvas) {
        constexpr float Half = Side / 2.0f;
        // Clockwise from the top left (the canvas keeps its bottom row first).
        float const corners[4][2] = {{0.0f, Half}, {Half, Half}, {Half, 0.0f}, {0.0f, 0.0f}};
        for (std::size_t i = 0; i < 4; ++i) {
            Builder::Rgba const& colour = quarters[(i + static_cast<std::size_t>(index)) % 4];
            canvas.FillRect(corners[i][0], corners[i][1], corners[i][0] + Half, corners[i][1] + Half, colour);
        }
    };
    m_PlayPath = m_Dir.File("largest.mp4");
    Builder::WriteMovie(m_PlayPath, content);
    m_Requests = 1;
    // Which turn of the quarters the frame shows in the square at its middle,
    // black on either side: 0 or 1, or -1 for neither.
    auto const turn = [&](int frame) {
        int width = 0;
        int height = 0;
        auto const pixels = ShellTest::ReadPng(ShellTest::FramePath(m_Shots, frame), width, height);
        auto const is = [&](int x, int y, Builder::Rgba const& colour) {
            std::size_t const at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
            return Near(pixels[at], colour.r) && Near(pixels[at + 1], colour.g) && Near(pixels[at + 2], colour.b);
        };
        int const left = (width - height) / 2;
        Builder::Rgba const black{0, 0, 0, 255};
        if (!is(left / 2, height / 2, black) || !is(width - left / 2, height / 2, black)) {
            return -1;
        }
        int const near = height / 4;
        int const far = height - near;
        int const centres[4][2] = {{left + near, near}, {left + far, near}, {left + far, far}, {left + near, far}};
        for (int shown = 0; shown < 2; ++shown) {
            bool all = true;
            for (std::size_t i = 0; i < 4; ++i) {
                all = all && is(centres[i][0], centres[i][1], quarters[(i + static_cast<std::size_t>(shown)) % 4]);
            }
            if (all) {
                return shown;
            }
        }
        return -1;
    };
    for (char const* size : {"480x320", "960x640"}) {
        SCOPED_TRACE(size);
        TestSupport::GameEntries().calls.clear();
        m_Updates = 0;
        fs::remove_all(m_Shots);
        std::string const output = Run("", size, 2);
        EXPECT_EQ(output.find("Movie "), std::string::npos) << output;
        EXPECT_EQ(Completions(), 1);
        // The first frame drawn after the game asked for it shows the first
        // picture; the second shows 0.1 s (6 frames) later.
        EXPECT_EQ(turn(2), -1) << "before the movie";
        EXPECT_EQ(turn(4), 0);
        EXPECT_EQ(turn(8), 0);
        EXPECT_EQ(turn(10), 1);
        EXPECT_EQ(turn(16), 1);
        EXPECT_EQ(turn(30), -1) << "after the movie";
    }
}

} // namespace
