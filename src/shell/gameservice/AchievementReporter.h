#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace App {

class LocalGameService;
class MainThreadQueue;

// How the reporter reaches the game's achievements store.
struct AchievementEntries {
    using Names = std::vector<std::string>;
    using Scores = std::vector<std::pair<std::string, int>>;

    std::function<void(Names&, Scores&, bool includeReported)> getPending;
    std::function<void(std::string const&)> achievementReported;
    std::function<void(std::string const&, int)> scoreReported;

    // The game's own entry points (under the game mutex).
    static AchievementEntries Game();
};

// Signs the player in to the achievements service and sends it what the game
// holds as pending, marking in the game's store what the service accepted.
// The sends after start-up run in a safe mode: every known achievement goes,
// the reported ones included, so the service catches up with a store it may
// have missed; the first achievement the service accepts ends it. Main
// thread only.
class AchievementReporter : public std::enable_shared_from_this<AchievementReporter> {
public:
    // Without a service nothing is ever sent and everything stays pending.
    AchievementReporter(MainThreadQueue& mainThread, std::unique_ptr<LocalGameService> service,
                        AchievementEntries entries = AchievementEntries::Game());
    ~AchievementReporter();

    // Once at start: installs the sign-in handler, which sends on every
    // sign-in.
    void AuthenticateLocalPlayer();
    // What the game's bridge posts: nothing while signed out.
    void SendPendingAchievements();
    // The application went to the background or quits: signed out until the
    // service signs the player in again.
    void GoOffline();
    // The application is active again: the service is asked to sign in again.
    void Reauthenticate();

    bool IsAvailable() const { return m_Service != nullptr; }
    bool IsOnline() const { return m_Online; }
    bool IsSafeMode() const { return m_DoSafe; }

private:
    void AchievementsAnswered(std::vector<std::string> const& sent, std::string const& error);
    void ScoresAnswered(std::vector<std::pair<std::string, std::int64_t>> const& sent, std::string const& error);

    MainThreadQueue& m_MainThread;
    std::unique_ptr<LocalGameService> m_Service;
    AchievementEntries m_Entries;
    bool m_Online = false;
    bool m_DoSafe = true;
};

} // namespace App
