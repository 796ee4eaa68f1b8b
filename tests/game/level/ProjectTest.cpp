/*
 * Checks what a project reads from its file and how it serves music, prompts, movies and texture
 * groups afterwards. A test builds a ProjectFile in memory, writes it to the bundle and opens it,
 * then looks at the tables or calls the project and inspects what was recorded. The music tests
 * read the plays, volumes and stops kept by m_Music, and the texture tests write group files of
 * their own. Damaged input is made by changing counts or bytes after a good file has been built,
 * so one thing at a time is wrong.
 */
#include "game/level/Project.h"

#include "game/fx/FadeTask.h"
#include "game/objects/ObjectData.h"
#include "persistence/PersistentData.h"

#include "engine/renderer/OpenGLESTexture2D.h"
#include "util/Exceptions.h"

#include "assetwriter/ProjectWriter.h"
#include "support/ProjectFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

using AssetWriter::ProjectFile;
using AssetWriter::ProjectLevel;
using AssetWriter::ProjectMusic;
using TestSupport::ProjectTest;

namespace {

// A small file with entries in each table, which the damage cases also start from. The template is
// found by its classId, 900, and not by its object id, 1.
ProjectFile ThreeLevels()
{
    ProjectFile file;
    file.properties = {{"startLevel", "10"}, {"version", "1.2"}};
    file.levels = {{10, "title.plevel", {{"name", "title"}}},
                   {20, "one.plevel", {{"name", "one"}, {"toboWorld", "1"}}},
                   {30, "two.plevel", {{"name", "two"}}}};
    file.samples = {{"jump", "jump.wav"}, {"coin", "coin.wav"}};
    file.music = {{5, "theme.ogg", {}}, {6, "boss.ogg", {{"fallback", "5"}}}};
    AssetWriter::ObjectRecord helper;
    helper.id = 1;
    helper.classId = 900;
    helper.type = App::ObjectType::Camera;
    file.templates = {helper};
    return file;
}

} // namespace

TEST_F(ProjectTest, ReadsEveryTableOfTheProjectFile)
{
    WriteProject(ThreeLevels());
    App::Project& project = OpenProject();

    EXPECT_EQ(project.GetProperties().GetUInt64("startLevel", 0), 10u);
    EXPECT_EQ(project.GetProperties().GetString("version", ""), "1.2");
    ASSERT_EQ(project.GetLevelTable().size(), 3u);
    EXPECT_EQ(project.GetLevelTable().at(20), "one.plevel");
    EXPECT_EQ(project.GetLevelProperties(20).GetInt("toboWorld", 0), 1);
    EXPECT_EQ(project.GetSampleTable().at("coin"), "coin.wav");
    EXPECT_EQ(project.GetMusicTable().at(6).fileName, "boss.ogg");
    EXPECT_EQ(project.GetMusicTable().at(6).properties.GetUInt64("fallback", 0), 5u);
    ASSERT_NE(project.GetObjectTemplate(900), nullptr);
    EXPECT_EQ(project.FindObjectTemplate(900)->GetType(), App::ObjectType::Camera);
    EXPECT_EQ(project.GetObjectTemplate(901), nullptr);
    EXPECT_NE(project.GetAchievements(), nullptr);
    // The project has been opened but not started, and the fade task comes with Start.
    EXPECT_EQ(project.GetFadeTask(), nullptr);

    std::map<std::string, std::uint64_t> const expected{{"one", 20}, {"title", 10}, {"two", 30}};
    EXPECT_EQ(project.GetLevelIdsByName(), expected);
}

// Records of one id merge key by key: a later value replaces an earlier one ("name" goes from "a"
// to "b"), while a key found only in the earlier record stays ("music" is still 1). The file name
// is simply the later one.
TEST_F(ProjectTest, RepeatedLevelRecordsMergeTheirPropertiesAndKeepTheLaterFile)
{
    ProjectFile file;
    file.levels = {{7, "a.plevel", {{"name", "a"}, {"music", "1"}}}, {7, "b.plevel", {{"name", "b"}}}};
    file.music = {{1, "x.ogg", {{"dlc", "1"}}}, {1, "y.ogg", {{"fallback", "2"}}}};
    WriteProject(file);
    App::Project& project = OpenProject();

    EXPECT_EQ(project.GetLevelTable().at(7), "b.plevel");
    EXPECT_EQ(project.GetLevelProperties(7).GetString("name", ""), "b");
    EXPECT_EQ(project.GetLevelProperties(7).GetInt("music", 0), 1);
    EXPECT_EQ(project.GetMusicTable().at(1).fileName, "y.ogg");
    EXPECT_EQ(project.GetMusicTable().at(1).properties.GetInt("dlc", 0), 1);
    EXPECT_EQ(project.GetMusicTable().at(1).properties.GetInt("fallback", 0), 2);
}

