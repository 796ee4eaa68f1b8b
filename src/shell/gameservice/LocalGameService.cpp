/*
 * Keeps a player's achievements and lowest scores in a text file of one entry per line. Each
 * report reads the whole file, merges its batch into the record and replaces the file, all within
 * the call; only the answer is posted to the main-thread queue. No record is held in memory
 * between reports, so the file is the single source. Sign-in runs on the queue as well and makes
 * the folder if need be.
 */
#include "shell/gameservice/LocalGameService.h"

#include "util/Exceptions.h"
#include "util/SafePath.h"
#include "shell/files/AtomicFile.h"
#include "shell/files/BoundedRead.h"
#include "services/MainThreadQueue.h"
#include "shell/files/NumberText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace App {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxIdentifierLength = 200;
// Thousands of achievements and scores; a larger file is not one the game wrote.
constexpr std::size_t MaxPlayerFileBytes = 1u << 20;

// Each byte outside the plain set becomes one '_', then leading dots go: "..a b/c" gives "a_b_c",
// and "..." leaves nothing and gives "player". Different names can end up the same, and so share a
// file. The cut to 64 comes last.
std::string SafePlayerName(std::string const& player)
{
    std::string name;
    for (char c : player) {
        bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        name.push_back(plain ? c : '_');
    }
    // No hidden files and no "." or "..".
    while (!name.empty() && name.front() == '.') {
        name.erase(name.begin());
    }
    return name.empty() ? "player" : name.substr(0, 64);
}

std::string PlayerFileIn(std::string const& folder, std::string const& player)
{
    return ZUtil::JoinUnder(folder + "/", player + ".txt").value_or(folder + "/player.txt");
}

} // namespace

LocalGameService::LocalGameService(MainThreadQueue& mainThread, std::string folder, std::string const& player)
    : m_MainThread(mainThread)
    , m_Folder(std::move(folder))
    , m_Player(SafePlayerName(player))
    , m_PlayerFile(PlayerFileIn(m_Folder, m_Player))
{
}

LocalGameService::~LocalGameService() = default;

std::string LocalGameService::FolderIn(std::string const& documentsPath) { return documentsPath + "/players"; }

std::string LocalGameService::PlayerFromEnvironment()
{
    for (char const* name : {"USER", "LOGNAME"}) {
        char const* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return "player";
}

void LocalGameService::Authenticate(SignInHandler handler)
{
    m_SignIn = std::move(handler);
    Reauthenticate();
}

void LocalGameService::Reauthenticate()
{
    // Without a handler there is nobody to tell. The flag folds repeated requests into the one
    // already waiting in the queue.
    if (!m_SignIn || m_SignInPosted) {
        return;
    }
    m_SignInPosted = true;
    std::weak_ptr<bool> alive = m_Alive;
    m_MainThread.Post([this, alive] {
        if (alive.expired()) {
            return;
        }
        // Cleared before the handler runs, so that a handler asking to sign in again gets a new
        // call posted instead of being ignored.
        m_SignInPosted = false;
        std::error_code error;
        fs::create_directories(m_Folder, error);
        bool const signedIn = !error && fs::is_directory(m_Folder, error);
        // The handler may replace itself; call a copy.
        SignInHandler const handler = m_SignIn;
        handler(signedIn);
    });
}

bool LocalGameService::IsValidIdentifier(std::string const& identifier)
{
    // Read splits lines at white space, so a space inside a name would break the format. Bytes
    // from 0x80 up fail whether char is signed (negative, so not above ' ') or unsigned (not below
    // 0x7F).
    return !identifier.empty() && identifier.size() <= MaxIdentifierLength &&
           std::all_of(identifier.begin(), identifier.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

void LocalGameService::ReportAchievements(std::vector<std::string> const& identifiers, Completion done)
{
    // Capturing the batch by reference is fine here: Update runs the change before it returns and
    // posts only the completion.
    Update([&identifiers](Record& record) { record.achievements.insert(identifiers.begin(), identifiers.end()); },
           std::move(done));
}

void LocalGameService::ReportScores(Scores const& scores, Completion done)
{
    Update(
        [&scores](Record& record) {
            for (auto const& [name, value] : scores) {
                // emplace leaves an existing score alone, and the lower one is then kept: with 120
                // stored, 95 replaces it and 130 does not. A name given twice in one batch is
                // merged in the same way.
                auto const [at, added] = record.scores.emplace(name, value);
                if (!added) {
                    at->second = std::min(at->second, value);
                }
            }
        },
        std::move(done));
}

void LocalGameService::Update(std::function<void(Record&)> const& change, Completion done)
{
    std::string error;
    try {
        // The order protects the file: when Read throws on a line it does not know, Write is not
        // reached and the old contents stay. The exception becomes the text of the answer instead
        // of reaching the caller.
        Record record = Read();
        change(record);
        Write(record);
    } catch (std::exception const& e) {
        error = ZUtil::MessageOf(e);
    }
    Answer(std::move(done), error);
}

void LocalGameService::Answer(Completion done, std::string const& error)
{
    std::weak_ptr<bool> alive = m_Alive;
    m_MainThread.Post([alive, done = std::move(done), error] {
        if (!alive.expired()) {
            done(error);
        }
    });
}

LocalGameService::Record LocalGameService::Read() const
{
    Record record;
    std::string bytes;
    bool missing = false;
    if (std::optional<std::string> const why = ReadBoundedFile(m_PlayerFile, MaxPlayerFileBytes, bytes, &missing)) {
        if (missing) {
            return record;
        }
        throw std::runtime_error(m_PlayerFile + " cannot be read: " + *why);
    }
    std::istringstream in(bytes);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (text.empty() || text[0] == '#') {
            continue;
        }
        std::istringstream words(text);
        std::string kind, name, value, extra;
        // Words that are absent leave their strings empty, which is how the tests below count
        // them: "score lap 95" leaves extra empty, while "achievement lap 95" is refused because
        // value is filled.
        words >> kind >> name >> value >> extra;
        std::int64_t number = 0;
        if (kind == "achievement" && IsValidIdentifier(name) && value.empty()) {
            record.achievements.insert(name);
        } else if (kind == "score" && IsValidIdentifier(name) && ParseNumberText(value, number) && extra.empty()) {
            // Unlike a report, a repeated score line does not keep the lower number: the last line
            // wins.
            record.scores[name] = number;
        } else {
            // Rewriting the file would lose what this line held.
            throw std::runtime_error(m_PlayerFile + ":" + std::to_string(line) + ": not an achievement or a score");
        }
    }
    return record;
}

void LocalGameService::Write(Record const& record) const
{
    std::error_code error;
    fs::create_directories(m_Folder, error);
    std::ostringstream out;
    // Read skips this line for its '#'. The set and the map are sorted, so equal records give
    // equal text.
    out << "# Rux achievements and best scores of " << m_Player << "\n";
    for (std::string const& name : record.achievements) {
        out << "achievement " << name << "\n";
    }
    for (auto const& [name, value] : record.scores) {
        out << "score " << name << " " << value << "\n";
    }
    if (std::optional<std::string> const why = ReplaceFileAtomically(m_PlayerFile, out.str())) {
        throw std::runtime_error(m_PlayerFile + " cannot be written: " + *why);
    }
}

} // namespace App
