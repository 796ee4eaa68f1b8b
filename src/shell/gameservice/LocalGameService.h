#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace App {

class MainThreadQueue;

// The achievements and leaderboard service of this desktop build, kept on
// this machine: one small text file per player under the documents folder
// records every achievement and the best (lowest) score per leaderboard it
// was sent. Like an online service it answers a report later, on a later pass
// of the main-thread queue, never within the call. Main thread only.
class LocalGameService {
public:
    using Scores = std::vector<std::pair<std::string, std::int64_t>>;
    // An empty error means the whole batch was accepted.
    using Completion = std::function<void(std::string const& error)>;
    using SignInHandler = std::function<void(bool signedIn)>;

    // What the player's file holds.
    struct Record {
        std::set<std::string> achievements;
        std::map<std::string, std::int64_t> scores;
    };

    // The player's file is <folder>/<player>.txt; the player name is reduced
    // to letters, digits, '.', '-' and '_' so it cannot leave the folder.
    LocalGameService(MainThreadQueue& mainThread, std::string folder, std::string const& player);
    ~LocalGameService();
    LocalGameService(LocalGameService const&) = delete;
    LocalGameService& operator=(LocalGameService const&) = delete;

    // The folder under a documents folder, and the login name ("player"
    // when there is none).
    static std::string FolderIn(std::string const& documentsPath);
    static std::string PlayerFromEnvironment();

    // Keeps the handler and calls it on a later pass: signed in when the
    // player's folder exists or can be made.
    void Authenticate(SignInHandler handler);
    // Calls the kept handler again on a later pass (the application came
    // back to the foreground); nothing more while one such call is waiting.
    void Reauthenticate();

    // An identifier the file can hold: 1 to 200 printable characters, no
    // spaces.
    static bool IsValidIdentifier(std::string const& identifier);

    // Records the batch in the player's file (a temporary file renamed over
    // the old one, so a crash leaves the old or the new file, never half of
    // one) and answers on a later pass: accepted, or the reason it failed.
    void ReportAchievements(std::vector<std::string> const& identifiers, Completion done);
    void ReportScores(Scores const& scores, Completion done);

    std::string const& GetPlayerFile() const { return m_PlayerFile; }
    // Reads the player's file; a missing file is an empty record. Throws
    // std::runtime_error naming the file and line of a line it cannot read.
    Record Read() const;

private:
    void Update(std::function<void(Record&)> const& change, Completion done);
    void Write(Record const& record) const;
    void Answer(Completion done, std::string const& error);

    MainThreadQueue& m_MainThread;
    std::string const m_Folder;
    std::string const m_Player;
    std::string const m_PlayerFile;
    SignInHandler m_SignIn;
    bool m_SignInPosted = false;
    // Posted answers hold this weakly: once the service is gone they are dropped.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

} // namespace App
