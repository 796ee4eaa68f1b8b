#include "fuzz/FuzzTargets.h"

namespace Fuzz {

// The level target covers the backdrop and geometry blocks inside a level.
// Every reader of outside data has its target here and may have a folder under
// fuzz/corpus; the corpus test and tools/fuzz.sh pick it up by name.
std::vector<Target> const& Targets()
{
    static std::vector<Target> const targets = {
        {"project", &RunProject, &ProjectSeeds},
        {"level", &RunLevel, &LevelSeeds},
        {"level_in_project", &RunLevelInProject, &LevelInProjectSeeds},
        {"object_record", &RunObjectRecord, &ObjectRecordSeeds},
        {"spawn_record", &RunSpawnRecord, &SpawnRecordSeeds},
        {"level_layer", &RunLevelLayer, &LevelLayerSeeds},
        {"animation_set", &RunAnimationSet, &AnimationSetSeeds},
        {"texture", &RunTexture, &TextureSeeds},
        {"font", &RunFont, &FontSeeds},
        {"sound", &RunSound, &SoundSeeds},
        {"texture_group", &RunTextureGroup, &TextureGroupSeeds},
        {"persistent_data", &RunPersistentData, &PersistentDataSeeds},
        {"achievements", &RunAchievements, &AchievementsSeeds},
        {"input_script", &RunInputScript, &InputScriptSeeds},
        {"sample_sources", &RunSampleSources, &SampleSourcesSeeds},
        {"cloud_file", &RunCloudFile, &CloudFileSeeds},
        {"movie", &RunMovie, &MovieSeeds},
    };
    return targets;
}

Target const* FindTarget(std::string const& name)
{
    for (Target const& target : Targets()) {
        if (name == target.name) {
            return &target;
        }
    }
    return nullptr;
}

} // namespace Fuzz
