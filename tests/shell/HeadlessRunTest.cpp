// The whole shell headless, with the real engine: the game is a probe task
// the test installs through the game's entry hooks.
#include "ProcessHelpers.h"
#include "ShellFakes.h"
#include "engine/core/BufferedInput.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/Engine.h"
#include "engine/core/Task.h"
#include "engine/core/TaskManager.h"
#include "game/level/LevelTask.h"
#include "services/ShellServices.h"
#include "shell/script/InputScript.h"
#include "shell/Shell.h"
#include "support/GLTest.h"
#include "support/GameEntryStubs.h"
#include "support/TempDir.h"
#include "util/FourCC.h"
#include "util/TimeStep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// What the game saw in one update.
struct Seen {
    bool spaceDown = false;
    bool spacePressed = false;
    bool pointerPressed = false;
    b2Vec2 pointer{0.0f, 0.0f};
};

// Reads the inputs each update, draws a square that moves with the stepped
// and the measured time, and throws in the update named by throwAt.
class ProbeTask final : public ZEngine::Task {
public:
    // The task holds the caller's vector by reference, so the vector must outlive the engine run
    // that owns the task. -1 turns either fault off, because the size it is compared with is never
    // negative.
    ProbeTask(std::vector<Seen>& seen, int throwAt, int mainThreadThrowAt)
        : m_Seen(seen)
        , m_ThrowAt(throwAt)
        , m_MainThreadThrowAt(mainThreadThrowAt)
    {
    }

    bool IsOpaque() override { return false; }
    void OnStart() override {}
    void OnStop() override {}
    void OnPause() override {}
    void OnResume(ZUtil::TimeStep const&) override {}
    bool OnUpdate(ZUtil::TimeStep const& ts) override
    {
        // The count of records made so far is the zero-based index of this update. The throw comes
        // before the push, so the failing update leaves no record: with 10, updates 0 to 9 are
        // recorded and the vector ends with ten entries.
        if (static_cast<int>(m_Seen.size()) == m_ThrowAt) {
            throw std::runtime_error("probe fault");
        }
        if (static_cast<int>(m_Seen.size()) == m_MainThreadThrowAt) {
            // Nothing is thrown here. The closure throws later, when the main thread runs it, so
            // this update still records its inputs and more updates may follow before the run
            // stops.
            App::PostToShellMainThread([] { throw std::runtime_error("database is locked"); });
        }
        auto* engine = ZEngine::Engine::GetInstance();
        auto const& space = engine->GetBufferedKeyboardInput()->GetKeyState(ZUtil::FourCC("spc").GetValue());
        auto const& pointer = engine->GetBufferedInput()->GetPrimaryPointer();
        m_Seen.push_back({space.IsDown(), space.WasPressed(), pointer.WasPressed(), pointer.GetPosition()});
        // Both clocks feed the position, so a run whose stepped or measured time differed would
        // draw the square elsewhere. If both deltas were 0.1, the square would move 6 + 60 = 66
        // pixels.
        m_X += ts.GetDelta() * 60.0f + ts.GetRealDelta() * 600.0f;
        return false;
    }
    void OnRender(ZRenderer::Renderer& renderer) override
    {
        // Wraps the position so the square stays inside the 480-pixel-wide frame: 430 becomes 30,
        // and the right edge stays below 450.
        float const x = std::fmod(m_X, 400.0f);
        TestSupport::DrawSolidQuad(renderer, TestSupport::Box(x, 100.0f, x + 50.0f, 150.0f),
                                   TestSupport::Pixel(255, 200, 0, 255));
    }

private:
    std::vector<Seen>& m_Seen;
    int m_ThrowAt;
    int m_MainThreadThrowAt;
    float m_X = 0.0f;
};

// Runs the shell inside the test process with a ProbeTask as the game. A test sets the throw
// fields if it wants a fault, calls Run, then looks at m_Seen, the recorded entry calls or the
// files left in m_Dir.
class HeadlessRunTest : public testing::Test {
protected:
    HeadlessRunTest()
    {
        fs::create_directories(m_Bundle);
        TestSupport::ResetGameEntries();
        // The hook reads the throw fields when the game initialises, not here, so a test can still
        // set them in its body before Run. It captures this, which is why the destructor resets
        // the entries.
        TestSupport::GameEntries().onInitialise = [this] {
            ZEngine::Engine::GetInstance()->GetTaskManager()->AddTask(std::make_shared<ProbeTask>(m_Seen, m_ThrowAt, m_MainThreadThrowAt));
        };
    }
    ~HeadlessRunTest() override
    {
        TestSupport::ResetGameEntries();
        // The fixed seed is static and would otherwise outlast this test in the same process.
        App::LevelTask::ClearFixedRandomSeed();
    }

