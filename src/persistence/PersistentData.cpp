/*
 * Keeps a dictionary of text values in one SQLite table with a full copy in memory, the mirror.
 * Getters read only the mirror; the typed setters turn their value into text and go through
 * SetString, which writes the row and then the mirror. Each row also carries a conflict policy and
 * a pending flag. TakePending hands out the flagged rows and clears the flags, while Merge checks
 * received pairs, settles each by the policy of the local row and stores the winner. The
 * constructor migrates the table before it prepares statements and fills the mirror.
 */
#include "persistence/PersistentData.h"

#include "persistence/Db.h"
#include "persistence/SaveFileError.h"
#include "persistence/Statement.h"
#include "util/EscapedText.h"
#include "util/Log.h"
#include "util/StringConversion.h"

#include <algorithm>
#include <optional>
#include <type_traits>

namespace App {

namespace {

int const kCurrentSchemaVersion = 3;
char const* const FileName = App::ProgressFileName;

// Level ids of the first releases and the ids that replaced them; keys of the
// level statistics carry them.
struct LevelIdChange {
    char const* oldId;
    char const* newId;
};
// ReplaceInKeys swaps the id inside the key and leaves the rest:
// "tobo-stats/4e1691c109638/unlocked" becomes "tobo-stats/6838399004045653085/unlocked".
LevelIdChange const kLevelIdChanges[] = {
    {"4e1691c109638", "6838399004045653085"},
    {"4e1691c455e67", "1065014185637269516"},
    {"4e1691c246491", "5100914154076244783"},
    {"4e1691c1edbc2", "1897451970646878057"},
    {"4e1691c292558", "1066389851804853660"},
    {"4e1691c2e0915", "11666231891817675739"},
    {"4e1691c3360fb", "13151310487044325505"},
    {"4e1691c3824b6", "4412182657474862604"},
    {"4e2e711229c024e2e711229c5d", "15974012089803411243"},
    {"0ac2a044756b0a5a207c629fbe075d22-1311641347776-724-20-d0918418-237f-499b-7499-0c46aa7cb3c8",
     "3442460187460865148"},
    {"a7c5805ca957668f75633ec30e4cb8d9-1310967448376-702-0-f8704b59-83a6-8997-a932-d31f67284680",
     "3682577195148464396"},
    {"0ac2a044756b0a5a207c629fbe075d22-1310964945546-792-19-e054b4e7-a14a-2d66-59d2-10bef099c832",
     "17830145214697761354"},
    {"a7c5805ca957668f75633ec30e4cb8d9-1311563268953-44-93-ecd3d8e6-dbed-fe8f-54b6-ae3f17a012eb",
     "13052395652604067555"},
    {"a7c5805ca957668f75633ec30e4cb8d9-1311055199294-83-0-204aea69-4747-b05a-1d1f-c53211ef3a44",
     "5687107557475985288"},
    {"4e2e7112457ab4e2e7112457ff", "10756198405680061017"},
    {"4e2e711260c454e2e711260c99", "8315980062923458623"},
    {"4e2e71127c45c4e2e71127c4b1", "11491836511846746094"},
};

// The policies of the level statistics, by key suffix.
struct SuffixPolicy {
    OnConflict policy;
    char const* pattern;
};
// Used twice: as LIKE patterns when a file is migrated to version 3, and as the list of keys the
// cloud may bring. A new entry therefore opens that key to Merge. Each pattern must start with the
// statistics prefix and a single %, because CloudRefusal cuts off exactly that many characters.
SuffixPolicy const kStatisticsPolicies[] = {
    {OnConflict::BoolOr, "tobo-stats/%/unlocked"},
    {OnConflict::BoolOr, "tobo-stats/%/finished"},
    {OnConflict::MaxInt, "tobo-stats/%/version-finished"},
    {OnConflict::MaxInt, "tobo-stats/%/coin-count"},
    {OnConflict::MinInt, "tobo-stats/%/jump-count"},
    {OnConflict::BoolOr, "tobo-stats/%/got-salamander"},
};

// Outside text in a log line, short.
std::string Shown(std::string const& text) { return "\"" + ZUtil::Shortened(text, 40) + "\""; }

// Accepts any number of zeros before a final 0 or 1, with an optional sign: "0001" is true and
// "-0" is false, while "-1", "10" and an empty text are refused. On refusal out is left alone.
bool ReadBoolText(std::string const& text, bool& out)
{
    if (text.empty() || (text.back() != '0' && text.back() != '1')) {
        return false;
    }
    bool const value = text.back() == '1';
    std::size_t first = 0;
    if (text.size() > 1 && (text[0] == '+' || (text[0] == '-' && !value))) {
        first = 1;
    }
    // Stops before the last character, which has already been checked and gives the value.
    for (std::size_t i = first; i + 1 < text.size(); ++i) {
        if (text[i] != '0') {
            return false;
        }
    }
    out = value;
    return true;
}

template <typename T>
bool ReadText(std::string const& text, T& out)
{
    if constexpr (std::is_same_v<T, bool>) {
        return ReadBoolText(text, out);
    } else {
        return ZUtil::FromString<T>(text, out);
    }
}

// Names the type for the log line in Decide. Whatever is neither bool nor int is called float, so
// a further type needs its own branch.
template <typename T>
char const* TypeName()
{
    if constexpr (std::is_same_v<T, bool>) {
        return "bool";
    } else if constexpr (std::is_same_v<T, int>) {
        return "int";
    } else {
        return "float";
    }
}

// Reads both texts as T (local first) and keeps local when localWins says
// so; ties and everything else give the received text.
template <typename T, typename LocalWins>
std::optional<std::string> Decide(std::string const& key, std::string const& local, std::string const& received,
                                  LocalWins localWins)
{
    T localValue{};
    T receivedValue{};
    for (auto const* text : {&local, &received}) {
        // Compares addresses, not contents, so two equal texts still fill their own variables. If
        // either text does not read as T, there is no result and Merge leaves the row as it is.
        if (!ReadText(*text, text == &local ? localValue : receivedValue)) {
            ZUtil::Log("Cloud value for " + Shown(key) + " skipped: " + Shown(*text) + " does not read as " +
                       TypeName<T>() + ".");
            return std::nullopt;
        }
    }
    // Returns the winner's text as it was written, not the number formatted again.
    return localWins(localValue, receivedValue) ? local : received;
}

// The policy arrives as the plain number from the table. One without a case here takes the
// received text.
std::optional<std::string> Resolve(std::string const& key, int policy, std::string const& local,
                                   std::string const& received)
{
    switch (static_cast<OnConflict>(policy)) {
    case OnConflict::KeepLocal:
        return local;
    // Local 0 against received 12 gives 12; local 12 against received 0 or 15 keeps 12.
    case OnConflict::MinInt:
        // Lower is better (jump counts), but 0 and below mean "not set yet"
        // and must not beat a real figure from the other side.
        return Decide<int>(key, local, received, [](int l, int r) { return l > 0 && (r <= 0 || l < r); });
    case OnConflict::MaxInt:
        return Decide<int>(key, local, received, [](int l, int r) { return l > r; });
    case OnConflict::MinFloat:
        return Decide<float>(key, local, received, [](float l, float r) { return l < r; });
    case OnConflict::MaxFloat:
        return Decide<float>(key, local, received, [](float l, float r) { return l > r; });
    // Local wins only where the received text would give the wrong answer: for BoolAnd when local
    // is 0 and received is 1, for BoolOr the other way round. In the remaining cases the received
    // value already equals the combined one.
    case OnConflict::BoolAnd:
        return Decide<bool>(key, local, received, [](bool l, bool r) { return !l && r; });
    case OnConflict::BoolOr:
        return Decide<bool>(key, local, received, [](bool l, bool r) { return l && !r; });
    default:
        return received;
    }
}

// What the cloud may bring. Only the levels' statistics travel (the game
// pushes nothing else); each is a bool or a count of the kind its suffix
// says, in a few bytes.
constexpr int kMaxCloudCount = 1000000;
std::string const kStatisticsPrefix = "tobo-stats/";

// Only the spellings SetInt and SetBool write are taken: a value is stored
// as received, so "+1", "0001" or "-0" would be kept in the dictionary and
// sent on as written.
bool IsCount(std::string const& text)
{
    // The limit of 7 characters keeps std::stoi from overflowing and still lets 1000000 through.
    // "0" passes, "007" fails for its leading zero, and "9999999" gets past this test but fails
    // the limit below.
    if (text.empty() || text.size() > 7 || (text[0] == '0' && text.size() > 1) ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    return std::stoi(text) <= kMaxCloudCount;
}

bool IsBool(std::string const& text) { return text == "0" || text == "1"; }

// Why a received pair is not taken; nothing when it may be merged.
std::optional<std::string> CloudRefusal(std::string const& key, std::string const& value,
                                        PersistentData::LevelFilter const& isGameLevel)
{
    // Runs before the prefix is checked, so the key may be shorter than the prefix: find then
    // gives npos, and std::min below keeps substr from throwing. For "tobo-stats/42/coin-count"
    // the slash is at 13 and the level is "42".
    std::string::size_type const slash = key.find('/', kStatisticsPrefix.size());
    std::string const level = key.substr(std::min(kStatisticsPrefix.size(), key.size()),
                                         slash == std::string::npos ? 0 : slash - kStatisticsPrefix.size());
    SuffixPolicy const* statistic = nullptr;
    // The rfind from position 0 tests that the key starts with the prefix. Twenty digits are the
    // length of the largest unsigned 64-bit number.
    if (key.rfind(kStatisticsPrefix, 0) == 0 && slash != std::string::npos && !level.empty() && level.size() <= 20 &&
        std::all_of(level.begin(), level.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        for (SuffixPolicy const& entry : kStatisticsPolicies) {
            // Removing the prefix and the % leaves "/coin-count", which must equal the rest of the
            // key to its end; "/coin-count/x" does not match.
            if (key.compare(slash, std::string::npos, std::string(entry.pattern).substr(kStatisticsPrefix.size() + 1)) ==
                0) {
                statistic = &entry;
            }
        }
    }
    if (statistic == nullptr) {
        return std::string("the game shares no such key (only the levels' statistics travel)");
    }
    // Without a filter, any level number of the right form is accepted.
    if (isGameLevel) {
        std::uint64_t id = 0;
        // Writing the id back out refuses other spellings of the same level: "042" reads as 42 but
        // is written "42", and would otherwise become a second key.
        if (!ZUtil::FromString<std::uint64_t>(level, id) || std::to_string(id) != level || !isGameLevel(id)) {
            return "level " + level + " is not one of this game's";
        }
    }
    // The policy also tells the kind of value: BoolOr entries hold a bool, and the others in the
    // table hold a count.
    if (statistic->policy == OnConflict::BoolOr) {
        if (!IsBool(value)) {
            return Shown(value) + " is not a bool (0 or 1)";
        }
    } else if (!IsCount(value)) {
        return Shown(value) + " is not a count from 0 to " + std::to_string(kMaxCloudCount);
    }
    return std::nullopt;
}

} // namespace

// Any fault of the file at start is explained as one of the save file (the
// transaction is gone by then, so the file is closed and left as it was).
PersistentData::PersistentData(std::string const& documentsPath)
try : m_Transaction(SaveFileIn(documentsPath, FileName))
{
    std::string const path = documentsPath + FileName;
    // Has to precede the migration, which writes.
    CheckWritable(path, m_Transaction.GetDb());
    Migrate(CheckedSchemaVersion(path, m_Transaction.GetDb(), GetSchemaVersion(), kCurrentSchemaVersion,
                                 "persistent_dictionary"));
    // The statements name the columns onColflict and pending, which a file below version 3 only
    // has after Migrate.
    PrepareStatements();
    Commit(); // schema, migration and version become durable together
    // Needs m_SelectAll from PrepareStatements, and loads the keys with their level ids already
    // replaced.
    Reload();
} catch (SaveFileError const&) {
    throw;
} catch (SQLite3::SQLite3Exception const& error) {
    throw SaveFileError::Explain(documentsPath + FileName, error);
}

PersistentData::~PersistentData() = default;

int PersistentData::Commit()
{
    return CommitSaveFile(m_Transaction);
}

bool PersistentData::LastCommitSucceeded() const { return m_Transaction.LastCommitSucceeded(); }

std::string const& PersistentData::GetSaveFailure() const { return m_Transaction.GetSaveFailure(); }

// Replaces the whole row, so the policy and the pending flag of a known key also take the values
// of this call.
void PersistentData::SetString(std::string const& key, std::string const& value, OnConflict onConflict,
                               bool pending)
{
    WriteSaveFile(m_Transaction, [&] {
        m_Write->BindText(1, key);
        m_Write->BindText(2, value);
        m_Write->BindInt(3, static_cast<int>(onConflict));
        m_Write->BindInt(4, pending ? 1 : 0);
        m_Write->Execute();
        m_Write->ClearBindings();
    });
    // Follows the write, so if that throws, the mirror still holds the old value.
    m_Mirror[key] = value;
}

void PersistentData::SetFloat(std::string const& key, float value, OnConflict onConflict, bool pending)
{
    std::string text;
    ZUtil::ToString<float>(value, text);
    SetString(key, text, onConflict, pending);
}

void PersistentData::SetInt(std::string const& key, int value, OnConflict onConflict, bool pending)
{
    std::string text;
    ZUtil::ToString<int>(value, text);
    SetString(key, text, onConflict, pending);
}

void PersistentData::SetBool(std::string const& key, bool value, OnConflict onConflict, bool pending)
{
    // Writes the two spellings that IsBool accepts from the cloud.
    SetString(key, value ? "1" : "0", onConflict, pending);
}

namespace {

// T comes from the type of the default. A missing key, or a text that does not read as T, gives
// the default itself, whatever ReadText may have left in value.
template <typename T>
T GetFromMirror(std::map<std::string, std::string> const& mirror, std::string const& key, T defaultValue)
{
    auto const entry = mirror.find(key);
    T value = defaultValue;
    if (entry == mirror.end() || !ReadText(entry->second, value)) {
        return defaultValue;
    }
    return value;
}

} // namespace

float PersistentData::GetFloat(std::string const& key, float defaultValue) const
{
    return GetFromMirror(m_Mirror, key, defaultValue);
}

int PersistentData::GetInt(std::string const& key, int defaultValue) const
{
    return GetFromMirror(m_Mirror, key, defaultValue);
}

bool PersistentData::GetBool(std::string const& key, bool defaultValue) const
{
    return GetFromMirror(m_Mirror, key, defaultValue);
}

// The mirror is filled again from the table after the delete, so that getters fall back to their
// defaults.
void PersistentData::Clear()
{
    WriteSaveFile(m_Transaction, [this] { m_Transaction.GetDb()->Execute("DELETE FROM persistent_dictionary;"); });
    Reload();
}

// Appends the pending rows to out. The rows must be read before the flags are cleared, or the
// select would find none.
void PersistentData::TakePending(Pairs& out)
{
    m_SelectPending->Execute([this, &out](StatementPtr const& row) { OnPendingRow(out, row); });
    // Clears the flag on each row, including those with policy 0, which the select passes over.
    // From here on, out is the only record of what was waiting.
    WriteSaveFile(m_Transaction, [this] { m_ClearPending->Execute(); });
}

// With policy MaxInt and a local "7", a received "5" stores "7" again as pending, while a received
// "9" stores "9" as not pending.
void PersistentData::Merge(Pairs const& received, LevelFilter const& isGameLevel)
{
    for (auto const& [key, receivedValue] : received) {
        if (std::optional<std::string> const why = CloudRefusal(key, receivedValue, isGameLevel)) {
            ZUtil::Log("Cloud value for " + Shown(key) + " skipped: " + *why + ".");
            continue;
        }
        LocalEntry const local = LookUp(key);
        // Equal texts need no write, and the pending flag of the row stays as it was.
        if (local.value == receivedValue) {
            continue;
        }
        // The policy is the one of the local row; received pairs carry only key and value.
        std::optional<std::string> const result = Resolve(key, local.policy, local.value, receivedValue);
        // One of the texts did not read as the type the policy needs; Decide has already logged
        // it.
        if (!result) {
            continue;
        }
        // A local winner stays pending, so that it goes back to the cloud.
        SetString(key, *result, static_cast<OnConflict>(local.policy), *result != receivedValue);
    }
}

// Asks the table, since the mirror holds no policies. For an unknown key the callback does not run
// and the entry keeps its initial values.
PersistentData::LocalEntry PersistentData::LookUp(std::string const& key)
{
    LocalEntry local;
    m_SelectOne->BindText(1, key);
    m_SelectOne->Execute([this, &local](StatementPtr const& row) { OnLookupRow(local, row); });
    m_SelectOne->ClearBindings();
    return local;
}

void PersistentData::Reload()
{
    // Without this, keys that are no longer in the table would stay readable.
    m_Mirror.clear();
    m_SelectAll->Execute([this](StatementPtr const& row) { OnLoadRow(row); });
}

int PersistentData::GetSchemaVersion()
{
    int version = 0;
    m_Transaction.GetDb()->Execute("PRAGMA user_version;",
                                   [this, &version](StatementPtr const& row) { OnVersionRow(version, row); });
    return version;
}

void PersistentData::Migrate(int version)
{
    auto const& db = m_Transaction.GetDb();
    // A file enters at its own version and falls through the later steps, each of which records
    // its number when done. A new file runs all three; one at version 2 only gets the two columns
    // and the policies.
    switch (version) {
    case 0:
        db->Execute("CREATE TABLE IF NOT EXISTS persistent_dictionary(key\t\tTEXT\t\tPRIMARY KEY,"
                    "value\t\tTEXT\t\tNOT NULL);");
        db->Execute("PRAGMA user_version = 1;");
        [[fallthrough]];
    case 1:
        ReplaceInKeys();
        db->Execute("PRAGMA user_version = 2;");
        [[fallthrough]];
    case 2:
        // The column is spelt onColflict in the table, and the statements below must use the same
        // spelling.
        db->Execute("ALTER TABLE persistent_dictionary ADD COLUMN onColflict\t\tINT\t\tDEFAULT 0;");
        // The default of 1 marks rows from before this step as pending, so the statistics among
        // them go out with the next TakePending.
        db->Execute("ALTER TABLE persistent_dictionary ADD COLUMN pending\t\tINT\t\tDEFAULT 1;");
        // Fills the column added above, so it cannot run earlier.
        SetPolicyWhereLike();
        db->Execute("PRAGMA user_version = 3;");
        break;
    default:
        break;
    }
    static_assert(kCurrentSchemaVersion == 3, "add the migration step for the new version");
}

void PersistentData::ReplaceInKeys()
{
    // The key is the primary key, so a renamed key may meet an existing one; OR REPLACE then drops
    // the existing row instead of failing. Keys without the old id come out of replace unchanged.
    auto const replace =
        m_Transaction.GetDb()->Prepare("UPDATE OR REPLACE persistent_dictionary SET key = replace(key, ?, ?);");
    for (auto const& change : kLevelIdChanges) {
        replace->BindText(1, change.oldId);
        replace->BindText(2, change.newId);
        replace->Execute();
        replace->ClearBindings();
    }
}

// The % stands for any level, so "tobo-stats/42/unlocked" gets BoolOr. Rows that match no pattern
// keep the default policy 0.
void PersistentData::SetPolicyWhereLike()
{
    auto const update =
        m_Transaction.GetDb()->Prepare("UPDATE OR REPLACE persistent_dictionary SET onColflict = ? WHERE key LIKE ?;");
    for (auto const& entry : kStatisticsPolicies) {
        // The number of the enumerator goes into the file, so the values of OnConflict must not
        // change for existing ones.
        update->BindInt(1, static_cast<int>(entry.policy));
        update->BindText(2, entry.pattern);
        update->Execute();
        update->ClearBindings();
    }
}

void PersistentData::PrepareStatements()
{
    auto const& db = m_Transaction.GetDb();
    m_SelectAll = db->Prepare("SELECT key, value FROM persistent_dictionary;");
    m_Write = db->Prepare(
        "INSERT OR REPLACE INTO persistent_dictionary (key, value, onColflict, pending) VALUES (?, ?, ?, ?);");
    // A row with policy 0 is never handed out, whatever its pending flag says.
    m_SelectPending =
        db->Prepare("SELECT key, value FROM persistent_dictionary WHERE onColflict <> 0 AND pending = 1;");
    m_ClearPending = db->Prepare("UPDATE persistent_dictionary SET pending = 0;");
    m_SelectOne = db->Prepare("SELECT value, onColflict FROM persistent_dictionary WHERE key = ?;");
}

void PersistentData::OnLoadRow(StatementPtr const& row)
{
    m_Mirror[row->ColumnText(0)] = row->ColumnText(1);
}

void PersistentData::OnPendingRow(Pairs& out, StatementPtr const& row)
{
    out.emplace_back(row->ColumnText(0), row->ColumnText(1));
}

// Follows the column order of m_SelectOne: the value first, then the policy.
void PersistentData::OnLookupRow(LocalEntry& out, StatementPtr const& row)
{
    out.value = row->ColumnText(0);
    out.policy = row->ColumnInt(1);
}

void PersistentData::OnVersionRow(int& out, StatementPtr const& row)
{
    out = row->ColumnInt(0);
}

} // namespace App
