/*
 * Keeps a level's saved results and derives unlocks and world achievements from them. A progress
 * object takes its fixed figures from the level's properties and its results from the persistent
 * data, under a key made from the level id. RecordCompletion merges a finished run into the stored
 * bests and unlocks the next level. Sending pending data and reporting achievements are left to
 * CommitProgress, which reads the stored results back, so a run has to be recorded before it.
 */
#include "game/level/LevelProgress.h"

#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "persistence/Achievements.h"
#include "persistence/PersistentData.h"
#include "services/ShellServices.h"
#include "util/Properties.h"

#include <boost/format.hpp>

#include <map>
#include <vector>

namespace App {

namespace {

// NoJumps doubles as the "not set" value, so it is excluded along with 0 and negatives.
bool IsSetJumpFigure(int value) { return value >= 1 && value < LevelProgress::NoJumps; }

// Levels whose finish in another level counts as their unlock.
struct LinkedUnlock {
    std::uint64_t level;
    char const* flag;
};
LinkedUnlock const LinkedUnlocks[] = {
    {15974012089803411243ull, "tobo-stats/4412182657474862604/finished"},
    {161899780601ull, "tobo-stats/4412182657474862604/finished"},
    {297352608196ull, "tobo-stats/4412182657474862604/finished"},
    {116499217023ull, "tobo-stats/5770908237787719/finished"},
};

} // namespace

// The id completes the key: level 42 stores under "tobo-stats/42". The fallback for
// nextLevelToShow reads m_NextLevel, so that member must be declared, and thereby initialized,
// first.
LevelProgress::LevelProgress(std::uint64_t levelId, Properties const& properties)
    : m_LevelId(levelId),
      m_NextLevel(properties.GetUInt64("nextLevel", 0)),
      m_NextLevelToShow(properties.GetUInt64("nextLevelToShow", m_NextLevel)),
      m_LevelSelect(properties.GetUInt64("levelSelect", 0)),
      m_World(properties.GetInt("toboWorld", 0)),
      m_LevelNumber(properties.GetInt("toboLevel", 0)),
      m_Name(properties.GetString("toboLevelName", properties.GetString("name", ""))),
      m_StatisticsKey((boost::format("tobo-stats/%1%") % levelId).str()),
      m_MaxCoins(properties.GetInt("toboMaxCoins", 0)),
      m_JumpPar(properties.GetInt("toboJumpPar", NoJumps)),
      m_JumpBest(properties.GetInt("toboJumpBest", NoJumps))
{
}

void LevelProgress::Load(PersistentData& data)
{
    m_Unlocked = data.GetBool(m_StatisticsKey + "/unlocked", false);
    m_Finished = data.GetBool(m_StatisticsKey + "/finished", false);
    m_VersionFinished = data.GetInt(m_StatisticsKey + "/version-finished", 0);
    m_CoinCount = data.GetInt(m_StatisticsKey + "/coin-count", 0);
    m_JumpCount = data.GetInt(m_StatisticsKey + "/jump-count", NoJumps);
    m_GotSalamander = data.GetBool(m_StatisticsKey + "/got-salamander", false);
    // A link can only add an unlock, never take one away. It changes this object alone; the
    // level's own flag is stored at the next Save.
    for (LinkedUnlock const& link : LinkedUnlocks) {
        if (link.level == m_LevelId && data.GetBool(link.flag, false)) {
            m_Unlocked = true;
        }
    }
}

void LevelProgress::Save(PersistentData& data) const
{
    data.SetBool(m_StatisticsKey + "/unlocked", m_Unlocked, OnConflict::BoolOr, true);
    data.SetBool(m_StatisticsKey + "/finished", m_Finished, OnConflict::BoolOr, true);
    // An unfinished level stores its two flags and no figures, so the defaults from Load, such as
    // NoJumps, are not written as results.
    if (!m_Finished) {
        return;
    }
    // The conflict rules favour progress: the larger coin count, the smaller jump count, and flags
    // that stay set once either side has them.
    data.SetInt(m_StatisticsKey + "/version-finished", m_VersionFinished, OnConflict::MaxInt, true);
    data.SetInt(m_StatisticsKey + "/coin-count", m_CoinCount, OnConflict::MaxInt, true);
    data.SetInt(m_StatisticsKey + "/jump-count", m_JumpCount, OnConflict::MinInt, true);
    data.SetBool(m_StatisticsKey + "/got-salamander", m_GotSalamander, OnConflict::BoolOr, true);
}

LevelProgress LevelProgress::ForCurrentLevel(LevelTask& level)
{
    LevelProgress progress(level.GetLevelId(), level.GetProperties());
    progress.Load(level.GetProject()->GetPersistentData());
    return progress;
}

LevelProgress LevelProgress::ForLevel(Project& project, std::uint64_t levelId)
{
    LevelProgress progress(levelId, project.GetLevelProperties(levelId));
    progress.Load(project.GetPersistentData());
    return progress;
}

// Merges the run into the stored bests figure by figure, so they may come from different runs:
// with 5 coins and 12 jumps stored, a run of 7 coins and 15 jumps leaves 7 and 12.
void LevelProgress::RecordCompletion(LevelTask& level, int coins, int jumps, bool gotSalamander, bool commit)
{
    (void)commit;
    LevelProgress progress = ForCurrentLevel(level);
    if (!progress.IsGameLevel()) {
        return;
    }
    Project& project = *level.GetProject();
    PersistentData& data = project.GetPersistentData();
    progress.m_Unlocked = true;
    progress.m_Finished = true;
    progress.m_VersionFinished = 1;
    if (coins > progress.m_CoinCount) {
        progress.m_CoinCount = coins;
    }
    // A stored 0 means no count yet; a run's 0 or less is no count either.
    if (jumps > 0 && (progress.m_JumpCount > jumps || progress.m_JumpCount <= 0)) {
        progress.m_JumpCount = jumps;
    }
    if (gotSalamander) {
        progress.m_GotSalamander = true;
    }
    progress.Save(data);

    // Loaded in full before the unlock, because Save writes the other fields too: a next level
    // that was already finished keeps its figures.
    LevelProgress next = ForLevel(project, progress.m_NextLevel);
    if (next.IsGameLevel()) {
        next.m_Unlocked = true;
        next.Save(data);
        data.SetInt("last-world", next.m_World, OnConflict::KeepLocal, true);
    }
    data.Commit();
}

// The first level of world 1 is open whatever is stored, so a new player has somewhere to start.
bool LevelProgress::IsUnlocked() const { return (m_World == 1 && m_LevelNumber == 1) || m_Unlocked; }

// Meeting the par counts: with a par of 10, 10 jumps pass and 11 do not. Without the first test, a
// level with neither par nor count would pass, as NoJumps <= NoJumps.
bool LevelProgress::BeatJumpPar() const { return IsSetJumpFigure(m_JumpPar) && m_JumpCount <= m_JumpPar; }

bool LevelProgress::BeatJumpBest() const { return IsSetJumpFigure(m_JumpBest) && m_JumpCount <= m_JumpBest; }

std::map<std::uint64_t, std::vector<LevelProgress>> GameLevelsByLevelSelect(Project& project)
{
    // Every level of the project takes part on its own: going through the
    // name map would merge levels that share a name (or have none).
    std::map<std::uint64_t, std::vector<LevelProgress>> worlds;
    for (auto const& [id, properties] : project.GetLevelPropertiesTable()) {
        LevelProgress progress = LevelProgress::ForLevel(project, id);
        if (progress.IsGameLevel() && progress.GetLevelSelect() != 0) {
            // The list is created with its first level, so no world in the result is empty.
            worlds[progress.GetLevelSelect()].push_back(progress);
        }
    }
    return worlds;
}

void ReportWorldAchievements(Project& project)
{
    std::map<std::uint64_t, std::vector<LevelProgress>> const worlds = GameLevelsByLevelSelect(project);

    Achievements::Names achievements;
    Achievements::Scores scores;
    for (auto const& [levelSelect, levels] : worlds) {
        // The world number comes from the level select's own properties, not from its levels; 0,
        // also the default, leaves the world out of the report.
        int const world = project.GetLevelProperties(levelSelect).GetInt("world", 0);
        if (world == 0) {
            continue;
        }
        std::size_t finished = 0, allCoins = 0, salamanders = 0, pars = 0, perfect = 0;
        int jumpSum = 0;
        for (LevelProgress const& level : levels) {
            // Each bool adds 0 or 1, so a total equal to the number of levels means that all of
            // them qualify. That number is at least 1, so no award is given for an empty world.
            finished += level.IsFinished();
            allCoins += level.HasAllCoins();
            salamanders += level.GotSalamander();
            pars += level.BeatJumpPar();
            // Counted per level, since one level has to meet all three conditions itself.
            perfect += level.BeatJumpPar() && level.HasAllCoins() && level.GotSalamander();
            jumpSum += level.GetJumpCount();
        }
        std::size_t const n = levels.size();
        // For world 2, "world%1%goal" becomes "world2goal".
        auto name = [world](char const* pattern) { return (boost::format(pattern) % world).str(); };
        if (finished == n) {
            achievements.push_back(name("world%1%goal"));
        }
        if (allCoins == n) {
            achievements.push_back(name("world%1%diamonds"));
        }
        if (salamanders == n) {
            achievements.push_back(name("world%1%axolotls"));
        }
        if (pars == n) {
            achievements.push_back(name("world%1%jumps"));
        }
        if (perfect == n) {
            achievements.push_back(name("world%1%complete"));
        }
        // The sum includes levels without a result, so it is reported only once the whole world is
        // finished. The score shares its name with the jumps achievement but goes into a separate
        // list.
        if (finished == n) {
            scores.emplace_back(name("world%1%jumps"), jumpSum);
        }
    }
    project.GetAchievements()->Report(achievements, scores);
}

void PushPersistentDataToICloud(Project& project)
{
    PersistentData::Pairs pending;
    project.GetPersistentData().TakePending(pending);
    if (!pending.empty()) {
        SendICloudData(pending);
    }
}

// The report reloads every level from the persistent data, so results held only in a LevelProgress
// object are missed until Save has run.
void CommitProgress(Project& project)
{
    project.GetPersistentData().Commit();
    PushPersistentDataToICloud(project);
    ReportWorldAchievements(project);
}

} // namespace App
