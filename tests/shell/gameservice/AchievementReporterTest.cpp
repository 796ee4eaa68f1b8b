// Sending the game's achievements and scores to the local service, with the
// game's real store (SQLite) and the service's real player file.
#include "persistence/Achievements.h"
#include "shell/gameservice/AchievementReporter.h"
#include "shell/gameservice/LocalGameService.h"
#include "services/MainThreadQueue.h"
#include "support/DatabaseRows.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

// Joins a real store to a real service through the reporter, which reaches the store by the three
// callbacks set in the constructor. Answers wait in m_MainThread until a test runs it, so a test
// can act between a send and its confirmation.
class AchievementReporterTest : public testing::Test {
protected:
    AchievementReporterTest()
    {
        App::AchievementEntries entries;
        entries.getPending = [this](auto& names, auto& scores, bool includeReported) {
            m_Store.GetPending(names, scores, includeReported);
        };
        entries.achievementReported = [this](std::string const& name) { m_Store.MarkAchievementReported(name); };
        // The value goes back with the name, so that the confirmation of an older score does not
        // mark a better one stored since.
        entries.scoreReported = [this](std::string const& name, int value) { m_Store.MarkScoreReported(name, value); };
        auto service = std::make_unique<App::LocalGameService>(m_MainThread, m_Dir.File("players"), "ann");
        // Kept before ownership moves to the reporter, so that tests can reach the player's file;
        // it is valid only as long as the reporter keeps the service.
        m_Service = service.get();
        m_Reporter = std::make_shared<App::AchievementReporter>(m_MainThread, std::move(service), entries);
    }

    void SignIn()
    {
        m_Reporter->AuthenticateLocalPlayer();
        // One round only: it brings the sign-in's answer and starts the first send, whose own
        // answer waits for a later round. Callers can thus look at the state in between, or call
        // Settle() to finish.
        m_MainThread.RunPending();
        ASSERT_TRUE(m_Reporter->IsOnline());
    }
    // Runs main-thread rounds until nothing is left to do.
    void Settle()
    {
        while (m_MainThread.RunPending() != 0) {
        }
    }

    std::vector<std::string> Achievements()
    {
        // Rows read "name:state", straight from the database and not through the store: state 1 is
        // pending, 2 is confirmed by the service.
        return TestSupport::Rows(m_File, "SELECT name, state FROM achievements ORDER BY name");
    }
    // A row reads "name:value/state", as in "world1jumps:52/2". The query sets no order; the tests
    // store one score at most.
    std::vector<std::string> Scores() { return TestSupport::Rows(m_File, "SELECT name, value || '/' || state FROM scores"); }

    TestSupport::TempDir m_Dir;
    // Declared after m_Dir, whose path it needs: members are initialised in the order they are
    // declared.
    std::string const m_File = m_Dir.File("achievements-data.db");
    App::Achievements m_Store{nullptr, m_Dir.Path().string(), [] {}};
    App::MainThreadQueue m_MainThread;
    App::LocalGameService* m_Service = nullptr;
    std::shared_ptr<App::AchievementReporter> m_Reporter;
};

TEST_F(AchievementReporterTest, TheFirstSendIsSafeAndSendsEverythingThenOnlyNewAchievementsGo)
{
    m_Store.Report({"credits", "bossbeat"}, {});
    // Marked as reported although the service never heard of them. Finding both in its file later
    // shows that the first send carries reported entries too.
    m_Store.MarkAchievementReported("credits");
    m_Store.MarkAchievementReported("bossbeat");
    m_Store.Report({"world1goal"}, {{"world1jumps", 52}});
    SignIn(); // the sign-in sends
    EXPECT_TRUE(m_Reporter->IsSafeMode()) << "nothing is confirmed in the round that sends";
    Settle();
    EXPECT_FALSE(m_Reporter->IsSafeMode());
    EXPECT_THAT(Achievements(), ElementsAre("bossbeat:2", "credits:2", "world1goal:2"));
    EXPECT_THAT(Scores(), ElementsAre("world1jumps:52/2"));
    EXPECT_THAT(m_Service->Read().achievements, UnorderedElementsAre("bossbeat", "credits", "world1goal"));

    // Later sends carry only what is pending; the service keeps what it had.
    m_Store.Report({"perfectbossbeat"}, {{"world1jumps", 60}});
    // With the file gone, the next one holds just what the second send carried, which makes that
    // send's contents visible.
    fs::remove(m_Service->GetPlayerFile());
    m_Reporter->SendPendingAchievements();
    Settle();
    EXPECT_THAT(m_Service->Read().achievements, ElementsAre("perfectbossbeat"));
    EXPECT_TRUE(m_Service->Read().scores.empty()) << "a worse score is not pending";
    EXPECT_THAT(Achievements(), ElementsAre("bossbeat:2", "credits:2", "perfectbossbeat:2", "world1goal:2"));
}

