// Every line the program writes is whole, whatever the folders it names are
// called: what would split a line, forge one, reorder it or garble the
// terminal is written out, and no two names give the same line. A documents
// folder too deep for the save files is refused by name before anything is
// made.
#include "IntroRun.h"
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include "assetwriter/LevelWriter.h"
#include "assetwriter/StreamWriter.h"

#include "util/EscapedText.h"
#include "util/Utf8.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using testing::HasSubstr;

// What keeps a line of output from reading as one whole line on a terminal,
// or nothing: a byte of no UTF-8, a control character, a line or paragraph
// separator, or a mark that reorders the line.
std::string Unwhole(std::string const& line)
{
    for (std::size_t at = 0; at < line.size();) {
        ZUtil::Utf8Character const c = ZUtil::ReadUtf8(line, at);
        char32_t const code = c.codePoint;
        if (!c.valid) {
            return "a byte of no UTF-8 at " + std::to_string(at);
        }
        if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            return "control character " + ZUtil::CodePointName(code) + " at " + std::to_string(at);
        }
        bool const marks = code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
                           (code >= 0x2066 && code <= 0x2069);
        if (marks) {
            return ZUtil::CodePointName(code) + " at " + std::to_string(at);
        }
        at += c.length;
    }
    return {};
}

std::vector<std::string> LinesOf(std::string const& printed)
{
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The game folder's name holds a newline followed by what would pass for a
// line of the game's, ESC starting a colour, the Arabic letter mark and a
// byte of no UTF-8; its intro movie is damaged, so the game says so naming
// it, and goes on.
TEST(WholeLinesRunTest, AGameFolderNamedWithControlsAndNoUtf8IsWrittenOutInEveryLine)
{
    if (!fs::exists(ShellTest::SampleBundle / "Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << ShellTest::SampleBundle << ": nothing to run";
    }
    ShellTest::GameSetup setup;
    setup.bundleName = "game\nRux forged \x1b[31mred\xd8\x9c" "a\xff" "b";
    ShellTest::IntroRun const run(ShellTest::SampleBundle, "no movie at all, only words", 30, {}, setup);
    EXPECT_EQ(run.Status(), 0) << run.Printed();
    std::string const intro = ZUtil::WrittenOut(run.Intro().string());
    EXPECT_THAT(intro, HasSubstr("game\\x0aRux forged \\x1b[31mred\\xd8\\x9ca\\xffb/Media/Video/intro.mp4"));
    EXPECT_THAT(run.Printed(), HasSubstr("Movie not played: " + intro + ": ")) << run.Printed();
    std::vector<std::string> const lines = LinesOf(run.Printed());
    ASSERT_FALSE(lines.empty());
    for (std::string const& line : lines) {
        EXPECT_EQ(Unwhole(line), "") << line;
        EXPECT_EQ(line.rfind("Rux forged", 0), std::string::npos) << run.Printed();
    }
    EXPECT_THAT(lines.back(), testing::StartsWith("Headless run of "));
}

// A game folder and a documents folder named `name`, under `under`, the game
// a copy of the sample damaged by `damage`, run headless to its end: what it
// printed.
std::string RunDamaged(fs::path const& under, std::string const& name,
                       std::function<void(fs::path const& media)> const& damage)
{
    fs::path const bundle = under / ("game-" + name);
    fs::copy(ShellTest::SampleBundle, bundle, fs::copy_options::recursive);
    damage(bundle / "Media");
    std::string const output = (under / "printed.txt").string();
    {
        ShellTest::OutputTo const toFile(output, ShellTest::WithErrors{});
        ShellTest::Child game({std::string(RUX_BINARY_DIR) + "/src/rux", "--headless", "--bundle", bundle.string(),
                               "--documents", (under / ("docs-" + name)).string(), "--frames", "3000"},
                              {}, toFile.Get());
        EXPECT_TRUE(game.Started());
        EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 1) << ShellTest::FileBytes(output);
    }
    fs::remove_all(bundle);
    return ShellTest::FileBytes(output);
}

void Truncate(fs::path const& file)
{
    std::string const bytes = ShellTest::FileBytes(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 3);
}

// The first line that starts so; empty when none does.
std::string LineStarting(std::string const& printed, std::string const& start)
{
    for (std::string const& line : LinesOf(printed)) {
        if (line.starts_with(start)) {
            return line;
        }
    }
    return {};
}

// Game folders named alike but for a backslash, or a newline and the four
// characters that write it out, each give lines of their own of every kind
// that names them: a sample, the intro movie and the title level damaged in
// one run, every font in another (a level's file it needs cannot be read),
// and each run's closing line. The line writes the name out as every line
// does: a backslash doubled.
TEST(WholeLinesRunTest, FolderNamesThatDifferGiveDifferentLinesOfEveryKind)
{
    if (!fs::exists(ShellTest::SampleBundle / "Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << ShellTest::SampleBundle << ": nothing to run";
    }
    std::map<std::string, std::function<void(fs::path const& media)>> const damages = {
        {"data",
         [](fs::path const& media) {
             std::ofstream(media / "Samples/click.wav", std::ios::trunc) << "no sound";
             std::ofstream(media / "Video/intro.mp4", std::ios::trunc) << "no movie";
             Truncate(media / "Levels/title.plevel");
         }},
        {"fonts",
         [](fs::path const& media) {
             for (auto const& font : fs::directory_iterator(media / "Font")) {
                 Truncate(font.path());
             }
         }},
    };
    struct Kind {
        char const* name;
        char const* damage;
        char const* start; // the line's start, before the game folder
        char const* after; // what follows the game folder
    };
    Kind const kinds[] = {
        {"sample", "data", "Failed to load sample \"click\" from ", "/Media/Samples/click.wav: "},
        {"movie", "data", "Movie not played: ", "/Media/Video/intro.mp4: "},
        {"level", "data", "Error: Failed to load level. Level file \"", "/Media/Levels/title.plevel\" "},
        {"closing", "data", "Headless run of ", " ended after "},
        {"cannot be read", "fonts", "Failed to load level ", "/Media/Levels/title.plevel: "},
        {"font", "fonts", "Error: The game's data could not be loaded. Font \"", "/Media/Font/"},
        {"closing", "fonts", "Headless run of ", " ended after "},
    };
    std::pair<std::string, std::string> const pairs[] = {{"a\nb", "a\\x0ab"}, {"a\\b", "a\\\\b"}};
    TestSupport::TempDir dir;
    fs::path const under = fs::canonical(dir.Path());
    for (auto const& [one, other] : pairs) {
        std::map<std::pair<std::string, std::string>, std::string> printed; // by name and damage
        for (std::string const& name : {one, other}) {
            for (auto const& [damage, make] : damages) {
                printed[{name, damage}] = RunDamaged(under, name, make);
            }
        }
        for (Kind const& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + " line of " + ZUtil::WrittenOut(one) + " and " +
                         ZUtil::WrittenOut(other));
            std::vector<std::string> lines;
            for (std::string const& name : {one, other}) {
                std::string const& output = printed[{name, kind.damage}];
                lines.push_back(LineStarting(output, kind.start));
                std::string const folder = ZUtil::WrittenOut((under / ("game-" + name)).string());
                EXPECT_THAT(lines.back(), testing::StartsWith(kind.start + folder + kind.after)) << output;
                EXPECT_EQ(Unwhole(lines.back()), "") << lines.back();
            }
            EXPECT_NE(lines[0], lines[1]);
        }
    }
}

// A documents folder whose path leaves no room for the save files' names
// within the longest path SQLite opens: refused with status 2 at start, the
// folder named, the limit given and what to do; nothing made. So is one
// given by such a path through a symbolic link to a short folder: SQLite
// opens the file by the path it is given. At the limit the game starts and
// keeps its progress there.
TEST(WholeLinesRunTest, ADocumentsFolderTooLongForTheSaveFilesIsRefusedSayingSo)
{
    if (!fs::exists(ShellTest::SampleBundle / "Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << ShellTest::SampleBundle << ": nothing to run";
    }
    TestSupport::TempDir dir;
    fs::path const base = fs::canonical(dir.Path());
    // Folders nested to a path of `bytes` bytes.
    auto const folderOf = [&base](std::string const& name, std::size_t bytes) {
        fs::path folder = base / name;
        while (folder.string().size() + 1 < bytes) {
            std::size_t const left = bytes - folder.string().size() - 1;
            folder /= std::string(std::min<std::size_t>(left, 200), 'd');
        }
        return folder;
    };
    std::string const rux = std::string(RUX_BINARY_DIR) + "/src/rux";
    fs::path const deep = folderOf("deep", 600);
    ASSERT_EQ(deep.string().size(), 600u);
    fs::path const shortFolder = base / "short";
    fs::path const linked = folderOf("long", 600 - 5) / "link";
    fs::create_directories(shortFolder);
    fs::create_directories(linked.parent_path());
    fs::create_directory_symlink(shortFolder, linked);
    ASSERT_EQ(linked.string().size(), 600u);
    std::string const printed = dir.File("printed.txt");
    for (fs::path const& documents : {deep, linked}) {
        {
            ShellTest::OutputTo const toFile(printed, ShellTest::WithErrors{});
            ShellTest::Child game({rux, "--headless", "--documents", documents.string(), "--frames", "30"}, {},
                                  toFile.Get());
            ASSERT_TRUE(game.Started());
            EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 2);
        }
        EXPECT_EQ(ShellTest::FileBytes(printed),
                  "rux: the documents folder \"" + documents.string() +
                      "\" is too long for the save files: its path is 600 bytes, and SQLite opens a save file only at "
                      "a path of at most 504 bytes (\"achievements-data.db\" in it leaves the folder at most 483); "
                      "choose a shorter folder with --documents DIR\n");
    }
    EXPECT_FALSE(fs::exists(base / "deep"));
    EXPECT_TRUE(fs::is_empty(shortFolder));
    // One byte more than the longest folder that fits.
    {
        ShellTest::OutputTo const toFile(printed, ShellTest::WithErrors{});
        ShellTest::Child game({rux, "--headless", "--documents", folderOf("over", 484).string(), "--frames", "30"},
                              {}, toFile.Get());
        ASSERT_TRUE(game.Started());
        EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 2);
    }
    EXPECT_THAT(ShellTest::FileBytes(printed), HasSubstr("its path is 484 bytes"));

    fs::path const longest = folderOf("longest", 483);
    {
        ShellTest::OutputTo const toFile(printed, ShellTest::WithErrors{});
        ShellTest::Child game({rux, "--headless", "--documents", longest.string(), "--frames", "30"}, {},
                              toFile.Get());
        ASSERT_TRUE(game.Started());
        EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 0) << ShellTest::FileBytes(printed);
    }
    EXPECT_THAT(ShellTest::FileBytes(printed), HasSubstr("progress kept in " + longest.string() + "."));
    EXPECT_TRUE(fs::exists(longest / "achievements-data.db"));
}

