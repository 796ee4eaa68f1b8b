/*
 * Stores achievements and scores in two SQLite tables, one row per name, with a state of 1 for
 * recorded and 2 for reported. The constructor opens the file, brings its schema up to date,
 * prepares the statements and commits, in that order. After that, lookups bind a name and read one
 * integer, while the setters replace the whole row through WriteSaveFile on the same transaction.
 * A row in state 1 is pending and is listed as such until it is written again with state 2.
 */
#include "persistence/AchievementsSaveData.h"

#include "persistence/Db.h"
#include "persistence/SaveFileError.h"
#include "persistence/Statement.h"

namespace App {

namespace {
int const kCurrentSchemaVersion = 2;
char const* const FileName = App::AchievementsFileName;
// Given by the lookups for a name without a row. The statements here only write 1 and 2, so a
// stored state is never mistaken for this one.
int const kStateNone = 0;
}

// Any fault of the file at start is explained as one of the save file (the
// transaction is gone by then, so the file is closed and left as it was).
Achievements::AchievementsSaveData::AchievementsSaveData(std::string const& documentsPath)
try : m_Transaction(SaveFileIn(documentsPath, FileName))
{
    std::string const path = documentsPath + FileName;
    // Comes before Migrate, which is the first step here that writes to the file.
    CheckWritable(path, m_Transaction.GetDb());
    Migrate(CheckedSchemaVersion(path, m_Transaction.GetDb(), GetSchemaVersion(), kCurrentSchemaVersion,
                                 "achievements"));
    // SQLite resolves table names when it prepares a statement, so on a new file this would fail
    // before Migrate has created the tables.
    PrepareStatements();
    Commit(); // schema and version become durable together
} catch (SaveFileError const&) {
    // A SaveFileError already carries its explanation and passes through as it is; a plain SQLite
    // error is turned into one below. The path is built again there because the locals of the body
    // are gone in a handler.
    throw;
} catch (SQLite3::SQLite3Exception const& error) {
    throw SaveFileError::Explain(documentsPath + FileName, error);
}

Achievements::AchievementsSaveData::~AchievementsSaveData() = default;

int Achievements::AchievementsSaveData::GetSchemaVersion()
{
    // SQLite gives a new file the user_version 0, which makes Migrate start at its first step.
    int version = 0;
    m_Transaction.GetDb()->Execute("PRAGMA user_version;",
                                   [&version](StatementPtr const& row) { GetValueInt32(version, row); });
    return version;
}

void Achievements::AchievementsSaveData::Migrate(int version)
{
    auto const& db = m_Transaction.GetDb();
    // Each step raises the version by one and falls into the next. Version 0 creates both tables
    // and ends at 2, version 1 only adds the scores, and version 2 changes nothing.
    switch (version) {
    case 0:
        // UNIQUE on the name is what lets INSERT OR REPLACE overwrite the row of a known name;
        // without it each write would add another row.
        db->Execute("CREATE TABLE IF NOT EXISTS achievements(name\t\tSTRING\tUNIQUE NOT NULL,state\t\tINT\t\tNOT NULL);");
        db->Execute("PRAGMA user_version = 1;");
        [[fallthrough]];
    case 1:
        db->Execute("CREATE TABLE IF NOT EXISTS scores(name\t\tSTRING\tUNIQUE NOT NULL,value\t\tINT\t\tNOT NULL,"
                    "state\t\tINT\t\tNOT NULL);");
        db->Execute("PRAGMA user_version = 2;");
        break;
    default:
        break;
    }
    // Stops the build when the version constant is raised without a look at the switch above.
    static_assert(kCurrentSchemaVersion == 2, "add the migration step for the new version");
}

void Achievements::AchievementsSaveData::PrepareStatements()
{
    auto const& db = m_Transaction.GetDb();
    m_AchievementState = db->Prepare("SELECT state FROM achievements WHERE name = ?;");
    // Writes state 1 whatever was there before: recording a name that is already at 2 makes it
    // pending again.
    m_RecordEarned = db->Prepare("INSERT OR REPLACE INTO achievements (name, state) VALUES (?, 1);");
    m_MarkAchievementReported = db->Prepare("INSERT OR REPLACE INTO achievements (name, state) VALUES (?, 2);");
    m_AllEarned = db->Prepare("SELECT name FROM achievements WHERE state = 1 OR state = 2;");
    m_AchievementsPending = db->Prepare("SELECT name FROM achievements WHERE state = 1;");
    m_ScoreValue = db->Prepare("SELECT value FROM scores WHERE name = ?;");
    m_ScoreState = db->Prepare("SELECT state FROM scores WHERE name = ?;");
    m_RecordScore = db->Prepare("INSERT OR REPLACE INTO scores (name, value, state) VALUES (?, ?, 1);");
    m_MarkScoreReported = db->Prepare("INSERT OR REPLACE INTO scores (name, value, state) VALUES (?, ?, 2);");
    m_ScoresPending = db->Prepare("SELECT name, value FROM scores WHERE state = 1;");
}

// True only while the name has no row; an achievement that is earned but not yet reported is no
// longer new.
bool Achievements::AchievementsSaveData::IsAchievementNew(std::string const& name)
{
    return LookUpInt(m_AchievementState, name, kStateNone) == kStateNone;
}

bool Achievements::AchievementsSaveData::IsScoreNew(std::string const& name)
{
    return LookUpInt(m_ScoreState, name, kStateNone) == kStateNone;
}

// Returns 999 for a name without a row. IsScoreNew tells that case apart from a stored 999.
int Achievements::AchievementsSaveData::GetScoreValue(std::string const& name)
{
    return LookUpInt(m_ScoreValue, name, 999);
}

void Achievements::AchievementsSaveData::SetAchievementEarned(std::string const& name)
{
    WriteName(m_RecordEarned, name);
}

void Achievements::AchievementsSaveData::SetAchievementReported(std::string const& name)
{
    WriteName(m_MarkAchievementReported, name);
}

void Achievements::AchievementsSaveData::SetScorePending(std::string const& name, int value)
{
    WriteScore(m_RecordScore, name, value);
}

void Achievements::AchievementsSaveData::SetScoreReported(std::string const& name, int value)
{
    WriteScore(m_MarkScoreReported, name, value);
}

// Appends to out without clearing it. With includeReported the names in state 2 are listed along
// with those in state 1.
void Achievements::AchievementsSaveData::GetPendingAchievements(Names& out, bool includeReported)
{
    auto const& statement = includeReported ? m_AllEarned : m_AchievementsPending;
    statement->Execute([&out](StatementPtr const& row) { GetAchievementPendingArray(out, row); });
}

void Achievements::AchievementsSaveData::GetPendingScores(Scores& out)
{
    m_ScoresPending->Execute([&out](StatementPtr const& row) { GetScorePendingArray(out, row); });
}

void Achievements::AchievementsSaveData::Commit()
{
    CommitSaveFile(m_Transaction);
}

// The name is unique, so the callback runs at most once; when there is no row it does not run and
// initial is returned.
int Achievements::AchievementsSaveData::LookUpInt(StatementPtr const& statement, std::string const& name,
                                                   int initial)
{
    int value = initial;
    statement->ClearBindings();
    statement->BindText(1, name);
    statement->Execute([&value](StatementPtr const& row) { GetValueInt32(value, row); });
    return value;
}

// The statement must take the name as its only parameter, since the state is a literal in its SQL.
// Bindings are cleared after the run so that the next write starts without the old name.
void Achievements::AchievementsSaveData::WriteName(StatementPtr const& statement, std::string const& name)
{
    WriteSaveFile(m_Transaction, [&] {
        statement->BindText(1, name);
        statement->Execute();
        statement->ClearBindings();
    });
}

// Parameter 1 is the name and 2 the value, the order both score statements use.
void Achievements::AchievementsSaveData::WriteScore(StatementPtr const& statement, std::string const& name,
                                                    int value)
{
    WriteSaveFile(m_Transaction, [&] {
        statement->BindText(1, name);
        statement->BindInt(2, value);
        statement->Execute();
        statement->ClearBindings();
    });
}

void Achievements::AchievementsSaveData::GetValueInt32(int& out, StatementPtr const& statement)
{
    out = statement->ColumnInt(0);
}

void Achievements::AchievementsSaveData::GetAchievementPendingArray(Names& out, StatementPtr const& statement)
{
    out.push_back(statement->ColumnText(0));
}

// Column 0 is the name and column 1 the value, as selected by m_ScoresPending; a change to that
// SELECT has to be matched here.
void Achievements::AchievementsSaveData::GetScorePendingArray(Scores& out, StatementPtr const& statement)
{
    out.emplace_back(statement->ColumnText(0), statement->ColumnInt(1));
}

} // namespace App
