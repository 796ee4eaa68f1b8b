/*
 * Calls the game's entry functions in the order a running game would and checks what they do to
 * the project, the sound, the display and the save files. Initialise reads the project from a
 * temporary bundle and opens the stores in a temporary documents folder; Shutdown lets the project
 * go. Between the two calls the entry functions act on the one project that GetProject returns,
 * and outside them that project is null. What was really saved is checked by starting again or by
 * opening the file separately.
 */
#include "game/level/GameSetup.h"

#include "game/level/Project.h"
#include "persistence/SaveFileError.h"
#include "persistence/Achievements.h"
#include "persistence/PersistentData.h"
#include "persistence/GraphicsSettings.h"
#include "services/PlatformBridges.h"

#include "audio/ISoundManager.h"
#include "engine/core/Engine.h"

#include "assetwriter/ProjectWriter.h"
#include "assetwriter/SoundWriter.h"
#include "support/ProjectFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

using AssetWriter::ProjectFile;

// The game's own entry functions, installed in place of the test stand-ins.
class GameSetupTest : public TestSupport::ProjectTest {
protected:
    // The base fixture is complete by now, so the game's functions replace those it installed.
    // Initialise is left to the test, which can prepare files first.
    GameSetupTest() { ZEngine::InstallGame(App::MakeGame()); }
    // Runs before the base members are destroyed, so the project goes while the engine and the
    // folders still exist. After a test that has shut down itself, this second call does nothing.
    ~GameSetupTest() override { App::Shutdown(); }

    void WriteSmallProject()
    {
        ProjectFile file;
        // Sample paths start from Media/Samples. The second one climbs out of that folder, and
        // set-up has to go on without it and still load beep.
        file.samples = {{"beep", "beep.wav"}, {"escape", "../beep.wav"}};
        WriteProject(file);
        std::filesystem::create_directories(m_Bundle.Path() / "Media/Samples");
        AssetWriter::WriteSoundFile(m_Bundle.File("Media/Samples/beep.wav"), AssetWriter::SoundFormat::Wav, 1, 22050,
                                    256);
    }

    ZAudio::ISoundManager& Sound() { return *m_Engine.GetSoundManager(); }
};

TEST_F(GameSetupTest, EntryFunctionsWithoutAProjectDoNothing)
{
    // Filled beforehand to show that without a project the list is left alone and not cleared.
    std::vector<std::string> achievements{"kept"};
    std::vector<std::pair<std::string, int>> scores;
    App::OnMovieComplete();
    App::OnPromptNo();
    App::OnPromptYes();
    App::OnICloudDataReceived({{"k", "v"}});
    App::OnAchievementReported("a");
    App::OnScoreReported("s", 3);
    App::GetPendingAchievements(achievements, scores, true);
    App::HandleOpenUrl("rux://anything");
    App::Shutdown();
    App::Shutdown();

    EXPECT_EQ(App::GetProject(), nullptr);
    EXPECT_EQ(achievements, std::vector<std::string>{"kept"});
}

TEST_F(GameSetupTest, InitialiseReadsTheProjectAppliesTheVolumeAndLoadsTheSamples)
{
    WriteSmallProject();
    {
        // Kept in a scope of its own so that this store is closed before Initialise opens the same
        // file.
        App::PersistentData saved(DocumentsPath());
        saved.SetFloat("sound-volume", 0.5f, App::OnConflict::KeepLocal, true);
        saved.Commit();
    }
    App::Initialise();

    ASSERT_NE(App::GetProject(), nullptr);
    EXPECT_NE(App::GetProject()->GetFadeTask(), nullptr);
    EXPECT_FLOAT_EQ(Sound().GetVolume(), 0.5f);
    EXPECT_TRUE(Sound().HasSample("beep"));
    EXPECT_FALSE(Sound().HasSample("escape"));

    App::Shutdown();
    EXPECT_EQ(App::GetProject(), nullptr);
}

TEST_F(GameSetupTest, WithoutASavedVolumeTheSoundIsAtFullVolume)
{
    WriteSmallProject();
    // Set to another value first, so that 1.0 can only come from Initialise.
    Sound().SetVolume(0.1f);
    App::Initialise();

    EXPECT_FLOAT_EQ(Sound().GetVolume(), 1.0f);
}

TEST_F(GameSetupTest, AProjectThatCannotBeReadEndsSetUpCleanly)
{
    // Two ways to fail follow: a file whose four bytes are no project, then no file at all.
    // Neither may throw or leave a project behind.
    AssetWriter::StreamWriter notAProject;
    notAProject.WriteUInt32(1234);
    notAProject.SaveGzip(m_Bundle.File("Media/project.pgame"));

    EXPECT_NO_THROW(App::Initialise());
    EXPECT_EQ(App::GetProject(), nullptr);

    std::filesystem::remove(m_Bundle.File("Media/project.pgame"));
    EXPECT_NO_THROW(App::Initialise());
    EXPECT_EQ(App::GetProject(), nullptr);
}

