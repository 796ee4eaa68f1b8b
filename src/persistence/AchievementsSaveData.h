/*
 * Declares the store behind Achievements: one object holds the open transaction and the statements
 * prepared on its connection. Queries and setters share these statements, so calls must not
 * overlap. Setters write within the transaction, Commit commits it, and LastCommitSucceeded and
 * GetSaveFailure then tell how that went.
 */
#pragma once

#include "persistence/Achievements.h"
#include "persistence/Transaction.h"

#include <memory>
#include <string>

namespace SQLite3 {
class Statement;
}

namespace App {

// The achievements file: its standing transaction, schema and statements.
// Used only by Achievements, under its lock.
class Achievements::AchievementsSaveData {
public:
    // A fault of the file leaves as an exception, so an object that exists has its tables and all
    // its statements ready.
    explicit AchievementsSaveData(std::string const& documentsPath);
    ~AchievementsSaveData();
    AchievementsSaveData(AchievementsSaveData const&) = delete;
    AchievementsSaveData& operator=(AchievementsSaveData const&) = delete;

    bool IsAchievementNew(std::string const& name);
    bool IsScoreNew(std::string const& name);
    int GetScoreValue(std::string const& name);
    void SetAchievementEarned(std::string const& name);
    void SetAchievementReported(std::string const& name);
    // Overwrites the stored value without comparing the two: a pending 5 replaces a stored 9.
    void SetScorePending(std::string const& name, int value);
    void SetScoreReported(std::string const& name, int value);
    // Adds to the end of out, so a caller that reuses the list has to empty it first.
    void GetPendingAchievements(Names& out, bool includeReported);
    void GetPendingScores(Scores& out);
    void Commit();
    bool LastCommitSucceeded() const { return m_Transaction.LastCommitSucceeded(); }
    std::string const& GetSaveFailure() const { return m_Transaction.GetSaveFailure(); }

private:
    using StatementPtr = std::shared_ptr<SQLite3::Statement>;

    int GetSchemaVersion();
    void Migrate(int version);
    void PrepareStatements();
    // Needs a statement with the name as its one parameter and an integer in its first column.
    int LookUpInt(StatementPtr const& statement, std::string const& name, int initial);
    void WriteName(StatementPtr const& statement, std::string const& name);
    void WriteScore(StatementPtr const& statement, std::string const& name, int value);

    static void GetValueInt32(int& out, StatementPtr const& statement);
    static void GetAchievementPendingArray(Names& out, StatementPtr const& statement);
    static void GetScorePendingArray(Scores& out, StatementPtr const& statement);

    // Declared before the statements so that it is built first and destroyed last; they are
    // prepared on its connection.
    SQLite3::Transaction m_Transaction;
    StatementPtr m_AchievementState;
    StatementPtr m_RecordEarned;
    StatementPtr m_MarkAchievementReported;
    StatementPtr m_AllEarned;
    StatementPtr m_AchievementsPending;
    StatementPtr m_ScoreValue;
    StatementPtr m_ScoreState;
    StatementPtr m_RecordScore;
    StatementPtr m_MarkScoreReported;
    StatementPtr m_ScoresPending;
};

} // namespace App