// A NUL in outside text (a script's line, a file's name inside the game's
// data) does not cut the line that echoes it short: the line goes out by
// the one rule to its end, the NUL written \x00.
TEST(WholeLinesRunTest, ATextHoldingANulIsWrittenOutToItsEnd)
{
    if (!fs::exists(ShellTest::SampleBundle / "Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << ShellTest::SampleBundle << ": nothing to run";
    }
    using namespace std::string_literals;
    TestSupport::TempDir dir;
    fs::path const under = fs::canonical(dir.Path());
    std::string const script = (under / "play.txt").string();
    std::string const level = ZUtil::WrittenOut((under / "game/Media/Levels/intro.plevel").string());
    struct Case {
        char const* name;
        std::string script;       // the script played, if any
        std::string textureGroup; // the start level's backdrop's group file, if any
        int status;
        std::string line;
    };
    Case const cases[] = {
        {"an event", "5 end\0 trailing words\n"s, "", 2,
         "rux: " + script + ":1: unknown event \"end\\x00\" (key, button, axis, pointer, prompt or end)"},
        {"a key name", "1 key a\0b down # after\n"s, "", 2,
         "rux: " + script + ":1: \"a\\x00b\" is not a key name (a, 1, spc, ret, esc, up, down, left, rght, f1, "
                            "U+00F6...)"},
        {"a file name inside data", "", "scenery\0.ptex\0more"s, 1,
         "Error: Failed to load level due to corrupt data. Level file \"" + level +
             "\" could not be loaded: texture group file name leaves its folder: \"scenery\\x00.ptex\\x00more\"."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const bundle = under / "game";
        fs::remove_all(bundle);
        fs::copy(ShellTest::SampleBundle, bundle, fs::copy_options::recursive);
        std::vector<std::string> argv = {std::string(RUX_BINARY_DIR) + "/src/rux", "--headless", "--bundle",
                                         bundle.string(), "--documents", (under / "docs").string(), "--frames", "3"};
        if (!c.script.empty()) {
            std::ofstream(script, std::ios::binary | std::ios::trunc) << c.script;
            argv.insert(argv.end(), {"--script", script});
        }
        if (!c.textureGroup.empty()) {
            AssetWriter::LevelRecord start;
            start.backdrop.textureGroup = std::make_pair("scenery", c.textureGroup);
            AssetWriter::StreamWriter out;
            AssetWriter::WriteLevel(out, start);
            out.SaveGzip((bundle / "Media/Levels/intro.plevel").string());
        }
        std::string const output = (under / "printed.txt").string();
        {
            ShellTest::OutputTo const toFile(output, ShellTest::WithErrors{});
            ShellTest::Child game(argv, {}, toFile.Get());
            ASSERT_TRUE(game.Started());
            EXPECT_EQ(game.Wait(std::chrono::seconds(120)), c.status) << ShellTest::FileBytes(output);
        }
        std::vector<std::string> const lines = LinesOf(ShellTest::FileBytes(output));
        EXPECT_THAT(lines, testing::Contains(c.line)) << ShellTest::FileBytes(output);
        for (std::string const& line : lines) {
            EXPECT_EQ(Unwhole(line), "") << line;
        }
    }
}

} // namespace