    int Run(std::vector<std::string> arguments)
    {
        // ProbeTask takes the vector's size as its update index, so a second run in one test has
        // to start from an empty vector.
        m_Seen.clear();
        arguments.insert(arguments.end(), {"--headless", "--size", "480x320"});
        return App::RunRux(arguments, {m_Bundle, m_Dir.File("docs")});
    }

    std::string Script(std::string const& text)
    {
        // There is one script file per test: a second call overwrites the first. The temporary
        // stream closes at the end of its statement, so the text is on disk before the path is
        // returned.
        std::string const path = m_Dir.File("script.txt");
        std::ofstream(path) << text;
        return path;
    }

    // Must stay declared before m_Bundle, whose initialiser calls it.
    TestSupport::TempDir m_Dir;
    std::string const m_Bundle = m_Dir.File("bundle");
    std::vector<Seen> m_Seen;
    int m_ThrowAt = -1;
    int m_MainThreadThrowAt = -1;
};

using ShellTest::FileBytes;

TEST_F(HeadlessRunTest, AScriptedKeyPressReachesTheKeyboardInputOnTheNamedFrame)
{
    std::string const script = Script("5 key spc down\n8 key spc up\n");
    ASSERT_EQ(Run({"--frames", "12", "--script", script}), 0);
    ASSERT_EQ(m_Seen.size(), 12u);
    for (std::size_t frame = 0; frame < m_Seen.size(); ++frame) {
        // Pressed holds only for the update in which the key goes down, while down lasts from
        // frame 5 through 7. The release scripted for frame 8 already shows in update 8.
        EXPECT_EQ(m_Seen[frame].spacePressed, frame == 5) << "frame " << frame;
        EXPECT_EQ(m_Seen[frame].spaceDown, frame >= 5 && frame < 8) << "frame " << frame;
    }
}

TEST_F(HeadlessRunTest, AScriptedClickReachesThePointerInputWithYUp)
{
    std::string const script = Script("3 pointer down 100 40\n4 pointer up 100 40\n");
    ASSERT_EQ(Run({"--frames", "6", "--script", script}), 0);
    // Has to stop the test on a short run, since the lines below index updates 2 and 3.
    ASSERT_EQ(m_Seen.size(), 6u);
    EXPECT_FALSE(m_Seen[2].pointerPressed);
    EXPECT_TRUE(m_Seen[3].pointerPressed);
    EXPECT_EQ(m_Seen[3].pointer.x, 100.0f);
    EXPECT_EQ(m_Seen[3].pointer.y, 280.0f) << "320 pixels high: 40 from the top is 280 from the bottom";
}

