#include "game/level/Project.h"

#include "game/fx/FadeTask.h"
#include "game/level/AnimationSetCache.h"
#include "game/level/LevelTask.h"
#include "game/level/ProjectFormat.h"
#include "game/objects/ObjectData.h"
#include "persistence/Achievements.h"
#include "game/level/LevelProgress.h"
#include "services/ShellServices.h"

#include "audio/IMusicManager.h"
#include "audio/ISoundManager.h"
#include "audio/SoundFile.h"
#include "engine/core/Engine.h"
#include "engine/core/TaskManager.h"
#include "engine/renderer/OpenGLESTexture2D.h"
#include "util/BinaryReader.h"
#include "util/Exceptions.h"
#include "util/Log.h"
#include "util/RegularFile.h"
#include "util/SafePath.h"

#include <boost/format.hpp>

#include <utility>

namespace App {

namespace {

constexpr float StartFadeSeconds = 0.35f;
Project::Colour const Black(0.0f, 0.0f, 0.0f, 1.0f);

// What the player is told of a level that cannot be loaded: a file that is
// not a regular file, is refused as a whole (missing, unreadable, of another
// kind) or ends early is no damage to the data it holds; anything else is.
std::string LevelFailure(std::exception const& error)
{
    char const* headline = "Failed to load level due to corrupt data. ";
    if (dynamic_cast<ZUtil::NotARegularFileException const*>(&error) != nullptr) {
        headline = "Failed to load level: ";
    } else if (dynamic_cast<ZUtil::UnusableFileException const*>(&error) != nullptr ||
               dynamic_cast<ZUtil::UnexpectedEndOfFileException const*>(&error) != nullptr) {
        headline = "Failed to load level. ";
    }
    return headline + ZUtil::ReasonOf(error) + ".";
}

Project::Colour WithAlpha(Project::Colour const& colour, float alpha)
{
    return Project::Colour(colour.r, colour.g, colour.b, alpha);
}

ZEngine::Engine* RequireEngine()
{
    ZEngine::Engine* engine = ZEngine::Engine::GetInstance();
    if (!engine) {
        throw ZUtil::InvalidOperationException("The project needs the engine.");
    }
    return engine;
}

// A count of zero or below means no records.
int ReadCount(ZUtil::BinaryReader& reader) { return reader.ReadInt32(); }

} // namespace

Project::Project(std::recursive_mutex* gameMutex, std::string const& relativePath)
    : m_GameMutex(gameMutex),
      m_Engine(RequireEngine()),
      m_PersistentData(m_Engine->GetDocumentsPath())
{
    Read(m_Engine->GetResourcePath() + "/" + relativePath);
}

Project::~Project() = default;

void Project::Read(std::string const& path)
{
    std::unique_ptr<ZUtil::BinaryReader> reader = ZUtil::BinaryReader::OpenGzipFile(path, "a project file");
    reader->ReadTypeIdentifier(ProjectFormat::TypeIdentifier, ProjectFormat::WrongTypeMessage);
    m_Properties.Read(*reader);
    m_Achievements = std::make_unique<Achievements>(this, m_Engine->GetDocumentsPath());

    for (int i = 0, count = ReadCount(*reader); i < count; ++i) {
        std::uint64_t const id = reader->ReadUInt64();
        reader->ReadString(m_LevelTable[id]);
        m_LevelProperties[id].Read(*reader);
    }
    reader->ReadStringMap(m_SampleTable);
    for (int i = 0, count = ReadCount(*reader); i < count; ++i) {
        MusicEntry& entry = m_MusicTable[reader->ReadUInt64()];
        reader->ReadString(entry.fileName);
        entry.properties.Read(*reader);
    }
    for (int i = 0, count = ReadCount(*reader); i < count; ++i) {
        auto record = std::make_shared<ObjectData const>(*reader);
        m_Templates[record->GetClassId()] = record;
    }
}

Properties const& Project::GetLevelProperties(std::uint64_t levelId) const
{
    // An unknown id must not become a level of its own (it would turn up
    // under the empty name in GetLevelIdsByName), so it shares one empty list.
    static Properties const empty;
    auto found = m_LevelProperties.find(levelId);
    return found == m_LevelProperties.end() ? empty : found->second;
}

bool Project::HasLevel(std::uint64_t levelId) const { return m_LevelTable.count(levelId) != 0; }

std::shared_ptr<ObjectData const> Project::GetObjectTemplate(std::uint64_t templateId) const
{
    auto found = m_Templates.find(templateId);
    return found == m_Templates.end() ? nullptr : found->second;
}

std::shared_ptr<IBehaviour> Project::CreateBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                     LevelTask* level) const
{
    return m_Behaviours.Create(id, data, level);
}