TEST_F(AchievementReporterTest, ASendWhileSignedOutChangesNothingAndTheSignInSends)
{
    m_Store.Report({"credits"}, {});
    m_Reporter->SendPendingAchievements();
    Settle();
    EXPECT_THAT(Achievements(), ElementsAre("credits:1"));
    // No file at all shows that the signed-out send never got as far as a write by the service.
    EXPECT_FALSE(fs::exists(m_Service->GetPlayerFile()));

    SignIn();
    Settle();
    EXPECT_THAT(Achievements(), ElementsAre("credits:2"));

    // Going to the background signs out until the service signs in again.
    m_Reporter->GoOffline();
    m_Store.Report({"bossbeat"}, {});
    m_Reporter->SendPendingAchievements();
    Settle();
    EXPECT_THAT(Achievements(), ElementsAre("bossbeat:1", "credits:2"));
    // No send is asked for after this: signing in again sends what was stored meanwhile.
    m_Reporter->Reauthenticate();
    Settle();
    EXPECT_THAT(Achievements(), ElementsAre("bossbeat:2", "credits:2"));
}

TEST_F(AchievementReporterTest, AScoreImprovedWhileItWasBeingSentStaysPendingAndGoesNext)
{
    // Gets the sign-in's own send out of the way, so the one below is the only one under way when
    // the score changes.
    SignIn();
    Settle();
    m_Store.Report({}, {{"world1jumps", 1500}});
    m_Reporter->SendPendingAchievements();
    m_Store.Report({}, {{"world1jumps", 1200}}); // before the service answered
    Settle();
    // A lower score is the better one here. The service confirmed 1500, but the store holds 1200
    // by then, so the row stays at state 1 and the next send takes it.
    EXPECT_THAT(Scores(), ElementsAre("world1jumps:1200/1"));
    EXPECT_EQ(m_Service->Read().scores.at("world1jumps"), 1500);

    m_Reporter->SendPendingAchievements();
    Settle();
    EXPECT_THAT(Scores(), ElementsAre("world1jumps:1200/2"));
    EXPECT_EQ(m_Service->Read().scores.at("world1jumps"), 1200);
}

TEST_F(AchievementReporterTest, AFailedReportNamesEveryEntryKeepsThemPendingAndStaysSafe)
{
    SignIn();
    Settle();
    // A folder where the player's file belongs: the write cannot be renamed into place.
    fs::remove(m_Service->GetPlayerFile());
    // Left empty, so that the plain fs::remove further down can take the folder away again.
    fs::create_directories(m_Service->GetPlayerFile());
    m_Store.Report({"credits", "bossbeat"}, {{"world1jumps", 40}});
    testing::internal::CaptureStdout();
    m_Reporter->SendPendingAchievements();
    Settle();
    std::string const out = testing::internal::GetCapturedStdout();
    // The write fails as a whole, yet each entry it carried gets a line of its own, scores with
    // their value.
    EXPECT_NE(out.find("Achievement error: bossbeat\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Achievement error: credits\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Score error: world1jumps = 40\n"), std::string::npos) << out;
    // Sending alone does not end safe mode; in the first test it ended once the send was
    // confirmed.
    EXPECT_TRUE(m_Reporter->IsSafeMode());
    EXPECT_THAT(Achievements(), ElementsAre("bossbeat:1", "credits:1"));
    EXPECT_THAT(Scores(), ElementsAre("world1jumps:40/1"));

    // The next send after the fault is gone delivers them.
    fs::remove(m_Service->GetPlayerFile());
    m_Reporter->SendPendingAchievements();
    Settle();
    EXPECT_THAT(Achievements(), ElementsAre("bossbeat:2", "credits:2"));
}

