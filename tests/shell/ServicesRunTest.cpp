// The shell's services in whole runs: prompts answered by a script in process,
// and the sample game's achievements reported by the real program.
#include "ProcessHelpers.h"
#include "engine/core/Engine.h"
#include "engine/core/TaskManager.h"
#include "persistence/PersistentData.h"
#include "shell/Shell.h"
#include "shell/ShellServiceSet.h"
#include "support/DatabaseRows.h"
#include "support/GameEntryStubs.h"
#include "support/ProbeTask.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Asks a yes/no question in its thirtieth update, as a link button would.
class PromptingTask final : public TestSupport::ProbeTaskBase {
public:
    bool OnUpdate(ZUtil::TimeStep const&) override
    {
        if (++m_Updates == 30) {
            App::PromptYesNo("Visit", "Open the web site?");
        }
        return false;
    }
    void OnRender(ZRenderer::Renderer&) override {}

private:
    int m_Updates = 0;
};

class PromptRunTest : public testing::Test {
protected:
    PromptRunTest()
    {
        fs::create_directories(m_Bundle);
        TestSupport::ResetGameEntries();
        TestSupport::GameEntries().onInitialise = [] {
            ZEngine::Engine::GetInstance()->GetTaskManager()->AddTask(std::make_shared<PromptingTask>());
        };
    }
    ~PromptRunTest() override { TestSupport::ResetGameEntries(); }

    // The answers the game heard in a headless run with the script.
    std::vector<std::string> Answers(std::string const& scriptText, std::string& out, int expectedStatus = 0)
    {
        std::vector<std::string> arguments = {"--headless", "--frames", "200", "--size", "160x120"};
        if (!scriptText.empty()) {
            std::string const script = m_Dir.File("script.txt");
            std::ofstream(script) << scriptText;
            arguments.insert(arguments.end(), {"--script", script});
        }
        testing::internal::CaptureStdout();
        int const status = App::RunRux(arguments, {m_Bundle, m_Dir.File("docs")});
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, expectedStatus);
        EXPECT_EQ(App::GetShellServices(), nullptr) << "the run's services are gone with it";
        std::vector<std::string> answers;
        for (std::string const& call : TestSupport::GameEntries().calls) {
            if (call.rfind("OnPrompt", 0) == 0) {
                answers.push_back(call);
            }
        }
        TestSupport::GameEntries().calls.clear();
        return answers;
    }

    TestSupport::TempDir m_Dir;
    std::string const m_Bundle = m_Dir.File("bundle");
};

TEST_F(PromptRunTest, AHeadlessPromptIsLoggedAndAnsweredByTheScriptOrNoByDefault)
{
    std::string out;
    EXPECT_THAT(Answers("150 prompt yes\n", out), testing::ElementsAre("OnPromptYes"));
    EXPECT_NE(out.find("Prompt: Visit: Open the web site? (the script answers yes on frame 150)\n"), std::string::npos)
        << out;

    EXPECT_THAT(Answers("", out), testing::ElementsAre("OnPromptNo"));
    EXPECT_NE(out.find("Prompt: Visit: Open the web site? (answered no)\n"), std::string::npos) << out;
}

// The prompt opens in the update of frame 29 (the thirtieth): an answer
// belongs to a later frame. One given earlier would reach no prompt and the
// prompt would then go unanswered, so the run stops, naming the line.
TEST_F(PromptRunTest, APromptLineTimedBeforeItsPromptOpensStopsTheRunNamingTheLine)
{
    std::string out;
    EXPECT_THAT(Answers("30 prompt yes\n", out), testing::ElementsAre("OnPromptYes")) << out;

    EXPECT_THAT(Answers("# RESET pressed one frame late\n29 prompt yes\n", out, 1), testing::IsEmpty());
    EXPECT_NE(out.find("script.txt:2: \"prompt yes\" answers prompt 1, which has not opened by frame 29 (0 opened so "
                       "far); give the answer a later frame"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Prompt: Visit"), std::string::npos) << "the run ends before the prompt opens: " << out;
}

TEST(SampleAchievementsTest, AchievementsEarnedInARunOfTheSampleGameEndUpReported)
{
    std::string const rux = std::string(RUX_BINARY_DIR) + "/src/rux";
    if (!fs::exists(std::string(RUX_BINARY_DIR) + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << RUX_BINARY_DIR << "/bundle: nothing to run";
    }
    TestSupport::TempDir temp;
    std::string const docs = temp.File("docs");
    fs::create_directories(docs);
    {
        // Progress from an earlier session (or another machine): every level
        // of the first world finished, under its par. The game reports the
        // world's achievements when it starts.
        App::PersistentData data(docs);
        for (char const* level : {"1101", "1102", "4412182657474862604"}) {
            std::string const key = std::string("tobo-stats/") + level;
            data.SetBool(key + "/unlocked", true, App::OnConflict::BoolOr, false);
            data.SetBool(key + "/finished", true, App::OnConflict::BoolOr, false);
            data.SetInt(key + "/jump-count", 25, App::OnConflict::MinInt, false);
        }
        data.Commit();
    }
    ShellTest::Child game({rux, "--headless", "--frames", "120", "--documents", docs}, {"USER=sam"});
    ASSERT_TRUE(game.Started());
    ASSERT_EQ(game.Wait(std::chrono::seconds(300)), 0);

    std::string const db = docs + "/achievements-data.db";
    auto const achievements = TestSupport::Rows(db, "SELECT name, state FROM achievements ORDER BY name");
    EXPECT_THAT(achievements, testing::Contains("world1goal:2"));
    EXPECT_THAT(achievements, testing::Each(testing::EndsWith(":2")));
    EXPECT_THAT(TestSupport::Rows(db, "SELECT name, value || '/' || state FROM scores"), testing::ElementsAre("world1jumps:75/2"));
    std::string const player = ShellTest::FileBytes(fs::path(docs) / "players" / "sam.txt");
    EXPECT_NE(player.find("achievement world1goal\n"), std::string::npos) << player;
    EXPECT_NE(player.find("score world1jumps 75\n"), std::string::npos) << player;
}

} // namespace
