#pragma once

#include "persistence/Transaction.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SQLite3 {
class Statement;
}

namespace App {

// How a key's local value meets a value received from the cloud. Stored as
// its code; a code not listed here lets the received value win.
enum class OnConflict : int {
    None = -1, // a key that first arrived from the cloud
    KeepLocal = 0, // never pushed
    MinInt = 1,
    MaxInt = 2,
    MinFloat = 3,
    MaxFloat = 4,
    BoolAnd = 5,
    BoolOr = 6,
};

// The game's persistent key/value dictionary: settings, key bindings and
// level statistics as text, in "/persistent-data.db" under the documents
// folder, mirrored in memory for reading. Every write goes into a standing
// transaction and becomes durable only with Commit. Game thread only.
class PersistentData {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // Opens (creating when missing), brings the table to the current schema,
    // commits that, and loads the mirror.
    explicit PersistentData(std::string const& documentsPath);
    ~PersistentData();
    PersistentData(PersistentData const&) = delete;
    PersistentData& operator=(PersistentData const&) = delete;

    int Commit();
    // Whether everything written is on disk as of the last commit: false
    // after a commit that failed (a full disk, say) until one succeeds, and
    // for good after a write that failed.
    bool LastCommitSucceeded() const;
    // Why not, naming the file; empty while LastCommitSucceeded.
    std::string const& GetSaveFailure() const;

    void SetString(std::string const& key, std::string const& value, OnConflict onConflict, bool pending);
    void SetFloat(std::string const& key, float value, OnConflict onConflict, bool pending);
    void SetInt(std::string const& key, int value, OnConflict onConflict, bool pending);
    void SetBool(std::string const& key, bool value, OnConflict onConflict, bool pending);

    // From the mirror; a missing key or a text of another type gives the default.
    float GetFloat(std::string const& key, float defaultValue) const;
    int GetInt(std::string const& key, int defaultValue) const;
    bool GetBool(std::string const& key, bool defaultValue) const;

    void Clear();
    // Appends every pending pair whose key has a policy, then marks every row
    // not pending.
    void TakePending(Pairs& out);
    // Whether a level id is one of the game's own.
    using LevelFilter = std::function<bool(std::uint64_t level)>;
    // Merges pairs received from the cloud by each key's policy. The cloud
    // folder is outside input: only the keys the game pushes are taken (the
    // statistics "tobo-stats/LEVEL/..." of a level isGameLevel accepts, any
    // level when it is empty), each with a value of its kind spelled as the
    // game writes it (a bool "0" or "1", or a count from 0 to 1000000 in
    // decimal digits with no sign or leading zero). Other pairs, and pairs whose
    // texts do not read as the policy's type, are skipped with a short,
    // escaped line on standard output.
    void Merge(Pairs const& received, LevelFilter const& isGameLevel = {});

private:
    using StatementPtr = std::shared_ptr<SQLite3::Statement>;
    struct LocalEntry {
        std::string value;
        int policy = static_cast<int>(OnConflict::None);
    };

    void Reload();
    int GetSchemaVersion();
    void Migrate(int version);
    void ReplaceInKeys();
    void SetPolicyWhereLike();
    void PrepareStatements();
    LocalEntry LookUp(std::string const& key);

    void OnLoadRow(StatementPtr const& row);
    void OnPendingRow(Pairs& out, StatementPtr const& row);
    void OnLookupRow(LocalEntry& out, StatementPtr const& row);
    void OnVersionRow(int& out, StatementPtr const& row);

    std::map<std::string, std::string> m_Mirror;
    SQLite3::Transaction m_Transaction;
    StatementPtr m_SelectAll;
    StatementPtr m_Write;
    StatementPtr m_SelectPending;
    StatementPtr m_ClearPending;
    StatementPtr m_SelectOne;
};

} // namespace App
