/*
 * Checks how a project changes levels: at once or behind a fade, and when the target is damaged,
 * unknown or outside the levels folder. The fixture writes a small bundle, opens the project on it
 * and starts it; tests then ask for a change and step frames until the outcome shows. Start reads
 * the start level itself, but LoadLevel leaves the new level to a later frame, so the number of
 * frames stepped is part of what a test states. Levels are told apart by id, or by pointer where a
 * reread of the same id must be noticed.
 */
#include "game/level/Project.h"

#include "game/fx/FadeTask.h"
#include "game/level/LevelTask.h"
#include "game/objects/Behaviour.h"
#include "game/objects/ObjectData.h"

#include "assetwriter/LevelWriter.h"
#include "assetwriter/ProjectWriter.h"
#include "support/ProjectFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using AssetWriter::ProjectFile;
using TestSupport::ProjectTest;

namespace {

App::Project::Colour const Red(1.0f, 0.0f, 0.0f, 1.0f);

// Outlives a single test, so StartProject sets it back to zero before the title level can run.
int g_TitleUpdates = 0;

// Counts the updates of the title level's object.
class UpdateCounter : public App::Behaviour<App::IObject> {
public:
    UpdateCounter(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask*)
        : Behaviour(id, data)
    {
    }
    void Update(ZUtil::TimeStep const&) override { ++g_TitleUpdates; }
};

} // namespace

// A project of three good levels (title 10 with music 5, one 20, two 30), a
// damaged one (40), one whose file name leaves the levels folder (50), and a
// template; the start level is given by each test.
class ProjectLevelChangeTest : public ProjectTest {
protected:
    void WriteLevels(std::uint64_t startLevel)
    {
        ProjectFile file;
        file.properties = {{"startLevel", std::to_string(startLevel)}};
        file.levels = {{10, "title.plevel", {{"name", "title"}}},
                       {20, "one.plevel", {{"name", "one"}}},
                       {30, "two.plevel", {{"name", "two"}}},
                       {40, "broken.plevel", {{"name", "broken"}}},
                       {50, "../title.plevel", {{"name", "outside"}}}};
        file.music = {{5, "title.ogg", {}}};
        WriteProject(file);
        WriteLevel("Media/Levels/title.plevel", 10, {{"music", "5"}}, true);
        WriteLevel("Media/Levels/one.plevel", 20, {});
        WriteLevel("Media/Levels/two.plevel", 30, {{"music", "5"}});
        // Level 50's name, "../title.plevel", leads to this real, readable level. Its refusal
        // therefore comes from the name and not from a missing file.
        WriteLevel("Media/title.plevel", 10, {});
        AssetWriter::StreamWriter broken;
        AssetWriter::LevelRecord level;
        level.id = 40;
        AssetWriter::WriteLevel(broken, level);
        // Half of the bytes are dropped, so the level is in the table and its file exists, but
        // reading it runs out of data.
        broken.GetBytes().resize(broken.GetBytes().size() / 2);
        WriteBundleFile("Media/Levels/broken.plevel", broken);
    }

    void WriteLevel(std::string const& path, std::uint64_t id, std::map<std::string, std::string> const& properties,
                    bool counted = false)
    {
        AssetWriter::LevelRecord level;
        level.id = id;
        level.properties = properties;
        AssetWriter::LevelLayerRecord layer;
        layer.id = 1;
        level.layers = {layer};
        if (counted) {
            AssetWriter::LevelObjectEntry counter;
            counter.record.id = 500;
            counter.record.type = App::ObjectType::Camera;
            counter.record.behaviours = {AssetWriter::BehaviourRecord{1, "UpdateCounter", {}}};
            // Must match the id of the one layer written above.
            counter.layerId = 1;
            level.objects = {counter};
        }
        AssetWriter::StreamWriter stream;
        AssetWriter::WriteLevel(stream, level);
        WriteBundleFile(path, stream);
    }

    // The behaviour is registered between opening and starting, because Start reads the start
    // level at once and the title level names UpdateCounter.
    App::Project& StartProject(std::uint64_t startLevel)
    {
        WriteLevels(startLevel);
        App::Project& project = OpenProject();
        project.GetBehaviourRegistry().Register<UpdateCounter>("UpdateCounter");
        g_TitleUpdates = 0;
        project.Start();
        return project;
    }

    // Gives 0 when there is no current level; no level of the fixture has that id, so the two
    // cases cannot be confused.
    std::uint64_t CurrentLevelId() const
    {
        auto level = m_Project->GetCurrentLevel();
        return level ? level->GetLevelId() : 0;
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Frame();
        }
    }
};

TEST_F(ProjectLevelChangeTest, StartAddsTheFadeAndReadsTheStartLevelWithItsMusic)
{
    App::Project& project = StartProject(10);

    EXPECT_NE(project.GetFadeTask(), nullptr);
    EXPECT_EQ(CurrentLevelId(), 10u);
    ASSERT_EQ(m_Music.plays.size(), 1u);
    EXPECT_EQ(m_Music.plays[0].loops, -1);
    EXPECT_EQ(project.GetCurrentMusic(), 5u);
    Frames(30);
    EXPECT_EQ(CurrentLevelId(), 10u);
}

TEST_F(ProjectLevelChangeTest, WithoutAStartLevelTheGameStartsWithNoLevel)
{
    App::Project& project = StartProject(0);
    Frames(5);

    EXPECT_NE(project.GetFadeTask(), nullptr);
    EXPECT_EQ(project.GetCurrentLevel(), nullptr);
}

