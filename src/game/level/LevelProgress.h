#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace App {

class LevelTask;
class PersistentData;
class Project;
class Properties;

// One level as the menus and the level-end flow see it: what the project file
// says of it (world, number, next level, coins, jump par) joined with what the
// player has achieved in it, read from the persistent dictionary under
// "tobo-stats/<id>/...". Built by value when needed; it caches nothing.
class LevelProgress {
public:
    // A jump count, par or best of 999 means none.
    static constexpr int NoJumps = 999;

    // Fills the level-data fields; Load fills the stored ones.
    LevelProgress(std::uint64_t levelId, Properties const& properties);

    void Load(PersistentData& data);
    // Writes the stored fields (the counts only once finished); no commit.
    void Save(PersistentData& data) const;

    static LevelProgress ForCurrentLevel(LevelTask& level);
    static LevelProgress ForLevel(Project& project, std::uint64_t levelId);

    // Records a finished run of the running game level: keeps the best
    // figures, unlocks the next game level and commits the dictionary. A level
    // that is not a game level writes nothing. commit is kept for callers that
    // pass it; the record is committed either way, so a completion is never
    // left to a later commit.
    static void RecordCompletion(LevelTask& level, int coins, int jumps, bool gotSalamander, bool commit);

    std::uint64_t GetLevelId() const { return m_LevelId; }
    std::uint64_t GetNextLevel() const { return m_NextLevel; }
    std::uint64_t GetNextLevelToShow() const { return m_NextLevelToShow; }
    std::uint64_t GetLevelSelect() const { return m_LevelSelect; }
    bool IsGameLevel() const { return m_World >= 1 && m_LevelNumber >= 1; }
    int GetWorld() const { return m_World; }
    int GetLevelNumber() const { return m_LevelNumber; }
    std::string GetName() const { return m_Name; }
    std::string const& GetStatisticsKey() const { return m_StatisticsKey; }
    int GetMaxCoins() const { return m_MaxCoins; }
    int GetJumpPar() const { return m_JumpPar; }
    int GetJumpBest() const { return m_JumpBest; }
    bool IsUnlocked() const;
    bool IsFinished() const { return m_Finished; }
    int GetVersionFinished() const { return m_VersionFinished; }
    int GetCoinCount() const { return m_CoinCount; }
    int GetJumpCount() const { return m_JumpCount; }
    bool GotSalamander() const { return m_GotSalamander; }
    bool HasAllCoins() const { return m_MaxCoins > 0 && m_CoinCount >= m_MaxCoins; }
    bool BeatJumpPar() const;
    bool BeatJumpBest() const;
    bool IsPerfect() const { return m_GotSalamander && HasAllCoins() && BeatJumpPar(); }

private:
    std::uint64_t m_LevelId;
    std::uint64_t m_NextLevel;
    std::uint64_t m_NextLevelToShow;
    std::uint64_t m_LevelSelect;
    int m_World;
    int m_LevelNumber;
    std::string m_Name;
    std::string m_StatisticsKey;
    int m_MaxCoins;
    int m_JumpPar;
    int m_JumpBest;
    bool m_Unlocked = false;
    bool m_Finished = false;
    int m_VersionFinished = 0;
    int m_CoinCount = 0;
    int m_JumpCount = NoJumps;
    bool m_GotSalamander = false;
};

// The project's game levels that name a level-select screen, filed under
// that screen's id (one world each), in level id order.
std::map<std::uint64_t, std::vector<LevelProgress>> GameLevelsByLevelSelect(Project& project);

// Tallies every world's stored progress and reports the world achievements
// and jump scores that are earned.
void ReportWorldAchievements(Project& project);

// Hands the dictionary's pending pairs to the shell for the cloud store.
void PushPersistentDataToICloud(Project& project);

// Makes the progress written so far durable, then shares it: commits the
// dictionary, pushes the pending pairs to the cloud and reports the world
// achievements.
void CommitProgress(Project& project);

} // namespace App
