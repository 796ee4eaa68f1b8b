/*
 * Guards the save data with one lock and decides which reports and confirmations may change it. A
 * report that brings news is committed before the shell is notified, so the shell finds it on
 * record when it collects.
 */
#include "persistence/Achievements.h"

#include "persistence/AchievementsSaveData.h"
#include "services/ShellServices.h"

namespace App {

Achievements::Achievements(Project* owner, std::string const& documentsPath, ShellNotifier notifyShell)
    : m_Project(owner),
      m_NotifyShell(notifyShell ? std::move(notifyShell) : ShellNotifier(&SendPendingAchievements)),
      m_SaveData(std::make_unique<AchievementsSaveData>(documentsPath))
{
}

// Defined here, where AchievementsSaveData is complete, as the unique_ptr needs that to delete it.
Achievements::~Achievements() = default;

void Achievements::Report(Names const& achievements, Scores const& scores)
{
    std::lock_guard lock(m_Mutex);
    bool changed = false;
    for (auto const& name : achievements) {
        if (m_SaveData->IsAchievementNew(name)) {
            m_SaveData->SetAchievementEarned(name);
            changed = true;
        }
    }
    for (auto const& [name, value] : scores) {
        // With 12 on record, 10 replaces it and becomes pending, while 12 or 15 changes nothing.
        if (m_SaveData->IsScoreNew(name) || m_SaveData->GetScoreValue(name) > value) {
            m_SaveData->SetScorePending(name, value);
            changed = true;
        }
    }
    if (changed) {
        m_SaveData->Commit();
        // Called with the lock held; because it is recursive, a notifier may call back into this
        // object on the same thread.
        m_NotifyShell();
    }
}

void Achievements::GetPending(Names& achievements, Scores& scores, bool includeReported)
{
    std::lock_guard lock(m_Mutex);
    // includeReported affects the achievements alone; for scores only the pending ones are asked
    // for.
    m_SaveData->GetPendingAchievements(achievements, includeReported);
    m_SaveData->GetPendingScores(scores);
}

void Achievements::MarkAchievementReported(std::string const& name)
{
    std::lock_guard lock(m_Mutex);
    m_SaveData->SetAchievementReported(name);
    m_SaveData->Commit();
}

void Achievements::MarkScoreReported(std::string const& name, int value)
{
    std::lock_guard lock(m_Mutex);
    // A confirmation of an older, worse score than the one on record leaves
    // the newer one pending.
    if (m_SaveData->IsScoreNew(name) || m_SaveData->GetScoreValue(name) == value) {
        m_SaveData->SetScoreReported(name, value);
        m_SaveData->Commit();
    }
}

bool Achievements::LastCommitSucceeded()
{
    std::lock_guard lock(m_Mutex);
    return m_SaveData->LastCommitSucceeded();
}

std::string Achievements::GetSaveFailure()
{
    std::lock_guard lock(m_Mutex);
    return m_SaveData->GetSaveFailure();
}

} // namespace App
