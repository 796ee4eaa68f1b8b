/*
 * Starts from a small sample that loads, breaks it by one text replacement at a time, and checks
 * that the SourceError thrown names the right file, line and fault. The line numbers are counted
 * in the texts of MiniMedia, so moving a line there means changing the expected numbers in the
 * table of cases. Further tests ask JsonSource for the lines of single members, and run the
 * builder program itself through the shell to see its exit status, error output and files.
 */
#include "builder/Grid.h"
#include "builder/JsonSource.h"
#include "builder/Sample.h"
#include "builder/SourceError.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using Builder::SourceError;

namespace {

// Binary mode keeps each "\n" as one byte, and the folders are made first because an ofstream
// creates none.
void WriteText(std::filesystem::path const& path, std::string const& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A sample whose project and one level can each be replaced by a test.
struct MiniMedia {
    std::string project = R"({
  "properties": {"startLevel": "@one"},
  "levels": {"one": {"id": 1}},
  "templates": {
    "hero": {"id": 100, "art": "hero", "size": [28, 28],
             "behaviours": [{"class": "RuxPlayerBehaviour", "properties": {"jumpHeight": 80}}]},
    "coins": {"id": 101, "type": "matrix", "art": "coin", "properties": {"actletWidth": 16}}
  },
  "samples": {"jump": {"file": "jump.wav", "voices": [{"wave": "square", "from": 300}]}},
  "music": {"tune": {"id": 1, "tracks": [
    {"wave": "square", "notes": "C4 . E4 -"}
  ]}},
  "movies": {"clip": {"seconds": 0.5, "size": [32, 16], "fps": 10, "skyTop": [0, 0, 90]}},
  "groups": {
    "pickups": [{"template": "coins", "cell": [2, 0]}],
    "row": [{"group": "pickups"}, {"template": "coins", "name": "last", "cell": [3, 0]}]
  }
}
)";
    std::string levelJson = R"({
  "legend": {"P": "hero"},
  "objects": [
    {"template": "coins", "cell": [1, 0]},
    {"group": "row"}
  ]
}
)";
    // The P in column 3 becomes the hero through the level's legend; the '#' row has no entry
    // there and still loads, so a case that wants an unknown symbol needs another letter.
    std::string grid = "..P.\n####\n";

    // The level's files are named after its key "one" in the project; a changed key would need
    // other file names. The returned path is good only while `dir` lives.
    std::string Write(TestSupport::TempDir const& dir) const
    {
        WriteText(dir.Path() / "project.json", project);
        WriteText(dir.Path() / "levels/one.json", levelJson);
        WriteText(dir.Path() / "levels/one.txt", grid);
        return dir.Path().string();
    }
};

// One fault: where to put it and what the loader must say of it.
struct BrokenCase {
    char const* what;
    // A pointer to member picks which of MiniMedia's three texts is broken, so the table can name
    // it before any MiniMedia exists.
    std::string MiniMedia::*file;
    // Only its first occurrence is replaced, so it must be long enough not to match an earlier
    // place: "wave": "square" stands in both the sample and the music, and the case for the sample
    // adds "from" to tell them apart.
    std::string find;
    std::string replace;
    std::string expectedFile; // relative to the media folder
    int expectedLine;
    std::string expectedMessage; // a part of it
};

// Carries no state of its own; the case comes in through GetParam.
class BrokenSourceTest : public ::testing::TestWithParam<BrokenCase> {};

} // namespace

// Guards the cases below: were the sample faulty to begin with, they could fail or pass for a
// reason other than their own replacement.
TEST(MiniMediaTest, TheUnbrokenMiniSampleLoads)
{
    TestSupport::TempDir dir;
    Builder::SampleGame const game = Builder::LoadSampleGame(MiniMedia{}.Write(dir));
    ASSERT_EQ(game.levels.size(), 1u);
    EXPECT_EQ(game.levels[0].objects.size(), 4u) << "the hero, a coin row and the two of the included groups";
}

