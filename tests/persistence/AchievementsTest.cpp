/*
 * Checks the store of achievements and scores against real database files in temporary folders. A
 * report writes a name or score with state 1 and calls the notifier if something changed, a
 * confirmation turns the row to state 2, and GetPending reads rows back into the caller's lists.
 * The tests make these calls and then query the file through SqliteProbe, often while the store is
 * still open, so a change has to be committed by the time the call returns.
 */
#include "persistence/Achievements.h"
#include "persistence/SaveFileError.h"
#include "persistence/SQLite3Exception.h"

#include "SqliteProbe.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using App::Achievements;
using SqliteProbe::Rows;

namespace {

class AchievementsStore : public ::testing::Test {
protected:
    // The notifier captures this, so a store has to be gone before the fixture is.
    std::unique_ptr<Achievements> Open()
    {
        return std::make_unique<Achievements>(nullptr, m_Dir.Path().string(), [this] { ++m_Notified; });
    }

    // Values come back as text in name order, so expected rows are written as strings and sorted
    // by name.
    Rows AchievementRows() { return SqliteProbe::Query(m_File, "SELECT name, state FROM achievements ORDER BY name;"); }
    Rows ScoreRows() { return SqliteProbe::Query(m_File, "SELECT name, value, state FROM scores ORDER BY name;"); }

    TestSupport::TempDir m_Dir;
    // Built from m_Dir, which therefore has to stay declared above it: members are initialised in
    // declaration order.
    std::string m_File = m_Dir.File("achievements-data.db");
    int m_Notified = 0;
};

} // namespace

TEST_F(AchievementsStore, MigratesEveryOlderVersionToTheCurrentSchema)
{
    // The tabs count: SQLite keeps the column list of a CREATE TABLE as it was written, and the
    // .schema comparison below is exact.
    std::string const v0Table = "CREATE TABLE IF NOT EXISTS achievements(name\t\tSTRING\tUNIQUE NOT NULL,"
                                "state\t\tINT\t\tNOT NULL);";
    struct Case {
        char const* name;
        std::string setUp;
        Rows achievements;
    } const cases[] = {
        {"fresh", "", {}},
        {"version 1", v0Table + "INSERT INTO achievements VALUES ('credits', 2); PRAGMA user_version = 1;",
         {{"credits", "2"}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        std::string const file = dir.File("achievements-data.db");
        // An empty setUp creates no file at all, so the store has to make it.
        if (!c.setUp.empty()) {
            SqliteProbe::Exec(file, c.setUp);
        }
        Achievements store(nullptr, dir.Path().string(), [] {});
        // Committed: another connection sees the schema while the store is open.
        EXPECT_EQ(SqliteProbe::UserVersion(file), 2);
        EXPECT_EQ(SqliteProbe::Query(file, "SELECT name, state FROM achievements;"), c.achievements);
        EXPECT_EQ(SqliteProbe::SqliteProgram(file, ".schema"),
                  "CREATE TABLE achievements(name\t\tSTRING\tUNIQUE NOT NULL,state\t\tINT\t\tNOT NULL);\n"
                  "CREATE TABLE scores(name\t\tSTRING\tUNIQUE NOT NULL,value\t\tINT\t\tNOT NULL,"
                  "state\t\tINT\t\tNOT NULL);\n");
        EXPECT_EQ(SqliteProbe::SqliteProgram(file, "PRAGMA integrity_check;"), "ok\n");
    }
}

TEST_F(AchievementsStore, RefusesAFileOfANewerGameOrOfAnotherProgramAndLeavesItAsItWas)
{
    std::string const newer = "CREATE TABLE achievements(name STRING UNIQUE NOT NULL, state INT NOT NULL);"
                              "CREATE TABLE scores(name STRING UNIQUE NOT NULL, value INT NOT NULL, state INT NOT NULL);"
                              "CREATE TABLE extra(a); PRAGMA user_version = 9;";
    // This file has user_version 0 just like a new one, so the version alone cannot tell them
    // apart; the unrelated table has to.
    std::string const foreign = "CREATE TABLE invoices(id INTEGER PRIMARY KEY, total REAL);";
    for (std::string const& sql : {newer, foreign}) {
        // Without this the second SQL would run on top of the first file. In the first round there
        // is nothing to remove, which is no error.
        std::filesystem::remove(m_File);
        SqliteProbe::Exec(m_File, sql);
        std::string const before = SqliteProbe::SqliteProgram(m_File, ".dump");
        try {
            Open();
            ADD_FAILURE() << "opened: " << sql;
        } catch (App::SaveFileError const& error) {
            EXPECT_NE(std::string(error.what()).find("\"" + m_File + "\""), std::string::npos) << error.what();
        }
        EXPECT_EQ(SqliteProbe::SqliteProgram(m_File, ".dump"), before) << "nothing was added or changed";
    }
}

TEST_F(AchievementsStore, AchievementGoesFromEarnedToReportedAndIsNeverEarnedTwice)
{
    auto store = Open();
    store->Report({"world1goal", "credits"}, {});
    EXPECT_EQ(m_Notified, 1);
    EXPECT_EQ(AchievementRows(), (Rows{{"credits", "1"}, {"world1goal", "1"}})); // committed at once

    store->Report({"credits"}, {});
    EXPECT_EQ(m_Notified, 1);

    store->MarkAchievementReported("credits");
    store->MarkAchievementReported("perfectbossbeat"); // confirmed without ever being earned here
    store->Report({"credits", "perfectbossbeat"}, {});
    EXPECT_EQ(m_Notified, 1);
    EXPECT_EQ(AchievementRows(), (Rows{{"credits", "2"}, {"perfectbossbeat", "2"}, {"world1goal", "1"}}));

    // The lists go in with one entry each, to show that GetPending appends and does not clear
    // them.
    Achievements::Names names{"kept"};
    Achievements::Scores scores{{"kept", 1}};
    store->GetPending(names, scores, false);
    EXPECT_EQ(names, (Achievements::Names{"kept", "world1goal"}));
    names.clear();
    // With true the achievements in state 2 come too, so credits and perfectbossbeat join
    // world1goal.
    store->GetPending(names, scores, true);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Achievements::Names{"credits", "perfectbossbeat", "world1goal"}));
    EXPECT_EQ(scores, (Achievements::Scores{{"kept", 1}}));
}

