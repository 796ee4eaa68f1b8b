// Targets for the text files people write by hand: input scripts, which
// headless runs replay, and the sample game's sources (project.json, each
// level's JSON and grid), which the builder reads.

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzTargets.h"

#include "builder/Bundle.h"
#include "builder/Sample.h"
#include "builder/SourceError.h"
#include "shell/script/InputScript.h"

#include "assetwriter/LevelWriter.h"
#include "assetwriter/StreamWriter.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace Fuzz {

namespace {

// Runs arbitrary bytes through the input script parser and through the sample game loader, and
// supplies starting inputs for both. Each run returns true when the reader accepts the input and
// false when it refuses it with its own error type; other exceptions pass on to the caller. A
// script that parses must also survive being written and read back. For the sample game, one input
// is split into named files in a scratch folder, which is then loaded. Its seeds are packed by the
// matching join, so splitting and joining must agree on the header format.
std::string Text(Bytes const& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The sample sources travel as one input: each file as a header line
// "==> NAME <==" followed by its text, as `head` prints several files.
std::string_view const HeaderStart = "==> ";
std::string_view const HeaderEnd = " <==";

// Only the files the builder reads, so an input writes nothing else.
bool IsSourceName(std::string const& name)
{
    if (name == "project.json") {
        return true;
    }
    std::string_view const folder = "levels/";
    // The bare folder name "levels/" is refused here, so the file part below has at least one
    // character.
    if (name.size() <= folder.size() || name.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    std::string const file = name.substr(folder.size());
    // A slash is not among the accepted characters, so "levels/a/b" fails and a name cannot leave
    // the folder. Dots are accepted, which is why "." and ".." need their own test. The cast is
    // needed because isalnum is undefined for negative char values.
    return file != "." && file != ".." && std::all_of(file.begin(), file.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
           });
}

// Keeps the files in input order and does not filter names or merge repeated ones; the caller
// picks which to write.
std::vector<std::pair<std::string, std::string>> SplitSources(std::string const& input)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::istringstream lines(input);
    std::string line;
    while (std::getline(lines, line)) {
        // The size test demands a name of at least one character. It also keeps the two markers
        // from sharing a space: "==> <==" starts and ends correctly, yet has only 7 characters,
        // and the length taken below would wrap around.
        if (line.size() > HeaderStart.size() + HeaderEnd.size() && line.starts_with(HeaderStart) &&
            line.ends_with(HeaderEnd)) {
            // For "==> project.json <==", 20 characters long, this takes 20 - 4 - 4 = 12
            // characters from position 4.
            files.emplace_back(line.substr(HeaderStart.size(), line.size() - HeaderStart.size() - HeaderEnd.size()),
                               std::string());
        } else if (!files.empty()) {
            // Lines before the first header belong to no file and are dropped. getline removes the
            // newline, so it is put back; a last line that had none gains one.
            files.back().second += line + "\n";
        }
    }
    return files;
}

std::string JoinSources(std::vector<std::pair<std::string, std::string>> const& files)
{
    std::string input;
    for (auto const& [name, text] : files) {
        input += std::string(HeaderStart) + name + std::string(HeaderEnd) + "\n" + text;
        // The next header is recognized only at the start of a line, so a text without a final
        // newline gets one: "{}" is packed as "{}" and a newline. An empty text needs none, as its
        // header line already ends.
        if (!text.empty() && text.back() != '\n') {
            input += "\n";
        }
    }
    return input;
}

std::vector<std::pair<std::string, std::string>> MediaFiles(std::filesystem::path const& media)
{
    std::vector<std::pair<std::string, std::string>> files = {
        {"project.json", Text(ReadWholeFile((media / "project.json").string()))}};
    std::vector<std::filesystem::path> levels;
    for (auto const& entry : std::filesystem::directory_iterator(media / "levels")) {
        levels.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting gives the same seed for the same files.
    std::sort(levels.begin(), levels.end());
    for (auto const& level : levels) {
        files.emplace_back("levels/" + level.filename().string(), Text(ReadWholeFile(level.string())));
    }
    return files;
}

} // namespace

bool RunInputScript(std::uint8_t const* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<char const*>(data), size));
    App::InputScript script;
    try {
        script = App::InputScript::Parse(in, "fuzz.txt");
    } catch (App::InputScriptError const&) {
        // A refused script is an ordinary outcome, not a failure.
        return false;
    }
    // What the recorder writes must read back: once written, a script
    // writes the same text again.
    std::ostringstream first;
    script.Write(first);
    std::istringstream again(first.str());
    std::ostringstream second;
    // This second parse stands outside the try block on purpose of the check: if the parser
    // refuses text that Write made, the error reaches the caller.
    App::InputScript::Parse(again, "written.txt").Write(second);
    // The two written texts are compared, not the input with the first, since the input may hold
    // comments and spacing that Write need not keep.
    if (second.str() != first.str()) {
        throw std::logic_error("a written script reads back as another:\n" + first.str() + "----\n" + second.str());
    }
    return true;
}