void Project::RegisterBehaviourFactory(std::string const& className,
                                       std::shared_ptr<IBehaviourFactory> const& factory)
{
    m_Behaviours.Register(className, factory);
}

std::string Project::LevelPath(std::uint64_t levelId) const
{
    auto found = m_LevelTable.find(levelId);
    if (found == m_LevelTable.end() || m_LevelProperties.count(levelId) == 0) {
        return {};
    }
    std::optional<std::string> path =
        ZUtil::JoinUnder(m_Engine->GetResourcePath() + ProjectFormat::LevelsFolder, found->second);
    if (!path) {
        ZUtil::Log((boost::format("Level %1% has a file name outside the levels folder: \"%2%\"") % levelId %
                    found->second)
                       .str());
        return {};
    }
    return *path;
}

void Project::Start()
{
    m_FadeTask = std::make_shared<FadeTask>(this);
    m_Engine->GetTaskManager()->AddTask(m_FadeTask);

    std::string const samples = m_Engine->GetResourcePath() + ProjectFormat::SamplesFolder;
    for (auto const& [name, fileName] : m_SampleTable) {
        std::optional<std::string> path = ZUtil::JoinUnder(samples, fileName);
        if (!path) {
            ZUtil::Log("Sample \"" + name + "\" has a file name outside the samples folder: \"" + fileName + "\"");
            continue;
        }
        try {
            m_Engine->GetSoundManager()->LoadSample(name, *path);
        } catch (ZAudio::UnreadableSoundException const& e) {
            // One bad sample costs that sound only, not the game.
            ZUtil::Log("Failed to load sample \"" + name + "\" from " + *path + ": " + e.GetReason());
        } catch (std::exception const& e) {
            ZUtil::Log("Failed to load sample \"" + name + "\" from " + *path + ": " + ZUtil::ReasonOf(e, *path));
        }
    }

    std::string const startPath = LevelPath(m_Properties.GetUInt64("startLevel", 0));
    if (!startPath.empty()) {
        LoadLevelTask(startPath, StartFadeSeconds, Black);
    }

    PushPersistentDataToICloud(*this);
    ReportWorldAchievements(*this);
}

void Project::LoadLevel(std::uint64_t levelId, bool immediate, float fadeOut, float fadeIn, Colour const& colour)
{
    std::string const path = LevelPath(levelId);
    if (!path.empty()) {
        ChangeLevel(path, immediate, fadeOut, fadeIn, colour);
    }
}

void Project::ChangeLevel(std::string const& path, bool immediate, float fadeOut, float fadeIn, Colour const& colour)
{
    // Levels change through the fade task, which Start makes; a level run
    // without a started project (tools, fuzzing) stays where it is.
    if (!m_FadeTask) {
        ZUtil::Log("The project has not started; the change to level \"" + path + "\" is left out.");
        return;
    }
    if (!immediate) {
        m_FadeTask->Start(WithAlpha(colour, 0.0f), WithAlpha(colour, 1.0f), 0, 1,
                          [this, path, fadeOut, fadeIn, colour] { ChangeLevel(path, true, fadeOut, fadeIn, colour); },
                          fadeOut);
        return;
    }
    m_PreviousLevelPath = std::exchange(m_CurrentLevelPath, {});
    if (m_CurrentLevel) {
        m_Engine->GetTaskManager()->RemoveTask(m_CurrentLevel);
        m_CurrentLevel.reset();
    }
    m_FadeTask->Start(WithAlpha(colour, 1.0f), WithAlpha(colour, 1.0f), 0, 0,
                      [this, path, fadeIn, colour] { LoadLevelTask(path, fadeIn, colour); }, 0.0f);
}