TEST_F(HeadlessRunTest, ScreenshotsOfTwoRunsAreByteIdentical)
{
    std::vector<std::string> shots;
    for (char const* run : {"first", "second"}) {
        std::string const dir = m_Dir.File(run);
        // @60 writes every sixtieth frame. File numbers count from 1, so the last of 120 frames is
        // frame-000120, while m_Seen counts its updates from 0.
        ASSERT_EQ(Run({"--frames", "120", "--screenshot", dir + "@60"}), 0);
        EXPECT_EQ(m_Seen.size(), 120u);
        for (char const* frame : {"frame-000060.png", "frame-000120.png"}) {
            ASSERT_TRUE(fs::exists(fs::path(dir) / frame)) << dir << "/" << frame;
            // Fills in run order: 0 and 1 are frames 60 and 120 of the first run, 2 and 3 the same
            // frames of the second.
            shots.push_back(FileBytes(fs::path(dir) / frame));
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    }
    EXPECT_NE(shots[0], shots[1]) << "the square moves between the two frames";
    EXPECT_EQ(shots[0], shots[2]);
    EXPECT_EQ(shots[1], shots[3]);
}

TEST_F(HeadlessRunTest, LevelsTakeTheGivenSeedAndHeadlessRunsAlwaysFixOne)
{
    ASSERT_EQ(Run({"--frames", "1", "--seed", "42"}), 0);
    EXPECT_EQ(App::LevelTask::GetFixedRandomSeed(), 42u);
    // Runs after the seeded one on purpose: the 42 still set from it must give way to 1 when no
    // seed is named.
    ASSERT_EQ(Run({"--frames", "1"}), 0);
    EXPECT_EQ(App::LevelTask::GetFixedRandomSeed(), 1u);
}

TEST_F(HeadlessRunTest, AnErrorInAFrameShutsTheGameDownAndExitsWithOne)
{
    m_ThrowAt = 10;
    EXPECT_EQ(Run({"--frames", "60"}), 1);
    EXPECT_EQ(m_Seen.size(), 10u);
    EXPECT_EQ(TestSupport::GameEntries().calls.back(), "Shutdown");
}

TEST_F(HeadlessRunTest, AnErrorOnTheMainThreadShutsTheGameDownAndExitsWithOne)
{
    m_MainThreadThrowAt = 10;
    testing::internal::CaptureStdout();
    int const status = Run({"--frames", "600"});
    // Ends the capture before any expectation, so a failure message goes to the real output and
    // not into the captured text.
    std::string const output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_THAT(output, testing::HasSubstr("error on the main thread: database is locked"));
    // Only an upper bound: how many updates pass between the post in update 10 and the main thread
    // running it depends on thread scheduling.
    EXPECT_LT(m_Seen.size(), 600u);
    EXPECT_EQ(TestSupport::GameEntries().calls.back(), "Shutdown");
}

TEST_F(HeadlessRunTest, AUrlOnTheCommandLineReachesTheGameOnceAsItsLaunchUrl)
{
    ASSERT_EQ(Run({"rux://level/w1-2", "--frames", "3"}), 0);
    auto const& calls = TestSupport::GameEntries().calls;
    // An exact count catches a URL handed over twice as well as one that is lost.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "HandleOpenUrl:rux://level/w1-2"), 1) << testing::PrintToString(calls);
}

TEST_F(HeadlessRunTest, ARecordedSessionReplaysAsTheSameScript)
{
    // A headless run records too; the recording lists what reached the game.
    std::string const script = Script("2 key a down\n3 pointer down 10 20\n3 key a up\n4 pointer up 10 20\n");
    std::string const recording = m_Dir.File("recorded.txt");
    ASSERT_EQ(Run({"--frames", "6", "--script", script, "--record", recording}), 0);
    auto const expected = App::InputScript::Load(script).GetEvents();
    auto const recorded = App::InputScript::Load(recording).GetEvents();
    // Equal sizes plus the search below compare the events without their order, so the two events
    // of frame 3 may be recorded either way round.
    EXPECT_EQ(recorded.size(), expected.size());
    for (auto const& event : expected) {
        EXPECT_NE(std::find(recorded.begin(), recorded.end(), event), recorded.end())
            << App::InputScript::FormatLine(event);
    }
}

TEST_F(HeadlessRunTest, ARecordingReplacesItsFileWholeByARenameAndNeverWritesThroughIt)
{
    // The file has a second name (a hard link): the recording takes its own
    // name's place, and what the other name holds is left alone.
    std::string const recording = m_Dir.File("recorded.txt");
    std::ofstream(recording) << "an earlier recording\n";
    std::string const other = m_Dir.File("other.txt");
    // Both names now share one file, so a recording written in place would change what the other
    // name reads.
    fs::create_hard_link(recording, other);
    ASSERT_EQ(Run({"--frames", "3", "--record", recording}), 0);
    EXPECT_EQ(FileBytes(other), "an earlier recording\n");
    // Searching backwards from position 0 can match only at the start, so 0 means the file begins
    // with the header.
    EXPECT_EQ(FileBytes(recording).rfind(App::InputScript::Header(), 0), 0u);
    for (auto const& entry : fs::directory_iterator(m_Dir.Path())) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << "no temporary file is left: " << entry.path();
    }
}

// The closing line says progress was kept only when the game's last commit
// succeeded; the engine stand-in answers for the game.
TEST(HeadlessClosingLineTest, TheClosingLineSaysProgressWasKeptOnlyWhenTheLastCommitSucceeded)
{
    TestSupport::TempDir dir;
    std::string const bundle = dir.File("bundle");
    fs::create_directories(bundle);
    App::ShellDefaults const defaults{bundle, dir.File("docs")};
    for (bool const lost : {false, true}) {
        ShellTest::CallLog log;
        // A factory passed to RunRux in place of the real engine. It captures the log by
        // reference, so the log is declared first and outlives the run.
        auto const engine = [&log, lost]() -> std::unique_ptr<App::ShellEngine> {
            return std::make_unique<ShellTest::RecordingEngine>(log, lost ? "ProgressLost" : "");
        };
        testing::internal::CaptureStdout();
        int const status = App::RunRux({"--headless", "--size", "480x320", "--frames", "3"}, defaults, engine);
        std::string const output = testing::internal::GetCapturedStdout();
        // Expected in both cases: lost progress shows in the closing line and leaves the exit
        // status at 0.
        EXPECT_EQ(status, 0);
        std::string const docs = dir.File("docs");
        if (lost) {
            EXPECT_THAT(output, testing::HasSubstr("progress not kept: saving to " + docs +
                                                   "/persistent-data.db failed: database or disk is full."));
            // The failure text reads "progress not kept", which does not contain this phrase, so
            // the check fails only if the success wording is printed too.
            EXPECT_THAT(output, testing::Not(testing::HasSubstr("progress kept")));
        } else {
            EXPECT_THAT(output, testing::HasSubstr("progress kept in " + docs + "."));
        }
    }
}

} // namespace
