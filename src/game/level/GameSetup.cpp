#include "game/level/GameSetup.h"

#include "game/behaviours/GameBehaviours.h"
#include "game/level/Project.h"
#include "game/level/ProjectFormat.h"
#include "persistence/Achievements.h"
#include "game/level/LevelProgress.h"
#include "persistence/GraphicsSettings.h"
#include "persistence/PersistentData.h"
#include "persistence/SaveFileError.h"
#include "services/PlatformBridges.h"
#include "services/ShellServices.h"

#include "audio/ISoundManager.h"
#include "engine/core/Engine.h"
#include "util/EscapedText.h"
#include "util/Exceptions.h"
#include "util/Log.h"

#include <atomic>
#include <deque>

namespace App {

namespace {

// Declared in this order so that a project still held at exit is deleted
// before the mutex goes.
std::recursive_mutex g_GameMutex;

struct ProjectHolder {
    Project* project = nullptr;
    ~ProjectHolder()
    {
        delete project;
        project = nullptr;
    }
} g_Holder;

ProgressOutcome g_Progress; // under the game mutex
std::atomic<ProgressOutcome const*> g_ProgressRecord{nullptr};
static_assert(std::atomic<ProgressOutcome const*>::is_always_lock_free, "read from a signal handler");

// Sets the outcome and publishes a copy of it to ReadProgressRecord. The
// copies are never freed, since a reader may hold one at any moment; a new
// one is made only when the outcome changes, a few times in a run. Under the
// game mutex.
void SetProgress(ProgressOutcome outcome)
{
    static auto* const published = new std::deque<ProgressOutcome>;
    g_Progress = std::move(outcome);
    ProgressOutcome const* const current = g_ProgressRecord.load();
    if (current == nullptr || current->kept != g_Progress.kept || current->whyNot != g_Progress.whyNot) {
        published->push_back(g_Progress);
        g_ProgressRecord.store(&published->back());
    }
}

// Runs fn on the held project under the game mutex; nothing without one.
template <typename Fn>
void WithProject(Fn fn)
{
    std::lock_guard lock(g_GameMutex);
    if (g_Holder.project) {
        fn(*g_Holder.project);
    }
}

// Why no progress is kept when a save file stopped the start, for the
// closing line.
std::string SaveFileNotOpened(SaveFileError const& error)
{
    if (error.GetPath().empty()) {
        return std::string("a save file could not be opened: ") + ZUtil::MessageOf(error);
    }
    std::string const file = ZUtil::ShortenedPath(error.GetPath());
    return error.IsNothingSaved() ? "nothing could be saved in " + file + ": " + error.GetFault()
                                  : file + " could not be opened: " + error.GetFault();
}

} // namespace

std::recursive_mutex& GetGameMutex() { return g_GameMutex; }

Project* GetProject() { return g_Holder.project; }

void Initialise()
{
    std::lock_guard lock(g_GameMutex);
    std::unique_ptr<Project> project;
    try {
        project = std::make_unique<Project>(&g_GameMutex, ProjectFormat::ProjectFile);
    } catch (SaveFileError const& e) {
        // A fault of the player's save files, not of the game's data: the
        // message names the file and says what the player can do.
        SetProgress({false, SaveFileNotOpened(e)});
        ShowFatalError(ZUtil::MessageOf(e));
        return;
    } catch (std::exception const& e) {
        // The game cannot run without its project; say why instead of letting
        // the exception tear through the engine's start-up. The message,
        // printed as well as shown, names the file and says why.
        ZEngine::Engine const* engine = ZEngine::Engine::GetInstance();
        std::string const file =
            (engine != nullptr ? engine->GetResourcePath() + "/" : std::string()) + ProjectFormat::ProjectFile;
        std::string const why = ZUtil::ReasonOf(e, file);
        // A file there that this user may not read is not brought back by
        // installing the game again: it is for its owner to open.
        std::string const remedy = ZUtil::IsPermissionFault(e) ? "Its owner or root can make it readable to this user"
                                                               : "Install the game again";
        SetProgress({false, "the game's data could not be loaded"});
        ShowFatalError("The game's data could not be loaded. Project file \"" + ZUtil::ShortenedPath(file) + "\": " +
                       why + ". " + remedy + ", or start it with --bundle DIR naming the folder that holds its Media/.");
        return;
    }
    SetProgress({true, ""});
    std::unique_ptr<Project> earlier(g_Holder.project);
    g_Holder.project = project.release();
    earlier.reset();

    Project& current = *g_Holder.project;
    AttachGraphicsSettingsStore(&current.GetPersistentData());
    ApplyStoredGraphicsSettings(current.GetPersistentData());
    try {
        ZEngine::Engine::GetInstance()->GetSoundManager()->SetVolume(
            current.GetPersistentData().GetFloat("sound-volume", 1.0f));
        RegisterGameBehaviours(current.GetBehaviourRegistry());
        current.Start();
    } catch (SaveFileError const& e) {
        // Start writes to the save files (what the cloud was sent, say): a
        // refusal there is told as the save file's, with what to do.
        ShowFatalError(ZUtil::MessageOf(e));
    } catch (std::exception const& e) {
        ZUtil::Log(std::string("Failed to start the game: ") + ZUtil::MessageOf(e));
        ShowFatalError("The game could not be started.");
    }
}

void Shutdown()
{
    std::lock_guard lock(g_GameMutex);
    AttachGraphicsSettingsStore(nullptr);
    std::unique_ptr<Project> project(g_Holder.project);
    g_Holder.project = nullptr;
    if (project) {
        // What the stores did not commit goes with their rollback.
        Achievements* achievements = project->GetAchievements();
        PersistentData const& data = project->GetPersistentData();
        if (!data.LastCommitSucceeded()) {
            SetProgress({false, data.GetSaveFailure()});
        } else if (achievements != nullptr && !achievements->LastCommitSucceeded()) {
            SetProgress({false, achievements->GetSaveFailure()});
        } else {
            SetProgress({true, ""});
        }
    }
}

ProgressOutcome GetProgressOutcome()
{
    std::lock_guard lock(g_GameMutex);
    return g_Progress;
}

ProgressOutcome const* ReadProgressRecord() { return g_ProgressRecord.load(); }

void HandleOpenUrl(std::string const& url)
{
    // The game ignores launch URLs.
    (void)url;
}

void OnMovieComplete()
{
    WithProject([](Project& project) { project.RunMovieCompleteAction(); });
}

void OnPromptNo()
{
    WithProject([](Project& project) { project.RunPromptNoAction(); });
}

void OnPromptYes()
{
    WithProject([](Project& project) { project.RunPromptYesAction(); });
}

void OnICloudDataReceived(std::vector<std::pair<std::string, std::string>> const& pairs)
{
    WithProject([&pairs](Project& project) {
        // Statistics of levels this game does not have are not kept: a cloud
        // folder cannot grow the database without bound.
        Project::LevelTable const& levels = project.GetLevelTable();
        project.GetPersistentData().Merge(pairs, [&levels](std::uint64_t id) { return levels.count(id) != 0; });
        PushPersistentDataToICloud(project);
        // Committed at once: values that arrive as the game quits would
        // otherwise go with the standing transaction's rollback.
        project.GetPersistentData().Commit();
    });
}

namespace {

class Game final : public ZEngine::IGame {
public:
    void Initialise() override { App::Initialise(); }
    void Shutdown() override { App::Shutdown(); }
    void HandleOpenUrl(std::string const& url) override { App::HandleOpenUrl(url); }
    void OnMovieComplete() override { App::OnMovieComplete(); }
    void OnPromptNo() override { App::OnPromptNo(); }
    void OnPromptYes() override { App::OnPromptYes(); }
    void OnICloudDataReceived(std::vector<std::pair<std::string, std::string>> const& pairs) override
    {
        App::OnICloudDataReceived(pairs);
    }
};

} // namespace

std::shared_ptr<ZEngine::IGame> MakeGame() { return std::make_shared<Game>(); }

void OnAchievementReported(std::string const& name)
{
    WithProject([&name](Project& project) { project.GetAchievements()->MarkAchievementReported(name); });
}

void OnScoreReported(std::string const& name, int value)
{
    WithProject([&name, value](Project& project) { project.GetAchievements()->MarkScoreReported(name, value); });
}

void GetPendingAchievements(std::vector<std::string>& achievements, std::vector<std::pair<std::string, int>>& scores,
                            bool includeReported)
{
    WithProject([&](Project& project) { project.GetAchievements()->GetPending(achievements, scores, includeReported); });
}

} // namespace App
