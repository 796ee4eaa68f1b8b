#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace App {

class Project;

// The local record of earned achievements and best scores (lower is better),
// each pending until GameKit confirms it. Game code reports whenever a goal
// is reached; the shell collects what is pending, sends it, and marks what
// GameKit confirmed. Every operation holds one recursive lock, because the
// shell's passes and GameKit's completions run on other threads.
class Achievements {
public:
    using Names = std::vector<std::string>;
    using Scores = std::vector<std::pair<std::string, int>>;
    using ShellNotifier = std::function<void()>;

    class AchievementsSaveData;

    // Opens "/achievements-data.db" in the documents folder. notifyShell is
    // called when a report changed the store; by default it posts the shell's
    // sending pass.
    Achievements(Project* owner, std::string const& documentsPath, ShellNotifier notifyShell = {});
    ~Achievements();
    Achievements(Achievements const&) = delete;
    Achievements& operator=(Achievements const&) = delete;

    void Report(Names const& achievements, Scores const& scores);
    void GetPending(Names& achievements, Scores& scores, bool includeReported);
    void MarkAchievementReported(std::string const& name);
    void MarkScoreReported(std::string const& name, int value);
    // As PersistentData's: whether everything written is on disk as of the
    // last commit, and why not, naming the file.
    bool LastCommitSucceeded();
    std::string GetSaveFailure();

private:
    Project* m_Project;
    ShellNotifier m_NotifyShell;
    std::recursive_mutex m_Mutex;
    std::unique_ptr<AchievementsSaveData> m_SaveData;
};

} // namespace App