std::shared_ptr<LevelTask> Project::MakeLevel(std::string const& path)
{
    return std::make_shared<LevelTask>(m_GameMutex, this, path);
}

void Project::LoadLevelTask(std::string const& path, float fadeIn, Colour const& colour)
{
    std::string const previousPath = std::exchange(m_PreviousLevelPath, {});
    try {
        m_CurrentLevel = MakeLevel(path);
        m_Engine->GetTaskManager()->AddTask(m_CurrentLevel);
        m_CurrentLevelPath = path;
    } catch (ZUtil::NeededFileUnreadableException const& e) {
        // Animation sets and fonts are shared between levels and screens:
        // the start level would miss it as well, or the next screen would.
        m_CurrentLevel.reset();
        ZUtil::Log("Failed to load level " + path + ": a file it needs cannot be read.");
        EndOnUnreadableFile(e);
        return;
    } catch (std::exception const& e) {
        // Whatever went wrong, the half-made level goes and the player is
        // told which file and why, once (the message is printed as well as
        // shown); every kind of failure takes this path, so none leaves the
        // fade task's update.
        m_CurrentLevel.reset();
        std::string const message = LevelFailure(e);
        std::string const startPath = LevelPath(m_Properties.GetUInt64("startLevel", 0));
        // The fallback is the start level. When the start level itself
        // failed, it would fail again for ever; when the start level led
        // here, it would lead here again (an intro that goes on to its title
        // would loop, with a message each time). Either way the game cannot
        // go on: it ends after the message.
        bool const startFailed = startPath.empty() || startPath == path;
        if (startFailed || previousPath == startPath) {
            ZUtil::Log(startFailed ? "The start level cannot be loaded; the game ends."
                                   : "The level the start level leads to cannot be loaded; the game ends.");
            ShowFatalError(message);
            return;
        }
        ShowError(message);
        LoadLevel(m_Properties.GetUInt64("startLevel", 0), false, StartFadeSeconds, StartFadeSeconds, Black);
        return;
    }
    PlayMusic(m_CurrentLevel->GetProperties().GetUInt64("music", 0), -1);
    m_FadeTask->Start(WithAlpha(colour, 1.0f), WithAlpha(colour, 0.0f), 1, 0, nullptr, fadeIn);
}

void Project::EndOnUnreadableFile(ZUtil::NeededFileUnreadableException const& error)
{
    if (!std::exchange(m_EndedOnUnreadableFile, true)) {
        ShowFatalError("The game's data could not be loaded. " + ZUtil::ReasonOf(error) + ".");
    }
}

std::map<std::string, std::uint64_t> Project::GetLevelIdsByName() const
{
    std::map<std::string, std::uint64_t> ids;
    for (auto const& [id, properties] : m_LevelProperties) {
        ids[properties.GetString("name", "")] = id;
    }
    return ids;
}

void Project::PlayMusic(std::uint64_t musicId, int loops) { PlayMusic(musicId, loops, 0); }

