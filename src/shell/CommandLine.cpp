/*
 * Turns the program's arguments into ShellOptions, then checks and prepares the paths they name.
 * Parsing starts from the given defaults, lets each argument overwrite its field, and makes the
 * bundle, documents and cloud paths absolute at the end. It touches no folder; CheckPaths does
 * that afterwards and relies on the finished options. Bad input in either step is reported by
 * throwing CommandLineError with a message that names the option or path.
 */
#include "shell/CommandLine.h"

#include "shell/NumberText.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>

namespace App {

namespace {

namespace fs = std::filesystem;

// Both bounds are inclusive. Text that is not a number and a number out of range give different
// messages, each starting with the option's name.
template <typename T>
T ParseNumber(std::string const& option, std::string const& text, T min, T max)
{
    T value{};
    if (!ParseNumberText(text, value)) {
        throw CommandLineError(option + " needs a number, not \"" + text + "\"");
    }
    if (value < min || value > max) {
        throw CommandLineError(option + " must lie between " + std::to_string(min) + " and " + std::to_string(max));
    }
    return value;
}

// "960x640" splits at index 3 into width 960 and height 640. "640x960" parses too but is refused
// as portrait, and the message suggests 960x640. A square size passes.
void ParseSize(std::string const& text, ShellOptions& options)
{
    auto const x = text.find('x');
    if (x == std::string::npos) {
        throw CommandLineError("--size needs WIDTHxHEIGHT, not \"" + text + "\"");
    }
    options.width = ParseNumber<int>("--size", text.substr(0, x), 16, 16384);
    options.height = ParseNumber<int>("--size", text.substr(x + 1), 16, 16384);
    if (options.height > options.width) {
        throw CommandLineError("--size " + text + " is portrait; the game is drawn in landscape only, give the wider "
                               "side first (" + std::to_string(options.height) + "x" + std::to_string(options.width) +
                               ")");
    }
}

// SCHEME:REST, the scheme a letter followed by letters, digits, '+', '-' or '.'.
bool LooksLikeUrl(std::string const& text)
{
    auto const colon = text.find(':');
    // The cast is needed because the character tests are undefined for negative char values, which
    // bytes above 127 can be.
    if (colon == std::string::npos || colon == 0 || std::isalpha(static_cast<unsigned char>(text[0])) == 0) {
        return false;
    }
    for (std::size_t i = 1; i < colon; ++i) {
        char const c = text[i];
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// The URL field doubles as the sign that one was already given, so a second is refused whatever it
// holds.
void ParseLaunchUrl(std::string const& text, ShellOptions& options)
{
    if (!options.launchURL.empty()) {
        throw CommandLineError("only one launch URL may be given, not also \"" + text + "\"");
    }
    if (!LooksLikeUrl(text)) {
        throw CommandLineError("\"" + text + "\" is neither an option nor a URL (SCHEME:...) (rux --help lists the "
                               "options)");
    }
    options.launchURL = text;
}

void ParseScreenshot(std::string const& text, ShellOptions& options)
{
    // The last '@' separates the parts, so the folder's name may contain one: "a@b@30" gives
    // folder "a@b" and interval 30. An '@' at the start would leave the folder empty and is
    // refused.
    auto const at = text.rfind('@');
    if (at == std::string::npos || at == 0) {
        throw CommandLineError("--screenshot needs DIR@INTERVAL, not \"" + text + "\"");
    }
    options.screenshotDir = text.substr(0, at);
    options.screenshotInterval = ParseNumber<std::uint64_t>("--screenshot", text.substr(at + 1), 1,
                                                            std::numeric_limits<std::uint32_t>::max());
}

std::string Absolute(std::string const& path)
{
    // Trailing separators go: the engine joins its paths with "/".
    std::string text = fs::absolute(fs::path(path)).lexically_normal().string();
    // The length test keeps the root folder "/" from becoming empty.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// A folder that already exists is accepted. The system's reason is added to the message only when
// there is one.
void MakeFolder(std::string const& option, std::string const& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    if (error || !fs::is_directory(path)) {
        throw CommandLineError(option + " folder \"" + path + "\" cannot be made" +
                               (error ? ": " + error.message() : std::string()));
    }
}

} // namespace

std::string DefaultDocumentsPath(char const* xdgDataHome, char const* home)
{
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
        return std::string(xdgDataHome) + "/rux";
    }
    // An unset or empty home falls back to the current folder, giving "./.local/share/rux".
    return std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.local/share/rux";
}

// Only the bundle and documents defaults are filled in from the argument. The other defaults are
// plain text here, so changing one elsewhere means changing it here too.
std::string CommandLineHelp(ShellDefaults const& defaults)
{
    return "Usage: rux [options] [URL]\n"
           "Runs the Rux game: in a window, or with --headless (or with no display) off screen.\n"
           "A URL given is handed to the game as the address it was opened with.\n"
           "\n"
           "  --bundle DIR         the game's folder, holding Media/ (default " + defaults.bundlePath + ")\n"
           "  --documents DIR      where progress is kept (default " + defaults.documentsPath + ")\n"
           "  --cloud-dir DIR      the cloud folder: progress shared with the games that use it too, e.g.\n"
           "                       a folder synced between machines (default DOCUMENTS/cloud)\n"
           "  --size WxH           the window (or headless frame) size in pixels (default 960x640)\n"
           "  --headless           draw off screen with no window and no sound card; one 1/60 s step per frame\n"
           "  --frames N           stop after N frames\n"
           "  --script FILE        play the timed input events of FILE (format in the README)\n"
           "  --screenshot DIR@K   write every K-th frame to DIR as frame-NNNNNN.png\n"
           "  --record FILE        write this session's input to FILE as a script\n"
           "  --seed N             the seed of the level's random numbers\n"
           "  --fps                print the frames drawn each second\n"
           "  --help               this text\n";
}

// Arguments are taken from left to right, and a repeated option that takes a value replaces the
// earlier one. Parsing goes on after --help, so a bad argument beside it still throws.
ShellOptions ParseCommandLine(std::vector<std::string> const& arguments, ShellDefaults const& defaults)
{
    ShellOptions options;
    options.bundlePath = defaults.bundlePath;
    options.documentsPath = defaults.documentsPath;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::string value;
        bool hasInlineValue = false;
        // Only arguments starting with "--" are split, which keeps a URL with '=' in its query
        // whole. The split is at the first '=': "--record=a=b" gives the value "a=b".
        if (auto const equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
            hasInlineValue = true;
        }
        // Call this at most once per option: without an inline value it advances the loop's own
        // index, so that the value isn't read again as an argument. The next argument is taken as
        // it stands, even if it begins with a dash.
        auto const takeValue = [&]() -> std::string {
            if (hasInlineValue) {
                return value;
            }
            if (i + 1 >= arguments.size()) {
                throw CommandLineError(option + " needs a value");
            }
            return arguments[++i];
        };
        // Flags call this so that "--headless=no" is refused instead of switching headless on.
        auto const noValue = [&] {
            if (hasInlineValue) {
                throw CommandLineError(option + " takes no value");
            }
        };
        if (option == "--help" || option == "-h") {
            noValue();
            options.help = true;
        } else if (option == "--bundle") {
            options.bundlePath = takeValue();
        } else if (option == "--documents") {
            options.documentsPath = takeValue();
        } else if (option == "--cloud-dir") {
            options.cloudPath = takeValue();
            if (options.cloudPath.empty()) {
                throw CommandLineError("--cloud-dir cannot be empty");
            }
        } else if (option == "--size") {
            ParseSize(takeValue(), options);
        } else if (option == "--headless") {
            noValue();
            options.headless = true;
        } else if (option == "--frames") {
            // Zero is refused here, while --seed below accepts it.
            options.frames = ParseNumber<std::uint64_t>(option, takeValue(), 1, std::numeric_limits<std::uint64_t>::max());
        } else if (option == "--script") {
            options.scriptPath = takeValue();
        } else if (option == "--screenshot") {
            ParseScreenshot(takeValue(), options);
        } else if (option == "--record") {
            options.recordPath = takeValue();
        } else if (option == "--seed") {
            options.seed = ParseNumber<std::uint32_t>(option, takeValue(), 0, std::numeric_limits<std::uint32_t>::max());
        } else if (option == "--fps") {
            noValue();
            options.showFps = true;
        } else if (option.rfind("-", 0) != 0) {
            ParseLaunchUrl(arguments[i], options);
        } else {
            throw CommandLineError("unknown option \"" + arguments[i] + "\" (rux --help lists the options)");
        }
    }
    // This must come before Absolute, which works on a real path; an inline "--bundle=" is one way
    // to get an empty one.
    if (options.bundlePath.empty() || options.documentsPath.empty()) {
        throw CommandLineError("the bundle and documents folders cannot be empty");
    }
    options.bundlePath = Absolute(options.bundlePath);
    options.documentsPath = Absolute(options.documentsPath);
    // The default is derived after the loop, so it follows --documents wherever that stood: "/d"
    // gives "/d/cloud".
    options.cloudPath = options.cloudPath.empty() ? options.documentsPath + "/cloud" : Absolute(options.cloudPath);
    return options;
}

// The game folder and the script are only read, so they are checked first: if either fails, no
// folder has been made yet.
void CheckPaths(ShellOptions const& options)
{
    std::error_code error;
    if (!fs::is_directory(options.bundlePath, error)) {
        throw CommandLineError("the game folder \"" + options.bundlePath +
                               "\" does not exist (give it with --bundle DIR)");
    }
    if (!options.scriptPath.empty() && !std::ifstream(options.scriptPath)) {
        throw CommandLineError("the script \"" + options.scriptPath + "\" cannot be read");
    }
    MakeFolder("--documents", options.documentsPath);
    MakeFolder("--cloud-dir", options.cloudPath);
    if (!options.screenshotDir.empty()) {
        MakeFolder("--screenshot", options.screenshotDir);
    }
    if (!options.recordPath.empty()) {
        // Append mode tests for write access without emptying a recording that is already there;
        // it creates the file if there is none.
        std::ofstream probe(options.recordPath, std::ios::app);
        if (!probe) {
            throw CommandLineError("the record file \"" + options.recordPath + "\" cannot be written");
        }
    }
}

} // namespace App
