/*
 * Carries pending achievements and scores from the game's store to the service, and the service's
 * answers back to the store. A sign-in sets the online flag and posts a send; each send asks the
 * store afresh, so whatever was refused or skipped is still there for the next one. Callbacks hold
 * the reporter weakly, so an answer that comes after its end is dropped.
 */
#include "shell/gameservice/AchievementReporter.h"

#include "util/Log.h"
#include "game/level/GameSetup.h"
#include "shell/gameservice/LocalGameService.h"
#include "services/MainThreadQueue.h"

#include <cstdint>

namespace App {

AchievementEntries AchievementEntries::Game()
{
    AchievementEntries entries;
    entries.getPending = [](Names& names, Scores& scores, bool includeReported) {
        GetPendingAchievements(names, scores, includeReported);
    };
    entries.achievementReported = [](std::string const& name) { OnAchievementReported(name); };
    entries.scoreReported = [](std::string const& name, int value) { OnScoreReported(name, value); };
    return entries;
}

AchievementReporter::AchievementReporter(MainThreadQueue& mainThread, std::unique_ptr<LocalGameService> service,
                                         AchievementEntries entries)
    : m_MainThread(mainThread)
    , m_Service(std::move(service))
    , m_Entries(std::move(entries))
{
}

AchievementReporter::~AchievementReporter() = default;

void AchievementReporter::AuthenticateLocalPlayer()
{
    if (!m_Service) {
        return;
    }
    // The reporter must be owned by a shared_ptr: otherwise this pointer is empty and the handler
    // returns at once, leaving the reporter offline.
    std::weak_ptr<AchievementReporter> weak = weak_from_this();
    m_Service->Authenticate([this, weak](bool signedIn) {
        if (weak.expired()) {
            return;
        }
        m_Online = signedIn;
        if (m_Online) {
            m_MainThread.Post([weak] {
                if (auto self = weak.lock()) {
                    self->SendPendingAchievements();
                }
            });
        }
    });
}

// Only new sends are held back. A batch already handed to the service is still marked when its
// answer arrives.
void AchievementReporter::GoOffline() { m_Online = false; }

void AchievementReporter::Reauthenticate()
{
    if (m_Service) {
        m_Service->Reauthenticate();
    }
}

void AchievementReporter::SendPendingAchievements()
{
    if (!m_Service || !m_Online) {
        return;
    }
    AchievementEntries::Names names;
    AchievementEntries::Scores scores;
    m_Entries.getPending(names, scores, m_DoSafe);

    // An identifier the service cannot take is skipped and stays pending.
    std::vector<std::string> achievements;
    for (std::string const& name : names) {
        if (LocalGameService::IsValidIdentifier(name)) {
            achievements.push_back(name);
        }
    }
    std::weak_ptr<AchievementReporter> weak = weak_from_this();
    // The completion keeps its own copy of the batch, because the answer carries only an error and
    // the names are needed to mark the store. An empty batch is sent too; its answer then marks
    // nothing.
    m_Service->ReportAchievements(achievements, [weak, achievements](std::string const& error) {
        if (auto self = weak.lock()) {
            self->AchievementsAnswered(achievements, error);
        }
    });

    LocalGameService::Scores scoreBatch;
    for (auto const& [name, value] : scores) {
        if (LocalGameService::IsValidIdentifier(name)) {
            scoreBatch.emplace_back(name, static_cast<std::int64_t>(value));
        }
    }
    m_Service->ReportScores(scoreBatch, [weak, scoreBatch](std::string const& error) {
        if (auto self = weak.lock()) {
            self->ScoresAnswered(scoreBatch, error);
        }
    });
}

void AchievementReporter::AchievementsAnswered(std::vector<std::string> const& sent, std::string const& error)
{
    for (std::string const& name : sent) {
        if (error.empty()) {
            // Set inside the loop, so an accepted but empty batch leaves safe mode on. Accepted
            // scores do not end it either.
            m_DoSafe = false;
            m_Entries.achievementReported(name);
        } else {
            ZUtil::Log(error);
            ZUtil::Log("Achievement error: " + name);
        }
    }
}

void AchievementReporter::ScoresAnswered(std::vector<std::pair<std::string, std::int64_t>> const& sent,
                                         std::string const& error)
{
    for (auto const& [name, value] : sent) {
        if (error.empty()) {
            // The value left the store as an int and was only widened for the service, so
            // narrowing it back loses nothing.
            m_Entries.scoreReported(name, static_cast<int>(value));
        } else {
            ZUtil::Log(error);
            ZUtil::Log("Score error: " + name + " = " + std::to_string(value));
        }
    }
}

} // namespace App
