/*
 * Checks how a level gets its input helper through the project. OpenLevel writes a project file
 * with one helper template and a level with one empty layer, opens the project and returns the
 * level. The tests then call InputHelper::FindOrSpawn, which makes the helper on the first call
 * and finds it again later. Bindings changed on the helper end up in the project's persistent
 * data.
 */
#include "game/ui/InputHelper.h"

#include "game/input/InputBinding.h"
#include "game/behaviours/GameBehaviours.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/ObjectData.h"

#include "assetwriter/LevelWriter.h"
#include "assetwriter/ProjectWriter.h"
#include "support/ProjectFixture.h"

#include <gtest/gtest.h>

// A project whose "inputHelper" names template 700: a camera carrying the
// input helper; a level read from a file through the project.
class InputHelperProjectTest : public TestSupport::ProjectTest {
protected:
    std::shared_ptr<App::LevelTask> OpenLevel(std::string const& helperTemplate)
    {
        AssetWriter::ProjectFile file;
        // The template's id as text. The file always holds template 700, so "0" leaves the project
        // without a usable helper.
        file.properties = {{"inputHelper", helperTemplate}};
        AssetWriter::ObjectRecord helper;
        helper.type = App::ObjectType::Camera;
        helper.classId = 700;
        helper.behaviours = {AssetWriter::BehaviourRecord{1, "InputHelper", {}}};
        file.templates = {helper};
        WriteProject(file);
        // The template names its behaviour by the text "InputHelper", so the registry has to know
        // that name before a level spawns from it.
        App::RegisterGameBehaviours(OpenProject().GetBehaviourRegistry());

        AssetWriter::LevelRecord level;
        level.id = 3;
        AssetWriter::LevelLayerRecord layer;
        layer.id = 1;
        level.layers = {layer};
        AssetWriter::StreamWriter stream;
        AssetWriter::WriteLevel(stream, level);
        WriteBundleFile("Media/Levels/menu.plevel", stream);
        // The level gets plain pointers to the fixture's mutex and project, so both have to
        // outlive it.
        return std::make_shared<App::LevelTask>(&m_Mutex, m_Project.get(), BundlePath() + "/Media/Levels/menu.plevel");
    }
};

TEST_F(InputHelperProjectTest, TheHelperIsSpawnedOnceFromTheProjectsTemplate)
{
    auto level = OpenLevel("700");
    std::shared_ptr<App::InputHelper> const helper = App::InputHelper::FindOrSpawn(*level);
    ASSERT_NE(helper, nullptr);
    // Starts the spawned camera between the two calls, so the second one has to find a helper that
    // is already running instead of making another.
    level->StartPendingObjects();

    EXPECT_EQ(App::InputHelper::FindOrSpawn(*level), helper);
}

TEST_F(InputHelperProjectTest, ChangedBindingsAreKeptInTheProjectsDictionary)
{
    auto level = OpenLevel("700");
    std::shared_ptr<App::InputHelper> const helper = App::InputHelper::FindOrSpawn(*level);
    ASSERT_NE(helper, nullptr);
    helper->GetLeft().SetBinding(0, std::make_unique<App::InputVectorNull>());

    // The default comes back only if the key is missing. The check is that a type was stored for
    // slot 0, not which one.
    EXPECT_NE(m_Project->GetPersistentData().GetInt("input/left/0/type", -99), -99);
}

TEST_F(InputHelperProjectTest, WithoutATemplateThereIsNoHelper)
{
    auto level = OpenLevel("0");
    EXPECT_EQ(App::InputHelper::FindOrSpawn(*level), nullptr);
}
