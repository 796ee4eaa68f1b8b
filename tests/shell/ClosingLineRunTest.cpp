// The last line of a run says progress was kept only when the game's
// progress files were open and all it wrote to them was committed; otherwise
// it says progress was not kept and why, naming the file. The real program
// runs headless on the sample game.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

fs::path const SampleBundle = fs::path(RUX_BINARY_DIR) / "bundle";
std::string const Rux = std::string(RUX_BINARY_DIR) + "/src/rux";

void Sql(std::string const& file, std::string const& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// While it lives, no file of this process or of a child it starts may grow
// past the limit, and the signal the limit sends is ignored, so that the
// writes fail instead (a child keeps both).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_Action(std::signal(SIGXFSZ, SIG_IGN))
    {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &m_Saved), 0);
        rlimit const limited{std::min(bytes, m_Saved.rlim_max), m_Saved.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_Saved);
        std::signal(SIGXFSZ, m_Action);
    }
    FileSizeLimit(FileSizeLimit const&) = delete;
    FileSizeLimit& operator=(FileSizeLimit const&) = delete;

private:
    void (*m_Action)(int);
    rlimit m_Saved{};
};

class ClosingLineRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/project.pgame")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
    }

    // Runs the program to its end; what it printed.
    std::string Run(std::vector<std::string> const& arguments, int& status,
                    std::optional<rlim_t> fileSizeLimit = std::nullopt)
    {
        std::string const output = m_Temp.File("output-" + std::to_string(++m_Runs) + ".txt");
        std::vector<std::string> argv = {Rux, "--headless", "--size", "480x320", "--documents", m_Documents.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        {
            ShellTest::OutputTo const toFile(output);
            std::optional<FileSizeLimit> limit;
            if (fileSizeLimit) {
                limit.emplace(*fileSizeLimit);
            }
            ShellTest::Child game(argv, {}, toFile.Get());
            limit.reset();
            EXPECT_TRUE(game.Started());
            status = game.Wait(std::chrono::seconds(180));
        }
        return ShellTest::FileBytes(output);
    }

    TestSupport::TempDir m_Temp;
    fs::path const m_Documents = m_Temp.Path() / "documents";
    int m_Runs = 0;
};

// Each progress file the game refuses at start (cases that hold for root,
// whom file permissions do not stop): exit 1, the file as it was, and a last
// line that names the file and says nothing was kept.
TEST_F(ClosingLineRunTest, AProgressFileRefusedAtStartEndsWithProgressNotKeptNamingTheFile)
{
    struct Case {
        char const* name;
        char const* file;
        std::function<void(std::string const& path)> make;
        char const* why;
    };
    std::string const dictionary = "CREATE TABLE persistent_dictionary(key TEXT PRIMARY KEY, value TEXT NOT NULL, "
                                   "onColflict INT DEFAULT 0, pending INT DEFAULT 1);";
    Case const cases[] = {
        {"a folder in its place", "persistent-data.db", [](std::string const& path) { fs::create_directory(path); },
         "it is a folder, not a file"},
        {"a newer game's file", "persistent-data.db",
         [&](std::string const& path) { Sql(path, dictionary + "PRAGMA user_version = 9;"); },
         "a newer game made it (schema version 9)"},
        {"another program's database", "persistent-data.db",
         [](std::string const& path) { Sql(path, "CREATE TABLE songs(title TEXT);"); },
         "it is a database of another program"},
        {"a damaged file", "persistent-data.db",
         [](std::string const& path) { std::ofstream(path, std::ios::binary) << std::string(5000, '\x9c'); },
         "it is damaged"},
        {"a fifo in its place", "persistent-data.db",
         [](std::string const& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, ""},
        {"a folder in place of the achievements", "achievements-data.db",
         [](std::string const& path) { fs::create_directory(path); }, "it is a folder, not a file"},
    };
    for (Case const& c : cases) {
        fs::remove_all(m_Documents);
        fs::create_directories(m_Documents);
        std::string const path = (m_Documents / c.file).string();
        c.make(path);
        std::string const before = ShellTest::Snapshot(path);
        int status = -1;
        std::string const printed = Run({"--frames", "100000"}, status);
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_THAT(ShellTest::LastLine(printed), HasSubstr("(exit status 1); progress not kept: " + path +
                                                 " could not be opened: " + c.why))
            << c.name << "\n" << printed;
        EXPECT_THAT(printed, testing::Not(HasSubstr("progress kept"))) << c.name;
        EXPECT_EQ(ShellTest::Snapshot(path), before) << c.name << ": the file is left as it was";
    }
}

// A progress file the game may not grow (a full disk, as the process's file
// size limit makes it): a level completion it cannot write ends the run with
// an error naming the file and a last line that says the progress was not kept.
TEST_F(ClosingLineRunTest, ALevelCompletionThatCannotBeWrittenEndsWithProgressNotKeptNamingTheFile)
{
    // Every level file is the first level's, so the game starts on it.
    fs::path const bundle = ShellTest::BundleWhereEveryLevelIs(SampleBundle, m_Temp.Path() / "bundle", "w1-1");
    std::string const script = m_Temp.File("hold-right.txt");
    std::ofstream(script) << "0 pointer down 450 160\n"; // the hero runs right onto the level's goal

    // A first run makes the progress files; it is let grow them as it likes.
    int status = -1;
    std::string printed = Run({"--bundle", bundle.string(), "--frames", "30"}, status);
    ASSERT_EQ(status, 0) << printed;
    ASSERT_THAT(ShellTest::LastLine(printed), HasSubstr("progress kept in " + m_Documents.string() + "."));

    // No file of the second run may grow past 4 KiB: the progress files are
    // larger already, so the first page the completion changes cannot be
    // journalled, as on a full disk.
    printed = Run({"--bundle", bundle.string(), "--script", script, "--frames", "1100"}, status, 4096);
    std::string const file = (m_Documents / "persistent-data.db").string();
    EXPECT_EQ(status, 1) << printed;
    EXPECT_THAT(printed, HasSubstr("The game stopped after an error while running: disk I/O error (file \"" + file +
                                   "\")"));
    EXPECT_THAT(ShellTest::LastLine(printed), HasSubstr("(exit status 1); progress not kept: saving to " + file +
                                             " failed: disk I/O error."))
        << printed;
}

} // namespace
