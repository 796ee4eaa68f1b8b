#include "SampleGameFixture.h"

#include "game/behaviours/GameBehaviours.h"
#include "game/level/BehaviourRegistry.h"
#include "game/level/ProjectFormat.h"

#include "support/GameEntryStubs.h"
#include "support/LevelFixture.h"

namespace SampleTests {

std::string BundleDir() { return std::string(RUX_BINARY_DIR) + "/bundle"; }

SampleGameFixture::SampleGameFixture(float width, float height)
{
    TestSupport::ResetGameEntries();
    ZEngine::Engine::SetInstance(&engine);
    engine.Init(false, "", BundleDir(), documents.Path().string(), width, height);
    project = std::make_unique<App::Project>(&mutex, App::ProjectFormat::ProjectFile);
    App::RegisterGameBehaviours(project->GetBehaviourRegistry());
    App::LevelTask::FixRandomSeed(1);
}

SampleGameFixture::~SampleGameFixture()
{
    App::LevelTask::ClearFixedRandomSeed();
    project.reset();
    engine.Shutdown();
    ZEngine::Engine::SetInstance(nullptr);
}

std::shared_ptr<App::LevelTask> SampleGameFixture::Load(std::uint64_t levelId)
{
    std::string const path = BundleDir() + App::ProjectFormat::LevelsFolder + project->GetLevelTable().at(levelId);
    return std::make_shared<App::LevelTask>(&mutex, project.get(), path);
}

bool SampleGameFixture::IsRegistered(std::string const& name)
{
    App::LevelTask level(&mutex, project.get(), project->GetBehaviourRegistry());
    auto const data = TestSupport::MakeBehaviourData(AssetWriter::BehaviourRecord{1, name, {}});
    return project->GetBehaviourRegistry().Create(1, data, &level) != nullptr;
}

} // namespace SampleTests