TEST_F(AchievementsStore, LowerScoresWinAndStaleConfirmationsChangeNothing)
{
    auto store = Open();
    // Each step builds on the row left by the one before, and notified is the running total. After
    // 120 is confirmed, 110 is lower, so it replaces the value, goes back to state 1 and raises
    // the count to 2; confirming 120 then no longer matches the stored 110 and leaves it pending.
    struct Step {
        char const* action; // "report" or "confirm"
        int value;
        Rows expected;
        int notified;
    } const steps[] = {
        {"report", 120, {{"world1jumps", "120", "1"}}, 1},
        {"report", 130, {{"world1jumps", "120", "1"}}, 1},
        {"report", 120, {{"world1jumps", "120", "1"}}, 1},
        {"confirm", 120, {{"world1jumps", "120", "2"}}, 1},
        {"confirm", 120, {{"world1jumps", "120", "2"}}, 1},
        {"report", 110, {{"world1jumps", "110", "1"}}, 2}, // a better score is pending again
        {"confirm", 120, {{"world1jumps", "110", "1"}}, 2}, // the confirmation of the older send
        {"confirm", 110, {{"world1jumps", "110", "2"}}, 2},
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(std::string(step.action) + " " + std::to_string(step.value));
        if (std::string(step.action) == "report") {
            store->Report({}, {{"world1jumps", step.value}});
        } else {
            store->MarkScoreReported("world1jumps", step.value);
        }
        EXPECT_EQ(ScoreRows(), step.expected);
        EXPECT_EQ(m_Notified, step.notified);
    }

    store->MarkScoreReported("world2jumps", 300); // a board without a row is stored as reported
    EXPECT_EQ(ScoreRows(), (Rows{{"world1jumps", "110", "2"}, {"world2jumps", "300", "2"}}));

    store->Report({}, {{"world3jumps", 50}});
    Achievements::Names names;
    Achievements::Scores scores;
    // Even with true, the confirmed scores of worlds 1 and 2 stay out, unlike confirmed
    // achievements.
    store->GetPending(names, scores, true);
    EXPECT_EQ(scores, (Achievements::Scores{{"world3jumps", 50}}));
}

TEST_F(AchievementsStore, EmptyReportWritesAndNotifiesNothing)
{
    auto store = Open();
    store->Report({}, {});
    EXPECT_EQ(m_Notified, 0);
}

TEST_F(AchievementsStore, EverythingSurvivesReopening)
{
    // The temporary store is destroyed at the end of this statement, so the next Open reads what
    // it left in the file.
    Open()->Report({"world2select"}, {{"world2jumps", 77}});
    auto store = Open();
    Achievements::Names names;
    Achievements::Scores scores;
    store->GetPending(names, scores, false);
    EXPECT_EQ(names, (Achievements::Names{"world2select"}));
    EXPECT_EQ(scores, (Achievements::Scores{{"world2jumps", 77}}));
}

TEST_F(AchievementsStore, ShellMayReadThePendingListsFromInsideTheNotification)
{
    Achievements::Names seen;
    // The callback reaches the store through this pointer, which has to be set before the first
    // report.
    Achievements* self = nullptr;
    Achievements store(nullptr, m_Dir.Path().string(), [&] {
        Achievements::Scores scores;
        self->GetPending(seen, scores, false); // same thread, lock already held
    });
    self = &store;
    store.Report({"credits"}, {});
    EXPECT_EQ(seen, (Achievements::Names{"credits"}));
}

TEST_F(AchievementsStore, ReportsAndConfirmationsFromSeveralThreadsAllLand)
{
    auto store = Open();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread has its own names and its own board, so the final rows do not depend on how
        // the threads interleave.
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i) {
                std::string const name = "a" + std::to_string(t) + "-" + std::to_string(i);
                store->Report({name}, {{"board" + std::to_string(t), 1000 - i}});
                if (i % 2 == 0) {
                    store->MarkAchievementReported(name);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Of the 25 names per thread the 13 with an even i are confirmed: 4 * 13 = 52 rows in state 2
    // and 4 * 12 = 48 in state 1.
    EXPECT_EQ(SqliteProbe::Query(m_File, "SELECT state, count(*) FROM achievements GROUP BY state;"),
              (Rows{{"1", "48"}, {"2", "52"}}));
    // The last score of each thread is 1000 - 24 = 976, its lowest; a single distinct value means
    // all the boards ended there.
    EXPECT_EQ(SqliteProbe::Query(m_File, "SELECT DISTINCT value FROM scores;"), Rows{{"976"}});
}