TEST_F(AchievementReporterTest, AnUnreadablePlayerFileIsLeftAloneAndNothingIsMarked)
{
    SignIn();
    Settle();
    std::string const corrupt = "# kept\nachievement credits\nscore world1jumps twelve\n";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // send.
    std::ofstream(m_Service->GetPlayerFile()) << corrupt;
    m_Store.Report({"bossbeat"}, {});
    testing::internal::CaptureStdout();
    m_Reporter->SendPendingAchievements();
    Settle();
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ann.txt:3: not an achievement or a score"), std::string::npos) << out;
    EXPECT_THAT(Achievements(), ElementsAre("bossbeat:1"));
    std::ifstream in(m_Service->GetPlayerFile());
    // Compared whole, the comment line included: adding bossbeat to a file that cannot be parsed
    // would lose what the player had.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), corrupt);
}

TEST_F(AchievementReporterTest, AnIdentifierTheServiceCannotHoldIsSkippedAndStaysPending)
{
    // The player's file parts its words by spaces, so a name with a space or an empty one has no
    // place in it. Only these entries are held back: credits goes out in the same send.
    m_Store.Report({"two words", "credits"}, {{"", 3}});
    SignIn();
    Settle();
    EXPECT_THAT(Achievements(), ElementsAre("credits:2", "two words:1"));
    EXPECT_THAT(Scores(), ElementsAre(":3/1"));
}

TEST(LocalGameServiceTest, ThePlayerNameCannotLeaveTheFolderAndAnswersComeOnALaterRound)
{
    TestSupport::TempDir dir;
    App::MainThreadQueue mainThread;
    App::LocalGameService service(mainThread, dir.File("players"), "../../etc/passwd");
    EXPECT_EQ(fs::path(service.GetPlayerFile()).parent_path(), dir.Path() / "players");
    // Slashes become underscores and the leading dots are dropped; the ".." left in the middle is
    // only part of one file name.
    EXPECT_EQ(fs::path(service.GetPlayerFile()).filename(), "_.._etc_passwd.txt");

    std::vector<std::string> answers;
    service.ReportAchievements({"credits"}, [&answers](std::string const& error) { answers.push_back(error); });
    // The callback must not run inside the call itself; it comes with the next round, and an empty
    // string means success.
    EXPECT_TRUE(answers.empty());
    mainThread.RunPending();
    EXPECT_THAT(answers, ElementsAre(""));
}

TEST(LocalGameServiceTest, APlayerFileTooLargeOrNotARegularFileIsRefusedUnreadAndKept)
{
    TestSupport::TempDir dir;
    App::MainThreadQueue mainThread;
    fs::create_directories(dir.File("players"));
    App::LocalGameService service(mainThread, dir.File("players"), "ann");
    std::string const file = service.GetPlayerFile();
    std::ofstream(file) << "achievement credits\n";
    // 67108864 bytes against a cap of 1048576. The first line stays a valid entry, so the size
    // alone is the reason to refuse.
    fs::resize_file(file, 64u << 20); // sparse: costs no room
    try {
        service.Read();
        ADD_FAILURE() << "an oversized player file was read";
    } catch (std::runtime_error const& error) {
        EXPECT_THAT(error.what(), HasSubstr("ann.txt cannot be read: it is larger than 1048576 bytes"));
    }
    EXPECT_EQ(fs::file_size(file), 64u << 20) << "left as it was";

    fs::remove(file);
    // mkfifo fails where the path exists, hence the removal just before.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    try {
        service.Read(); // a pipe with no writer would block a plain read for ever
        ADD_FAILURE() << "a pipe was read as a player file";
    } catch (std::runtime_error const& error) {
        EXPECT_THAT(error.what(), HasSubstr("ann.txt cannot be read: it is not a regular file"));
    }
}

} // namespace