TEST_P(BrokenSourceTest, AFaultNamesTheFileTheLineAndWhatIsWrong)
{
    BrokenCase const& c = GetParam();
    MiniMedia media;
    // A reference into `media`, so the replacement below changes what Write puts on disk.
    std::string& text = media.*c.file;
    auto const at = text.find(c.find);
    // A text that is not found means the table no longer matches MiniMedia. Without this stop,
    // replace would throw out_of_range, which says nothing of the case.
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.find.size(), c.replace);
    TestSupport::TempDir dir;
    std::string const root = media.Write(dir);
    try {
        Builder::LoadSampleGame(root);
        // Reached only if the load returned. FAIL returns from the test and throws nothing, so the
        // handler below does not see it.
        FAIL() << c.what << ": no error";
    } catch (SourceError const& e) {
        EXPECT_EQ(e.GetFile(), root + "/" + c.expectedFile) << c.what;
        EXPECT_EQ(e.GetLine(), c.expectedLine) << c.what << ": " << e.what();
        EXPECT_NE(e.GetMessage().find(c.expectedMessage), std::string::npos) << c.what << ": " << e.what();
        // The text of the exception must also hold place and fault in one piece, as in
        // "levels/one.txt:2: ", because that is what someone running the builder reads.
        EXPECT_NE(std::string(e.what()).find(c.expectedFile + ":" + std::to_string(c.expectedLine) + ": "),
                  std::string::npos)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, BrokenSourceTest,
    ::testing::Values(
        BrokenCase{"JSON syntax", &MiniMedia::project, R"("levels": {"one": {"id": 1}},)", R"("levels": {"one": {"id": 1}}})",
                   "project.json", 4, "syntax error"},
        BrokenCase{"unknown art", &MiniMedia::project, R"("art": "hero")", R"("art": "heroine")", "project.json", 5,
                   "no art is drawn under the name \"heroine\""},
        BrokenCase{"misspelt member", &MiniMedia::project, R"("size": [28, 28],)", "\n  \"sise\": [28, 28],",
                   "project.json", 6, "unknown member \"sise\""},
        BrokenCase{"reference to nothing", &MiniMedia::project, R"("jumpHeight": 80)", R"("jumpHeight": "@nobody")",
                   "project.json", 6, "\"@nobody\" names no template or level"},
        BrokenCase{"id of words", &MiniMedia::project, R"({"id": 1})", R"({"id": "one"})", "project.json", 3,
                   "\"id\" must be a whole number above 0"},
        BrokenCase{"missing start level", &MiniMedia::project, R"("startLevel": "@one")", R"("start": "@one")",
                   "project.json", 2, "\"startLevel\""},
        BrokenCase{"unknown template in a level", &MiniMedia::levelJson, R"({"template": "coins", "cell": [1, 0]})",
                   R"({"template": "villain", "cell": [1, 0]})", "levels/one.json", 4, "unknown template \"villain\""},
        BrokenCase{"object placed twice", &MiniMedia::levelJson, R"("cell": [1, 0])", R"("cell": [1, 0], "at": [3, 3])",
                   "levels/one.json", 4, "exactly one of"},
        BrokenCase{"bad pair", &MiniMedia::levelJson, R"("cell": [1, 0])", R"("cell": [1])", "levels/one.json", 4,
                   "pair of numbers"},
        BrokenCase{"bad note", &MiniMedia::project, "E4 -", "E4 H2", "project.json", 11, "\"H2\" is not a note"},
        BrokenCase{"unknown wave", &MiniMedia::project, R"("wave": "square", "from")", R"("wave": "squire", "from")",
                   "project.json", 9, "unknown wave \"squire\""},
        BrokenCase{"unsafe sample file", &MiniMedia::project, R"("file": "jump.wav")", R"("file": "../jump.wav")",
                   "project.json", 9, "plain file name"},
        BrokenCase{"matrix too large", &MiniMedia::levelJson, R"("cell": [1, 0])",
                   R"("cell": [1, 0], "size": [100000, 100000])", "levels/one.json", 4, "at most 16384 cells"},
        BrokenCase{"cell too far for whole numbers", &MiniMedia::levelJson, R"("cell": [1, 0])",
                   R"("cell": [3e15, 0])", "levels/one.json", 4, "between -1000000 and 1000000"},
        BrokenCase{"draw order too large", &MiniMedia::project, R"("size": [28, 28],)", R"("size": [28, 28], "z": 1e20,)",
                   "project.json", 5, "\"z\" must lie between -1000000 and 1000000"},
        BrokenCase{"two levels numbering their objects in one block", &MiniMedia::project,
                   R"("levels": {"one": {"id": 1}},)", R"("levels": {"one": {"id": 1}, "two": {"id": 100001}},)",
                   "project.json", 3, "numbers its objects in the block of level \"one\""},
        BrokenCase{"world lists an unknown level after a known one", &MiniMedia::project, R"("levels": {"one": {"id": 1}},)",
                   R"("levels": {"one": {"id": 1}}, "worlds": [{"number": 1, "levels": ["one", "nobody"]}],)",
                   "project.json", 3, "a world lists levels by the names"},
        BrokenCase{"unknown grid symbol", &MiniMedia::grid, "####", "##q#", "levels/one.txt", 2,
                   "symbol 'q' in column 3"},
        BrokenCase{"legend names no template", &MiniMedia::levelJson, R"("P": "hero")", R"("P": "hero", "Q": "ghost")",
                   "levels/one.json", 2, "names no template: \"ghost\""},
        BrokenCase{"odd movie size", &MiniMedia::project, "[32, 16]", "[33, 16]", "project.json", 13, "each side even"},
        BrokenCase{"endless movie", &MiniMedia::project, R"("seconds": 0.5)", R"("seconds": 600)", "project.json", 13,
                   "from 0.25 to 10 seconds"},
        BrokenCase{"movie colour out of range", &MiniMedia::project, "[0, 0, 90]", "[0, 0, 300]", "project.json", 13,
                   "each 0 to 255"},
        BrokenCase{"unsafe movie name", &MiniMedia::project, R"("clip": {)", R"("../clip": {)", "project.json", 13,
                   "plain file name"},
        BrokenCase{"level includes an unknown group", &MiniMedia::levelJson, R"({"group": "row"})",
                   R"({"group": "rows"})", "levels/one.json", 5, "unknown group \"rows\""},
        BrokenCase{"group include with another member", &MiniMedia::levelJson, R"({"group": "row"})",
                   R"({"group": "row", "at": [1, 1]})", "levels/one.json", 5, "unknown member \"at\""},
        BrokenCase{"group that is no list", &MiniMedia::project, R"([{"template": "coins", "cell": [2, 0]}])",
                   R"({"template": "coins"})", "project.json", 15, "\"pickups\" must be an array of objects"},
        BrokenCase{"groups including each other", &MiniMedia::project, R"([{"template": "coins", "cell": [2, 0]}])",
                   R"([{"group": "row"}])", "project.json", 16,
                   "the group \"pickups\" includes itself: \"pickups\" > \"row\" > \"pickups\""},
        BrokenCase{"bad member of a group's object names the including level", &MiniMedia::project,
                   R"("cell": [2, 0])", R"("cel": [2, 0])", "project.json", 15,
                   "unknown member \"cel\" (in the group \"pickups\" included at "},
        BrokenCase{"group placed twice repeats its names", &MiniMedia::levelJson, R"({"group": "row"})",
                   R"({"group": "row"}, {"group": "row"})", "project.json", 16,
                   "the name \"last\" is taken (in the group \"row\" included at "}),
    [](auto const& info) {
        // The name shown for a case is built from `what`, since GoogleTest takes only letters,
        // digits and underscores: "bad note" becomes "bad_note". Two cases must not come out
        // alike, as names within a suite have to be unique.
        std::string name = info.param.what;
        for (char& c : name) {
            // The cast matters because isalnum is undefined for a negative char.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(JsonSourceTest, LinesAreThoseOfKeysAndOfArrayElements)
{
    Builder::JsonSource const source = Builder::JsonSource::Parse("x.json", "{\n\"a\": 1,\n\"b\": [\n  2,\n  {\"c\":\n 3}\n]\n}\n");
    using P = Builder::Json::json_pointer;
    EXPECT_EQ(source.LineOf(P("/a")), 2);
    EXPECT_EQ(source.LineOf(P("/b")), 3);
    EXPECT_EQ(source.LineOf(P("/b/0")), 4);
    EXPECT_EQ(source.LineOf(P("/b/1")), 5);
    EXPECT_EQ(source.LineOf(P("/b/1/c")), 5);
    // A member that is not there points at the object that lacks it.
    EXPECT_EQ(source.LineOf(P("/b/1/missing")), 5);
}

TEST(JsonSourceTest, AFileThatIsNotThereIsAnErrorOfThatFile)
{
    try {
        Builder::JsonSource::Load("/nonexistent/project.json");
        FAIL();
    } catch (SourceError const& e) {
        EXPECT_EQ(e.GetFile(), "/nonexistent/project.json");
        EXPECT_EQ(e.GetLine(), 0);
    }
}

// The build runs the builder program: a fault must make it fail with the
// file, line and fault on its error output, and write no bundle.
TEST(BuilderProgramTest, ASourceFaultFailsTheProgramWithFileAndLine)
{
    TestSupport::TempDir dir;
    MiniMedia media;
    media.grid = "..P.\n##q#\n";
    std::string const root = media.Write(dir);
    std::string const output = (dir.Path() / "out").string();
    std::string const errors = (dir.Path() / "errors.txt").string();
    // The quotes keep the shell from splitting a path with a space in it, and "2>" sends the error
    // output to a file the test can read.
    std::string const command = std::string(RUX_BINARY_DIR) + "/tools/rux-builder '" + root + "' '" + output +
                                "' 2> '" + errors + "'";
    int const status = std::system(command.c_str());
    // The shell also returns a nonzero status when it cannot start the program, so the message
    // below is what shows that the fault itself was found.
    EXPECT_NE(status, 0);
    std::ifstream in(errors);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string const message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find(root + "/levels/one.txt:2: symbol 'q' in column 3"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out/Media"));
}

TEST(BuilderProgramTest, GoodSourcesMakeAWholeBundle)
{
    TestSupport::TempDir dir;
    // The temporary MiniMedia is gone after this line, which does no harm: its texts are already
    // on disk and only the path is used.
    std::string const root = MiniMedia{}.Write(dir);
    std::string const output = (dir.Path() / "out").string();
    std::string const command = std::string(RUX_BINARY_DIR) + "/tools/rux-builder '" + root + "' '" + output + "'";
    // Stops here on failure, as the list of files would then only repeat that nothing was built.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The animation files are named by template id, 100 for the hero and 101 for the coins; level,
    // sample, music and movie keep their names from the sources. The font is in no source of the
    // sample, so the program has to supply it.
    for (char const* file : {"Media/project.pgame", "Media/Levels/one.plevel", "Media/Anims/100.panims",
                             "Media/Anims/101.panims", "Media/Samples/jump.wav", "Media/Music/tune.ogg",
                             "Media/Video/clip.mp4", "Media/Font/VeraBd.ttf"}) {
        EXPECT_TRUE(std::filesystem::exists(dir.Path() / "out" / file)) << file;
    }
}