TEST_F(GameSetupTest, AFailedReloadKeepsTheRunningProject)
{
    WriteSmallProject();
    App::Initialise();
    App::Project* const running = App::GetProject();
    std::filesystem::remove(m_Bundle.File("Media/project.pgame"));
    // This read fails because the file is gone. The running project may therefore be replaced only
    // after a new one has been read in full.
    App::Initialise();

    EXPECT_EQ(App::GetProject(), running);
}

TEST_F(GameSetupTest, EntryFunctionsReachTheProjectsActions)
{
    WriteSmallProject();
    App::Initialise();
    App::Project& project = *App::GetProject();
    std::vector<std::string> ran;
    project.PlayMovie("intro.m4v", [&] { ran.push_back("movie"); });
    project.ShowYesNoPrompt("t", "m", [&] { ran.push_back("no"); }, [&] { ran.push_back("yes"); });

    // A prompt takes one answer: yes runs its action and uses the prompt up, so the no that
    // follows runs nothing.
    App::OnMovieComplete();
    App::OnPromptYes();
    App::OnPromptNo();
    EXPECT_EQ(ran, (std::vector<std::string>{"movie", "yes"}));
}

TEST_F(GameSetupTest, CloudPairsOfTheProjectsLevelsAreMergedIntoTheDictionaryAndCommittedAtOnce)
{
    ProjectFile file;
    file.levels = {{7, "w1-1.plevel", {}}};
    WriteProject(file);
    App::Initialise();
    // The number inside the key is the level's id. The project has level 7 but no level 8, so only
    // the first pair is merged.
    App::OnICloudDataReceived({{"tobo-stats/7/finished", "1"}, {"tobo-stats/8/finished", "1"}});

    EXPECT_TRUE(App::GetProject()->GetPersistentData().GetBool("tobo-stats/7/finished", false));
    EXPECT_FALSE(App::GetProject()->GetPersistentData().GetBool("tobo-stats/8/finished", false))
        << "statistics of a level this game does not have are not kept";
    // The game quits at once: the merged value is in the file all the same.
    App::Shutdown();
    EXPECT_TRUE(App::PersistentData(m_Documents.Path().string()).GetBool("tobo-stats/7/finished", false));
}

namespace {

// The outcome as its lock-free record holds it, for a reader that may take
// no lock; "none" while there is no record.
std::string Recorded()
{
    App::ProgressOutcome const* record = App::ReadProgressRecord();
    return record == nullptr ? "none" : record->kept ? "kept" : record->whyNot;
}

} // namespace

// The closing line tells the player whether progress was kept: a commit that
// failed last, in either store (here a reader blocks it, as a full disk would
// fail it), means what the game saved since is lost. The lock-free record
// says the same.
TEST_F(GameSetupTest, ProgressCountsAsKeptOnlyWhenTheLastCommitOfEachStoreBeforeShutdownSucceeded)
{
    WriteSmallProject();
    App::Initialise();
    EXPECT_EQ(Recorded(), "kept") << "open, nothing failed yet";
    App::Shutdown();
    EXPECT_TRUE(App::GetProgressOutcome().kept);

    struct Store {
        char const* file;
        // Makes one commit in this store and lets its exception out. Report commits by itself,
        // while the dictionary needs the separate Commit call.
        std::function<void(App::Project&)> save;
    };
    Store const stores[] = {
        {"persistent-data.db",
         [](App::Project& project) {
             project.GetPersistentData().SetBool("w1-1/finished", true, App::OnConflict::KeepLocal, false);
             project.GetPersistentData().Commit();
         }},
        {"achievements-data.db", [](App::Project& project) { project.GetAchievements()->Report({"world1goal"}, {}); }},
    };
    for (Store const& store : stores) {
        SCOPED_TRACE(store.file);
        App::Initialise();
        std::string const file = (m_Documents.Path() / store.file).string();
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &reader), SQLITE_OK);
        sqlite3_stmt* select = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT * FROM sqlite_master;", -1, &select, nullptr), SQLITE_OK);
        // The select has to stop on a row, as a finished query would give up its lock and the save
        // below would succeed.
        ASSERT_EQ(sqlite3_step(select), SQLITE_ROW); // holds a read lock mid-query
        EXPECT_ANY_THROW(store.save(*App::GetProject()));
        // Shut down with the lock still held, so that no later commit can succeed and make the
        // progress count as kept.
        App::Shutdown();
        App::ProgressOutcome const lost = App::GetProgressOutcome();
        EXPECT_FALSE(lost.kept);
        EXPECT_EQ(lost.whyNot, "saving to " + file + " failed: another game is using it");
        EXPECT_EQ(Recorded(), lost.whyNot);
        // The statement goes first: sqlite3_close refuses a connection that still has one, and the
        // lock would stay for the rounds that follow.
        sqlite3_finalize(select);
        sqlite3_close(reader);
    }

    // The loop ended with a lost outcome, so kept can only come from this new start.
    App::Initialise();
    EXPECT_TRUE(App::GetProgressOutcome().kept) << "each run of the game answers for itself";
    EXPECT_EQ(Recorded(), "kept");
}