TEST_F(ProjectTest, UnknownLevelIdAddsNoPhantomLevel)
{
    WriteProject(ThreeLevels());
    App::Project& project = OpenProject();

    // This lookup has to come first. If it inserted an empty entry for 99, the checks below would
    // find it, under the name "" in the map by name and under 99 in the properties table.
    EXPECT_TRUE(project.GetLevelProperties(99).GetValues().empty());
    EXPECT_EQ(project.GetLevelIdsByName().count(""), 0u);
    EXPECT_EQ(project.GetLevelPropertiesTable().count(99), 0u);
    EXPECT_FALSE(project.HasLevel(99));
}

TEST_F(ProjectTest, LevelsOfOneNameMapToTheHighestId)
{
    ProjectFile file;
    // The two named levels come in rising order of id and the two unnamed ones in falling order,
    // so neither "first wins" nor "last wins" would give 9 and 4. Levels without a name share the
    // empty one.
    file.levels = {{3, "a", {{"name", "same"}}}, {9, "b", {{"name", "same"}}}, {4, "c", {}}, {2, "d", {}}};
    WriteProject(file);

    std::map<std::string, std::uint64_t> const expected{{"", 4}, {"same", 9}};
    EXPECT_EQ(OpenProject().GetLevelIdsByName(), expected);
}

