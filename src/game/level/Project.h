#pragma once

#include "game/level/BehaviourRegistry.h"
#include "persistence/PersistentData.h"
#include "util/Colour.h"
#include "util/Properties.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ZUtil {
class NeededFileUnreadableException;
}

namespace ZEngine {
class Engine;
}

namespace ZAudio {
class IMusicManager;
}

namespace ZRenderer {
class OpenGLESTexture2D;
}

namespace App {

class Achievements;
class BehaviourData;
class FadeTask;
class IBehaviour;
class IBehaviourFactory;
class LevelTask;
class ObjectData;

// The game's root object, one per process: it reads the project file when it
// is made and holds everything that outlives a level (properties, the level,
// sample and music tables, object templates, the behaviour registry, the
// persistent dictionary and achievements), and it runs level changes behind
// the screen fade, music, movies, prompts and texture groups.
class Project {
public:
    using Colour = ZUtil::Colour<float>;
    using Action = std::function<void()>;
    using TextureGroup = std::vector<std::shared_ptr<ZRenderer::OpenGLESTexture2D>>;

    struct MusicEntry {
        std::string fileName;
        Properties properties;
    };

    using LevelTable = std::map<std::uint64_t, std::string>;
    using LevelPropertiesTable = std::map<std::uint64_t, Properties>;
    using SampleTable = std::map<std::string, std::string>;
    using MusicTable = std::map<std::uint64_t, MusicEntry>;
    using TemplateTable = std::map<std::uint64_t, std::shared_ptr<ObjectData const>>;

    // Reads the project file at relativePath under the resource folder. Needs
    // the engine singleton. A file that is not a project, or is truncated or
    // damaged, throws a ZUtil::DataException (a file of another kind
    // altogether, ZUtil::WrongKindOfFileException "it is not a project
    // file"); nothing half-read is kept.
    Project(std::recursive_mutex* gameMutex, std::string const& relativePath);
    ~Project();
    Project(Project const&) = delete;
    Project& operator=(Project const&) = delete;

    // --- Stored data ---
    Properties const& GetProperties() const { return m_Properties; }
    PersistentData& GetPersistentData() { return m_PersistentData; }
    Achievements* GetAchievements() const { return m_Achievements.get(); }
    // The level's list from the project file; an empty list (shared, never
    // stored) for an id the project does not know.
    Properties const& GetLevelProperties(std::uint64_t levelId) const;
    // True when the level table has a file for the id.
    bool HasLevel(std::uint64_t levelId) const;
    LevelTable const& GetLevelTable() const { return m_LevelTable; }
    LevelPropertiesTable const& GetLevelPropertiesTable() const { return m_LevelProperties; }
    // Sample name to file name under "/Media/Samples/".
    SampleTable const& GetSampleTable() const { return m_SampleTable; }
    MusicTable const& GetMusicTable() const { return m_MusicTable; }
    // Empty when no template has the id.
    std::shared_ptr<ObjectData const> GetObjectTemplate(std::uint64_t templateId) const;
    std::shared_ptr<ObjectData const> FindObjectTemplate(std::uint64_t templateId) const
    {
        return GetObjectTemplate(templateId);
    }
    TemplateTable const& GetObjectTemplates() const { return m_Templates; }
    // Empty before Start.
    std::shared_ptr<FadeTask> GetFadeTask() const { return m_FadeTask; }
    // Empty before the first level and while a level change has removed the
    // old level and not yet read the new one.
    std::shared_ptr<LevelTask> GetCurrentLevel() const { return m_CurrentLevel; }
    std::recursive_mutex* GetGameMutex() const { return m_GameMutex; }
    ZEngine::Engine* GetEngine() const { return m_Engine; }
    // The id of the track now playing; 0 for none.
    std::uint64_t GetCurrentMusic() const { return m_CurrentMusic; }