TEST_F(ProjectLevelChangeTest, AFadedChangeKeepsTheOldLevelUntilTheScreenIsCovered)
{
    App::Project& project = StartProject(10);
    Frames(30);
    // Holding the pointer keeps the old task alive, so a new level cannot be given the same
    // address and pass for the old one in the comparisons below.
    std::shared_ptr<App::LevelTask> const title = project.GetCurrentLevel();

    // The 30 frames above have already been counted, so the check needs the difference: 20 more
    // frames must bring at least 20 more updates.
    int const before = g_TitleUpdates;
    project.LoadLevel(20, false, 0.5f, 0.25f, Red);
    Frames(20);
    EXPECT_EQ(project.GetCurrentLevel(), title);
    EXPECT_GE(g_TitleUpdates, before + 20) << "the old level runs under the growing cover";

    // The change has to land between frame 20 and frame 50 after the call.
    Frames(30);
    EXPECT_EQ(CurrentLevelId(), 20u);
    EXPECT_NE(project.GetCurrentLevel(), title);
}

TEST_F(ProjectLevelChangeTest, AnImmediateChangeRemovesTheOldLevelAtOnce)
{
    App::Project& project = StartProject(10);
    Frames(3);

    // Level 30 names music 5, the same track as the title, which is what lets the last check see
    // that the track goes on.
    project.LoadLevel(30, true, 0.5f, 0.25f, Red);
    EXPECT_EQ(project.GetCurrentLevel(), nullptr);
    Frames(3);
    EXPECT_EQ(CurrentLevelId(), 30u);
    // The same track goes on: it is not started again.
    EXPECT_EQ(m_Music.plays.size(), 1u);
}

TEST_F(ProjectLevelChangeTest, ADamagedLevelFallsBackToTheStartLevel)
{
    App::Project& project = StartProject(10);
    Frames(3);
    // The damaged level is entered from level 20 on purpose. Entered from the start level, the
    // same failure ends the game instead of falling back, as the test after next shows.
    project.LoadLevel(20, true, 0.1f, 0.1f, Red);
    Frames(60);
    ASSERT_EQ(CurrentLevelId(), 20u);

    project.LoadLevel(40, true, 0.1f, 0.1f, Red);
    Frames(3);
    EXPECT_EQ(project.GetCurrentLevel(), nullptr);
    Frames(60);
    EXPECT_EQ(CurrentLevelId(), 10u);
}

TEST_F(ProjectLevelChangeTest, ADamagedStartLevelDoesNotRetryForEver)
{
    // The start level is itself the damaged one, so a fallback would read the same file again; 120
    // frames leave room for a repeat to show.
    App::Project& project = StartProject(40);
    Frames(120);

    EXPECT_EQ(project.GetCurrentLevel(), nullptr);
    EXPECT_TRUE(m_Music.plays.empty());
}

// The start level would lead to the damaged level again (an intro goes on to
// its title by itself): the game ends after one message instead of looping.
TEST_F(ProjectLevelChangeTest, ADamagedLevelEnteredFromTheStartLevelEndsTheGameAfterOneMessage)
{
    App::Project& project = StartProject(10);
    Frames(3);
    // Capturing begins after the start, so that only output from the change is counted, and ends
    // before the expectations, so that their own messages are not swallowed.
    testing::internal::CaptureStdout();
    project.LoadLevel(40, true, 0.1f, 0.1f, Red);
    Frames(120);
    std::string const output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(project.GetCurrentLevel(), nullptr) << "no fallback to the start level";
    EXPECT_THAT(output, testing::HasSubstr("the game ends"));
    std::size_t errors = 0;
    // Counts the occurrences of the prefix by searching on from one character past the last hit.
    for (std::size_t at = output.find("Error: "); at != std::string::npos; at = output.find("Error: ", at + 1)) {
        ++errors;
    }
    EXPECT_EQ(errors, 1u) << output;
}

TEST_F(ProjectLevelChangeTest, UnknownLevelsAndFileNamesOutsideTheFolderChangeNothing)
{
    App::Project& project = StartProject(10);
    Frames(3);
    std::shared_ptr<App::LevelTask> const title = project.GetCurrentLevel();

    project.LoadLevel(99, true, 0.1f, 0.1f, Red);
    project.LoadLevel(50, true, 0.1f, 0.1f, Red);
    Frames(30);
    // Compares pointers because the file behind level 50 also carries id 10: an id check would
    // still pass if that file had been loaded.
    EXPECT_EQ(project.GetCurrentLevel(), title);
}

// Levels run in a project that never started (tools, fuzzing) may still ask
// for a change: without the fade task it is left out.
TEST_F(ProjectLevelChangeTest, AChangeBeforeStartIsLeftOut)
{
    WriteLevels(10);
    App::Project& project = OpenProject();
    // Start is not called here, so there is no fade task; both the immediate and the faded form
    // must do nothing.
    project.LoadLevel(20, true, 0.1f, 0.1f, Red);
    project.LoadLevel(30, false, 0.1f, 0.1f, Red);
    Frames(5);
    EXPECT_EQ(project.GetCurrentLevel(), nullptr);
}

TEST_F(ProjectLevelChangeTest, ResetSaveDataClearsTheDictionaryAndGoesToTheStartLevel)
{
    App::Project& project = StartProject(10);
    Frame();
    project.GetPersistentData().SetFloat("sound-volume", 0.25f, App::OnConflict::KeepLocal, true);
    // Leaves the start level first, so that the return to level 10 can be seen.
    project.LoadLevel(20, true, 0.1f, 0.1f, Red);
    Frames(5);
    ASSERT_EQ(CurrentLevelId(), 20u);

    project.ResetSaveData();
    // The default of 1.0 differs from the stored 0.25, so getting it back shows that the key is
    // gone.
    EXPECT_EQ(project.GetPersistentData().GetFloat("sound-volume", 1.0f), 1.0f);
    Frames(5);
    EXPECT_EQ(CurrentLevelId(), 10u);
}