void Project::PlayMusic(std::uint64_t musicId, int loops, int depth)
{
    if (musicId == 0 || !m_PersistentData.GetBool("music-enabled", true)) {
        return;
    }
    ZAudio::IMusicManager* music = Music();
    if (musicId == m_CurrentMusic) {
        music->SetVolume(1.0f);
        return;
    }
    auto found = m_MusicTable.find(musicId);
    if (found == m_MusicTable.end()) {
        return;
    }
    MusicEntry const& entry = found->second;
    std::uint64_t const fallback = entry.properties.GetUInt64("fallback", 0);
    std::optional<std::string> path;
    if (entry.properties.GetInt("dlc", 0) == 0) {
        path = ZUtil::JoinUnder(m_Engine->GetResourcePath() + ProjectFormat::MusicFolder, entry.fileName);
        if (!path) {
            ZUtil::Log((boost::format("Music %1% has a file name outside the music folder: \"%2%\"") % musicId %
                        entry.fileName)
                           .str());
        }
    } else if (m_PersistentData.GetBool((boost::format("dlc-asset/%1%/downloaded") % musicId).str(), false)) {
        path = m_Engine->GetDocumentsPath() + "/" + std::to_string(musicId);
    }
    if (path && music->Play(*path, loops)) {
        m_CurrentMusic = musicId;
        return;
    }
    if (fallback == 0) {
        return;
    }
    // A chain of fallbacks visits each track at most once unless it loops.
    if (depth >= static_cast<int>(m_MusicTable.size())) {
        ZUtil::Log((boost::format("Music %1%: the fallbacks form a cycle; no track plays") % musicId).str());
        return;
    }
    PlayMusic(fallback, loops, depth + 1);
}

ZAudio::IMusicManager* Project::Music() const { return m_Music ? m_Music : m_Engine->GetMusicManager(); }

void Project::SetMusicMuted(bool muted) { Music()->SetVolume(muted ? 0.0f : 1.0f); }

void Project::StopMusic()
{
    m_CurrentMusic = 0;
    Music()->Stop();
}

void Project::PlayMovie(std::string const& fileName, Action const& onComplete)
{
    m_MovieCompleteAction = onComplete;
    App::PlayMovie(m_Engine->GetResourcePath() + ProjectFormat::VideoFolder + fileName);
}

void Project::RunMovieCompleteAction()
{
    Action action = std::move(m_MovieCompleteAction);
    m_MovieCompleteAction = nullptr;
    if (action) {
        action();
    }
}

void Project::ShowYesNoPrompt(std::string const& title, std::string const& message, Action const& onNo,
                              Action const& onYes)
{
    m_PromptNoAction = onNo;
    m_PromptYesAction = onYes;
    PromptYesNo(title, message);
}

void Project::RunPromptNoAction() { RunPromptAction(&Project::m_PromptNoAction); }

void Project::RunPromptYesAction() { RunPromptAction(&Project::m_PromptYesAction); }

// One answer consumes both actions, so a late second answer runs nothing.
void Project::RunPromptAction(Action Project::*chosen)
{
    Action action = this->*chosen;
    m_PromptNoAction = nullptr;
    m_PromptYesAction = nullptr;
    if (action) {
        action();
    }
}

Project::TextureGroup Project::GetTextureGroup(std::string const& key, std::string const& fileName)
{
    if (key == m_TextureGroupKey) {
        return m_TextureGroup;
    }
    m_TextureGroupKey = key;
    m_TextureGroup.clear();
    try {
        std::optional<std::string> path =
            ZUtil::JoinUnder(m_Engine->GetResourcePath() + ProjectFormat::TextureGroupsFolder, fileName);
        if (!path) {
            throw ZUtil::InvalidDataException("texture group file name leaves its folder: \"" + fileName + "\"");
        }
        std::unique_ptr<ZUtil::BinaryReader> reader = ZUtil::BinaryReader::OpenGzipFile(*path, "a texture group file");
        unsigned char identifier[ZUtil::AssetStream::TypeIdentifierSize];
        reader->ReadBytes(identifier, sizeof identifier);
        for (int i = 0, count = ReadCount(*reader); i < count; ++i) {
            m_TextureGroup.push_back(std::make_shared<ZRenderer::OpenGLESTexture2D>(*reader));
        }
    } catch (...) {
        // A group that failed to read must not be handed out later under its key.
        m_TextureGroupKey.clear();
        m_TextureGroup.clear();
        throw;
    }
    return m_TextureGroup;
}

void Project::ResetSaveData()
{
    m_PersistentData.Clear();
    m_PersistentData.Commit();
    m_Engine->GetSoundManager()->SetVolume(m_PersistentData.GetFloat("sound-volume", 1.0f));
    LoadLevel(m_Properties.GetUInt64("startLevel", 0), true, StartFadeSeconds, StartFadeSeconds, Black);
}

} // namespace App