// Damaged project files: each is refused with a data error (or the stream
// library's error for a missing file), before allocating beyond what the
// file holds; no half-read project is made.
TEST_F(ProjectTest, DamagedProjectFilesAreRefused)
{
    // The bytes come from a function so that they are built inside the loop, under the trace with
    // the case's name; check receives whatever OpenProject throws.
    struct Case {
        char const* name;
        std::function<std::vector<unsigned char>()> bytes; // gzip-compressed file; empty: no file
        std::function<void(std::exception const&)> check;
    };
    auto streamOf = [](ProjectFile const& file) {
        AssetWriter::StreamWriter stream;
        AssetWriter::WriteProject(stream, file);
        return stream;
    };
    auto isData = [](std::exception const& e) { EXPECT_NE(dynamic_cast<ZUtil::DataException const*>(&e), nullptr); };
    auto isEof = [](std::exception const& e) {
        EXPECT_NE(dynamic_cast<ZUtil::UnexpectedEndOfFileException const*>(&e), nullptr) << e.what();
    };
    std::vector<Case> const cases{
        {"missing file", [] { return std::vector<unsigned char>{}; }, [](std::exception const&) {}},
        {"wrong type identifier",
         [&] {
             auto stream = streamOf(ThreeLevels());
             // Flips every bit of the fourth byte, which is sure to make it differ from the right
             // one.
             stream.GetBytes()[3] ^= 0xff;
             return stream.ToGzip();
         },
         [](std::exception const& e) {
             EXPECT_STREQ(e.what(), "Supplied file is not a project for this platform.");
             EXPECT_NE(dynamic_cast<ZUtil::InvalidDataException const*>(&e), nullptr);
         }},
        {"truncated in the templates",
         [&] {
             auto stream = streamOf(ThreeLevels());
             stream.GetBytes().resize(stream.GetBytes().size() - 5);
             return stream.ToGzip();
         },
         isEof},
        {"level count far beyond the records",
         [&] {
             ProjectFile file = ThreeLevels();
             // The count is overridden while the three level records stay as they are, so the file
             // promises about two thousand million levels and holds three. This must end as a data
             // error and not as a huge allocation.
             file.levelCount = 0x7fffffff;
             return streamOf(file).ToGzip();
         },
         isData},
        {"template count far beyond the records",
         [&] {
             ProjectFile file = ThreeLevels();
             // Here the reader is expected to run off the end of the file, unlike the level count
             // above, which is refused as bad data.
             file.templateCount = 1000000;
             return streamOf(file).ToGzip();
         },
         isEof},
        {"hostile string length",
         [&] {
             auto good = streamOf(ProjectFile{});
             AssetWriter::StreamWriter hostile;
             // Keeps the first 16 bytes of an empty but valid project, then writes a 1 and a
             // string length of 0xfffffff0, which is 4294967280 bytes, with nothing behind it.
             hostile.WriteBytes(good.GetBytes().data(), 16);
             hostile.WriteUInt32(1).WriteUInt32(0xfffffff0u);
             return hostile.ToGzip();
         },
         [](std::exception const& e) { EXPECT_NE(std::string(e.what()).find("reading bytes"), std::string::npos); }},
        {"not gzip at all", [] { return std::vector<unsigned char>(64, 'x'); },
         [](std::exception const& e) {
             EXPECT_STREQ(e.what(), "it is not a project file");
             EXPECT_NE(dynamic_cast<ZUtil::WrongKindOfFileException const*>(&e), nullptr);
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the file of the previous case, without which "missing file" would depend on
        // its place in the list. Removing a file that does not exist is no error.
        std::filesystem::remove(m_Bundle.File("Media/project.pgame"));
        std::vector<unsigned char> const bytes = c.bytes();
        if (!bytes.empty()) {
            AssetWriter::WriteFile(m_Bundle.File("Media/project.pgame"), bytes);
        }
        try {
            OpenProject();
            // Reached only if OpenProject returns. It records a failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "the project opened";
        } catch (std::exception const& e) {
            c.check(e);
        }
        // A failed opening must leave the fixture without a project, even though reading had
        // begun.
        EXPECT_EQ(m_Project, nullptr);
    }
}

TEST_F(ProjectTest, NegativeAndZeroCountsMeanNoRecordsAndTheRestIsStillRead)
{
    ProjectFile file = ThreeLevels();
    // The records are removed along with the count, because a reader that takes a negative count
    // as none would otherwise read the leftover records as the next table.
    file.levels.clear();
    file.levelCount = -1;
    file.music.clear();
    // The lowest 32-bit value, which has no positive counterpart, so negating it would not help a
    // careless reader.
    file.musicCount = static_cast<std::int32_t>(0x80000000u);
    WriteProject(file);
    App::Project& project = OpenProject();

    EXPECT_TRUE(project.GetLevelTable().empty());
    EXPECT_TRUE(project.GetMusicTable().empty());
    // Samples and templates are still found, which shows that the reader stayed in step past the
    // two empty tables.
    EXPECT_EQ(project.GetSampleTable().size(), 2u);
    EXPECT_NE(project.GetObjectTemplate(900), nullptr);
}

// --- Music ---

class ProjectMusicTest : public ProjectTest {
protected:
    // The tracks cover the ways a play can go: 1 and 2 are plain, 3 is downloadable with a
    // fallback, 4 is downloadable without one, 5 is made to fail by its test, 6 has a name leading
    // out of the folder, and 7 and 8 fall back to each other. No sound files are written; the
    // tests look at the paths handed to m_Music.
    ProjectMusicTest()
    {
        ProjectFile file;
        file.music = {{1, "one.ogg", {}},
                      {2, "two.ogg", {}},
                      {3, "dlc.ogg", {{"dlc", "1"}, {"fallback", "2"}}},
                      {4, "dlc-alone.ogg", {{"dlc", "1"}}},
                      {5, "broken.ogg", {{"fallback", "1"}}},
                      {6, "../../outside.ogg", {{"fallback", "2"}}},
                      {7, "a.ogg", {{"fallback", "8"}}},
                      {8, "b.ogg", {{"fallback", "7"}}}};
        WriteProject(file);
        OpenProject();
    }

    std::string MusicPath(std::string const& name) const { return BundlePath() + "/Media/Music/" + name; }
};

TEST_F(ProjectMusicTest, PlaysTheTrackWithItsLoopCountAndKeepsItsId)
{
    m_Project->PlayMusic(1, -1);
    m_Project->PlayMusic(2, 0);

    ASSERT_EQ(m_Music.plays.size(), 2u);
    EXPECT_EQ(m_Music.plays[0].path, MusicPath("one.ogg"));
    EXPECT_EQ(m_Music.plays[0].loops, -1);
    EXPECT_EQ(m_Music.plays[1].loops, 0);
    EXPECT_EQ(m_Project->GetCurrentMusic(), 2u);
}

TEST_F(ProjectMusicTest, TheCurrentTrackIsNotRestartedButUnmuted)
{
    m_Project->PlayMusic(1, -1);
    m_Project->SetMusicMuted(true);
    m_Project->PlayMusic(1, -1);

    EXPECT_EQ(m_Music.plays.size(), 1u);
    // Muting sets volume 0, and asking for the track that is already current sets it back to 1
    // instead of playing it again.
    EXPECT_EQ(m_Music.volumes, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(m_Project->GetCurrentMusic(), 1u);
}

TEST_F(ProjectMusicTest, DisabledMusicChangesNothing)
{
    m_Project->PlayMusic(1, -1);
    m_Project->GetPersistentData().SetBool("music-enabled", false, App::OnConflict::KeepLocal, true);
    m_Project->PlayMusic(2, -1);
    // Track 1 is current, so with music enabled this would set the volume; while disabled not even
    // that happens.
    m_Project->PlayMusic(1, -1);

    EXPECT_EQ(m_Music.plays.size(), 1u);
    EXPECT_TRUE(m_Music.volumes.empty());
    EXPECT_EQ(m_Project->GetCurrentMusic(), 1u);
}

TEST_F(ProjectMusicTest, DownloadableTrackPlaysFromDocumentsOnlyOnceDownloaded)
{
    m_Project->PlayMusic(3, -1);
    ASSERT_EQ(m_Music.plays.size(), 1u);
    EXPECT_EQ(m_Music.plays[0].path, MusicPath("two.ogg"));
    // The current track is the one that plays, so it is the fallback's id, 2, and not the 3 that
    // was asked for.
    EXPECT_EQ(m_Project->GetCurrentMusic(), 2u);

    m_Project->GetPersistentData().SetBool("dlc-asset/3/downloaded", true, App::OnConflict::KeepLocal, true);
    // Once the flag for id 3 is set, the file is taken from the documents folder under the id
    // itself, not under "dlc.ogg" from the table.
    m_Project->PlayMusic(3, 0);
    ASSERT_EQ(m_Music.plays.size(), 2u);
    EXPECT_EQ(m_Music.plays[1].path, DocumentsPath() + "/3");
    EXPECT_EQ(m_Music.plays[1].loops, 0);
    EXPECT_EQ(m_Project->GetCurrentMusic(), 3u);
}

TEST_F(ProjectMusicTest, ANotDownloadedTrackWithoutFallbackLeavesTheMusicAlone)
{
    m_Project->PlayMusic(1, -1);
    m_Project->PlayMusic(4, -1);
    // Neither 99 nor 0 is in the music table; both are left out like the missing download, and
    // track 1 stays current.
    m_Project->PlayMusic(99, -1);
    m_Project->PlayMusic(0, -1);

    EXPECT_EQ(m_Music.plays.size(), 1u);
    EXPECT_EQ(m_Project->GetCurrentMusic(), 1u);
}

TEST_F(ProjectMusicTest, ATrackThatFailsToStartGivesWayToItsFallback)
{
    // Refusal is by full path. The attempt is still recorded, so plays[0] is the failed start of
    // track 5 and plays[1] its fallback, with the loop count handed on.
    m_Music.refuse = {MusicPath("broken.ogg")};
    m_Project->PlayMusic(5, -1);

    ASSERT_EQ(m_Music.plays.size(), 2u);
    EXPECT_EQ(m_Music.plays[1].path, MusicPath("one.ogg"));
    EXPECT_EQ(m_Music.plays[1].loops, -1);
    EXPECT_EQ(m_Project->GetCurrentMusic(), 1u);
}

TEST_F(ProjectMusicTest, AFileNameOutsideTheMusicFolderIsNotPlayed)
{
    m_Project->PlayMusic(6, -1);

    // One play and not two: the name is turned down before m_Music is asked, and then the fallback
    // takes over as usual.
    ASSERT_EQ(m_Music.plays.size(), 1u);
    EXPECT_EQ(m_Music.plays[0].path, MusicPath("two.ogg"));
}

// Both tracks are refused and each names the other, so following fallbacks without a limit would
// not end. At least both must be tried, at most nine starts are accepted, and no track is current
// afterwards.
TEST_F(ProjectMusicTest, AFallbackCycleEnds)
{
    m_Music.refuse = {MusicPath("a.ogg"), MusicPath("b.ogg")};
    m_Project->PlayMusic(7, -1);

    EXPECT_LE(m_Music.plays.size(), 9u);
    EXPECT_GE(m_Music.plays.size(), 2u);
    EXPECT_EQ(m_Project->GetCurrentMusic(), 0u);
}

TEST_F(ProjectMusicTest, StopForgetsTheCurrentTrack)
{
    m_Project->PlayMusic(1, -1);
    m_Project->StopMusic();
    // Without the stop, this would be the current track and would not be started again.
    m_Project->PlayMusic(1, -1);

    EXPECT_EQ(m_Music.stops, 1);
    EXPECT_EQ(m_Music.plays.size(), 2u);
}

// --- Movies and prompts ---

TEST_F(ProjectTest, EachPromptAnswerRunsOnceAndConsumesBothActions)
{
    WriteProject(ThreeLevels());
    App::Project& project = OpenProject();
    std::vector<std::string> ran;
    // The "no" action comes before the "yes" action in the argument list.
    project.ShowYesNoPrompt("t", "m", [&] { ran.push_back("no"); }, [&] { ran.push_back("yes"); });
    project.RunPromptYesAction();
    // The first answer has used up the whole prompt, so neither the other answer nor a repeat runs
    // anything until a new prompt is shown.
    project.RunPromptNoAction();
    project.RunPromptYesAction();
    project.ShowYesNoPrompt("t", "m", [&] { ran.push_back("no"); }, [&] { ran.push_back("yes"); });
    project.RunPromptNoAction();
    project.RunPromptYesAction();

    EXPECT_EQ(ran, (std::vector<std::string>{"yes", "no"}));
}

// The first action queues the next movie while it is running. It therefore has to be taken out of
// the project before it is called: if it were cleared afterwards, the newly queued action would be
// lost and second would stay 0. The third call finds nothing to run.
TEST_F(ProjectTest, AMovieActionRunsOnceAndMayQueueTheNext)
{
    WriteProject(ThreeLevels());
    App::Project& project = OpenProject();
    int first = 0;
    int second = 0;
    project.PlayMovie("intro.m4v", [&] {
        ++first;
        project.PlayMovie("outro.m4v", [&] { ++second; });
    });
    project.RunMovieCompleteAction();
    project.RunMovieCompleteAction();
    project.RunMovieCompleteAction();

    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

// --- Texture groups ---

class TextureGroupTest : public ProjectTest {
protected:
    TextureGroupTest()
    {
        WriteProject(ThreeLevels());
        OpenProject();
    }

    static AssetWriter::TextureRecord Texture(std::uint32_t size)
    {
        AssetWriter::TextureRecord texture;
        texture.width = size;
        texture.height = size;
        texture.levels = {AssetWriter::SolidLevel(0x1908, 0x1401, size, size, {255, 0, 0, 255})};
        return texture;
    }

    // Drops the last cut bytes of the finished file, so the damage lies at its end, after the
    // first texture has begun.
    void WriteGroup(std::string const& name, std::vector<AssetWriter::TextureRecord> const& textures,
                    std::size_t cut = 0)
    {
        AssetWriter::StreamWriter stream;
        AssetWriter::WriteTextureGroup(stream, textures);
        stream.GetBytes().resize(stream.GetBytes().size() - cut);
        WriteBundleFile("Media/Texture Groups/" + name, stream);
    }
};

TEST_F(TextureGroupTest, ReadsTheGroupOnceForItsKey)
{
    WriteGroup("forest.ptexgroup", {Texture(4), Texture(8)});
    App::Project::TextureGroup const group = m_Project->GetTextureGroup("forest", "forest.ptexgroup");
    ASSERT_EQ(group.size(), 2u);
    EXPECT_NE(group[0]->GetName(), 0u);
    EXPECT_NE(group[0]->GetName(), group[1]->GetName());

    // With the file gone and another name given, an equal result can come only from what is kept
    // under the key "forest".
    std::filesystem::remove(m_Bundle.File("Media/Texture Groups/forest.ptexgroup"));
    EXPECT_EQ(m_Project->GetTextureGroup("forest", "another name"), group);
}

TEST_F(TextureGroupTest, TheEmptyKeyBeforeAnyGroupReadsNothing)
{
    // No such file is written, so an attempt to read it would fail; the empty key has to give an
    // empty group before it comes to that.
    EXPECT_TRUE(m_Project->GetTextureGroup("", "missing.ptexgroup").empty());
}

TEST_F(TextureGroupTest, AGroupThatFailsToReadIsNotKeptUnderItsKey)
{
    WriteGroup("cave.ptexgroup", {Texture(4), Texture(4)}, 10);
    // If the half-read group stayed under "cave", the second call would return it and never read
    // the repaired file.
    EXPECT_THROW(m_Project->GetTextureGroup("cave", "cave.ptexgroup"), ZUtil::DataException);

    WriteGroup("cave.ptexgroup", {Texture(4), Texture(4)});
    EXPECT_EQ(m_Project->GetTextureGroup("cave", "cave.ptexgroup").size(), 2u);
}

TEST_F(TextureGroupTest, AGroupFileNameOutsideItsFolderIsRefused)
{
    // The path resolves to Media/escape.ptexgroup, so a complete group does exist there and the
    // refusal is due to the name alone.
    WriteGroup("../escape.ptexgroup", {Texture(4)});
    EXPECT_THROW(m_Project->GetTextureGroup("escape", "../escape.ptexgroup"), ZUtil::InvalidDataException);
    EXPECT_TRUE(m_Project->GetTextureGroup("", "").empty());
}