// A save refused while playing because another program holds the progress
// file says what became of the progress and what to do.
TEST_F(GameSetupTest, ASaveRefusedWhileAnotherProgramHoldsTheFileSaysWhatToDo)
{
    WriteSmallProject();
    App::Initialise();
    std::string const file = (m_Documents.Path() / "persistent-data.db").string();
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &reader), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT * FROM sqlite_master;", -1, &select, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(select), SQLITE_ROW); // holds a read lock mid-query
    App::PersistentData& data = App::GetProject()->GetPersistentData();
    // Outside the try because it has to work despite the lock: the change waits in memory until
    // Commit needs the file.
    data.SetBool("w1-1/finished", true, App::OnConflict::KeepLocal, false);
    try {
        data.Commit();
        ADD_FAILURE() << "committed";
    } catch (App::SaveFileError const& e) {
        // The whole text is compared, so it has to name both the documents folder and the save
        // file inside it.
        EXPECT_EQ(std::string(e.what()), "Another game is using \"" + m_Documents.Path().string() +
                                             "\": its save file \"" + file +
                                             "\" is locked, so the game could not save its progress: what was saved "
                                             "before is kept in the file, and anything played since the last save is "
                                             "lost. Close the other game, then start this one again to go on from "
                                             "there.");
    }
    sqlite3_finalize(select);
    sqlite3_close(reader);
    // The change set before the failed commit is still waiting, so the call can simply be
    // repeated.
    EXPECT_NO_THROW(data.Commit()) << "the save is made once the other program lets go";
}

TEST_F(GameSetupTest, GameKitCompletionsReachTheAchievementsStore)
{
    WriteSmallProject();
    App::Initialise();
    App::Project& project = *App::GetProject();
    project.GetAchievements()->Report({"world1goal"}, {{"world1jumps", 40}});

    std::vector<std::string> achievements;
    std::vector<std::pair<std::string, int>> scores;
    App::GetPendingAchievements(achievements, scores, false);
    EXPECT_EQ(achievements, std::vector<std::string>{"world1goal"});
    ASSERT_EQ(scores.size(), 1u);

    // Confirming the achievement, and the score with the value that was reported, 40, takes both
    // off the pending lists.
    App::OnAchievementReported("world1goal");
    App::OnScoreReported("world1jumps", 40);
    // Emptied here so that entries found afterwards can only come from the second call.
    achievements.clear();
    scores.clear();
    App::GetPendingAchievements(achievements, scores, false);
    EXPECT_TRUE(achievements.empty());
    EXPECT_TRUE(scores.empty());
}

TEST_F(GameSetupTest, TheAppliedDisplayChoiceIsKeptInTheProjectsDictionaryAndAppliedAtTheNextStart)
{
    WriteSmallProject();
    auto display = std::make_shared<App::FakeDisplayProvider>();
    App::InstallDisplayProvider(display);
    App::Initialise();
    EXPECT_EQ(display->GetApplyCount(), 0) << "nothing stored yet";
    App::ApplyGraphicsSettings({1280, 720}, "borderless");
    App::Shutdown();
    // Had this been stored, the next start would apply 640 by 480 and not 1280 by 720.
    App::ApplyGraphicsSettings({640, 480}, "windowed"); // no project: applied, not stored

    // A new provider has applied nothing yet, so the count of 1 below comes from Initialise alone.
    display = std::make_shared<App::FakeDisplayProvider>();
    App::InstallDisplayProvider(display);
    App::Initialise();
    std::vector<App::Resolution> resolutions;
    App::Resolution current;
    display->GetDisplayResolutions(resolutions, current);
    EXPECT_EQ(display->GetApplyCount(), 1);
    EXPECT_EQ(current, (App::Resolution{1280, 720}));
    // The installed provider is not part of the fixture, so the fake is taken out for the tests
    // that follow.
    App::InstallDisplayProvider(nullptr);
}