    // --- Behaviour registry ---
    BehaviourRegistry& GetBehaviourRegistry() { return m_Behaviours; }
    BehaviourRegistry const& GetBehaviourRegistry() const { return m_Behaviours; }
    // Empty for a class name nobody registered.
    std::shared_ptr<IBehaviour> CreateBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                LevelTask* level) const;
    void RegisterBehaviourFactory(std::string const& className, std::shared_ptr<IBehaviourFactory> const& factory);

    // --- Services ---
    // Adds the fade task, loads the samples, starts "startLevel" behind a fade
    // in from black, pushes pending cloud data and reports world achievements.
    void Start();
    // Changes to the level behind a fade; an id without a file does nothing,
    // and so does a change before Start (logged).
    void LoadLevel(std::uint64_t levelId, bool immediate, float fadeOut, float fadeIn, Colour const& colour);
    void ChangeLevel(std::string const& path, bool immediate, float fadeOut, float fadeIn, Colour const& colour);
    // Reads the level at path, makes it current and uncovers the screen; a
    // level that fails to read shows an error naming its file and falls back
    // to the start level. A file it needs that cannot be read (an animation
    // set, a font) ends the game.
    void LoadLevelTask(std::string const& path, float fadeIn, Colour const& colour);
    // Ends the game on a file of its data it cannot go on without (an
    // animation set a screen needs, a font): the message, naming the file and
    // why, is shown once however often the file is asked for.
    void EndOnUnreadableFile(ZUtil::NeededFileUnreadableException const& error);
    // Level "name" to id; with several levels of one name the highest id wins.
    std::map<std::string, std::uint64_t> GetLevelIdsByName() const;

    // loops: repeats after the first play, -1 for no end, 0 plays once.
    void PlayMusic(std::uint64_t musicId, int loops);
    void SetMusicMuted(bool muted);
    void StopMusic();
    // Music goes to the engine's music manager unless another is set here
    // (tests record the requests); null goes back to the engine's.
    void SetMusicManager(ZAudio::IMusicManager* music) { m_Music = music; }

    void PlayMovie(std::string const& fileName, Action const& onComplete);
    void RunMovieCompleteAction();
    void ShowYesNoPrompt(std::string const& title, std::string const& message, Action const& onNo,
                         Action const& onYes);
    void RunPromptNoAction();
    void RunPromptYesAction();

    // The textures of the group file under "/Media/Texture Groups/"; one group
    // is held at a time, a call with the held key reads nothing.
    TextureGroup GetTextureGroup(std::string const& key, std::string const& fileName);

    // Forgets all saved progress and settings and goes back to the start level.
    void ResetSaveData();

private:
    void Read(std::string const& path);
    std::string LevelPath(std::uint64_t levelId) const;
    std::shared_ptr<LevelTask> MakeLevel(std::string const& path);
    void PlayMusic(std::uint64_t musicId, int loops, int depth);
    ZAudio::IMusicManager* Music() const;
    void RunPromptAction(Action Project::*chosen);

    std::shared_ptr<LevelTask> m_CurrentLevel;
    std::string m_CurrentLevelPath; // the file m_CurrentLevel was read from
    std::string m_PreviousLevelPath; // the level the change under way left
    std::recursive_mutex* m_GameMutex;
    ZEngine::Engine* m_Engine;
    PersistentData m_PersistentData;
    std::unique_ptr<Achievements> m_Achievements;
    Properties m_Properties;
    LevelTable m_LevelTable;
    LevelPropertiesTable m_LevelProperties;
    SampleTable m_SampleTable;
    MusicTable m_MusicTable;
    std::uint64_t m_CurrentMusic = 0;
    TemplateTable m_Templates;
    BehaviourRegistry m_Behaviours;
    std::shared_ptr<FadeTask> m_FadeTask;
    std::string m_TextureGroupKey;
    TextureGroup m_TextureGroup;
    Action m_MovieCompleteAction;
    Action m_PromptNoAction;
    Action m_PromptYesAction;
    ZAudio::IMusicManager* m_Music = nullptr;
    bool m_EndedOnUnreadableFile = false;
};

} // namespace App