std::vector<Bytes> InputScriptSeeds()
{
    // The example of docs/scripts.md, then a script our writer makes.
    std::string const example = "30 key spc down          # NAME as the engine names keys\n"
                                "36 key spc up\n"
                                "40 button 0 1 down\n"
                                "50 axis 0 x -100\n"
                                "60 pointer down 480 320\n"
                                "61 pointer up 480 320\n"
                                "70 prompt yes\n";
    App::InputScript script;
    App::ScriptEvent key;
    key.frame = 3;
    App::CodeFromName("rght", key.device.code);
    key.device.kind = App::DeviceEvent::Kind::KeyDown;
    script.Add(key);
    App::ScriptEvent pointer;
    pointer.kind = App::ScriptEvent::Kind::Pointer;
    // Shares frame 9 with the axis event below, so the written seed has two events on one frame.
    pointer.frame = 9;
    pointer.pointer = 1;
    pointer.x = 12.5;
    pointer.y = 630.25;
    script.Add(pointer);
    App::ScriptEvent axis;
    axis.frame = 9;
    axis.device.kind = App::DeviceEvent::Kind::AxisMoved;
    axis.device.joystick = 1;
    App::CodeFromName("dpdY", axis.device.code);
    axis.device.value = -37.5f;
    script.Add(axis);
    std::ostringstream out;
    script.Write(out);
    std::string const written = out.str();
    return {Bytes(example.begin(), example.end()), Bytes(written.begin(), written.end())};
}

bool RunSampleSources(std::uint8_t const* data, std::size_t size)
{
    Environment& environment = Environment::Get();
    std::filesystem::path const media = environment.FreshFolder("media");
    // Made even when the input names no level file, so the loader finds the folder there in every
    // run.
    std::filesystem::create_directories(media / "levels");
    for (auto const& [name, text] : SplitSources(std::string(reinterpret_cast<char const*>(data), size))) {
        // Other names are skipped without refusing the input; the remaining files are still
        // loaded.
        if (IsSourceName(name)) {
            environment.WriteScratchFile("media/" + name, Bytes(text.begin(), text.end()));
        }
    }
    try {
        Builder::SampleGame const game = Builder::LoadSampleGame(media.string());
        // What the builder makes of the sources next, short of drawing and
        // synthesizing: the level streams, the art and the behaviours named.
        for (Builder::LevelSource const& level : game.levels) {
            // Each level gets a new stream, and what is written is discarded: only the conversion
            // is being exercised.
            AssetWriter::StreamWriter stream;
            AssetWriter::WriteLevel(stream, Builder::MakeLevelRecord(level));
        }
        // The results of these two calls are dropped as well; they run inside the try block, so a
        // SourceError from either counts as a refusal.
        game.AnimationSets();
        game.BehaviourNames();
        return true;
    } catch (Builder::SourceError const&) {
        return false;
    }
}

std::vector<Bytes> SampleSourcesSeeds()
{
    // A small game of one level, quick to read, then the sample game's own
    // sources whole.
    std::string const small = JoinSources({
        {"project.json",
         R"({
  "properties": {"startLevel": "@mini", "version": "1"},
  "worlds": [{"number": 1, "levels": ["mini"]}],
  "levels": {"mini": {"id": 7, "properties": {"toboLevelName": "Mini", "music": "@theme"}}},
  "templates": {
    "hero": {"id": 100001, "art": "hero", "size": [28, 28], "z": 10,
             "behaviours": [{"class": "RuxPlayerBehaviour", "properties": {"jumpHeight": 80, "fixedRotation": 1}}]},
    "camera": {"id": 100002, "type": "camera",
               "behaviours": [{"class": "FollowObjectBehaviour", "properties": {"ClassToFollow": "@hero"}}]},
    "coins": {"id": 100010, "type": "matrix", "art": "coin", "size": [16, 16],
              "properties": {"actletWidth": 16, "actletHeight": 16}, "behaviours": [{"class": "CoinGroupBehaviour"}]},
    "label": {"id": 100011, "type": "text", "size": [80, 24], "properties": {"text": "0", "fontSize": 16}}
  },
  "samples": {"coin": {"file": "coin.wav", "voices": [{"wave": "square", "from": 880, "to": 1320, "length": 0.1}]}},
  "music": {"theme": {"id": 5, "tempo": 120, "tracks": [{"wave": "saw", "notes": "C4 E4 G4 - C5 . . -"}]}}
}
)"},
        {"levels/mini.json",
         R"({"world": 2, "background": "sky", "legend": {"P": "hero", "c": "coins"},
 "objects": [{"template": "camera", "cell": [3, 1]},
             {"template": "coins", "at": [100, 80], "size": [48, 16], "name": "row", "layer": "secret"},
             {"template": "label", "cell": [1.5, 0], "layer": "hud", "properties": {"text": "Mini"}}]}
)"},
        {"levels/mini.txt", "XXXXXXXXXX\nX........X\nX.P..c.~.X\nX###==##BX\nXXXXXXXXXX\n"},
    });
    // Read from the source tree at run time, so the seed follows the sample game as it changes; a
    // missing levels folder makes the directory iterator throw.
    std::string const whole = JoinSources(MediaFiles(std::filesystem::path(RUX_SOURCE_DIR) / "media"));
    return {Bytes(small.begin(), small.end()), Bytes(whole.begin(), whole.end())};
}

} // namespace Fuzz
