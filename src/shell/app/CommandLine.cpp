#include "shell/app/CommandLine.h"

#include "persistence/SaveFileError.h"
#include "shell/files/ClosedFolder.h"
#include "shell/files/NumberText.h"
#include "util/EscapedText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace App {

namespace {

namespace fs = std::filesystem;

template <typename T>
T ParseNumber(std::string const& option, std::string const& text, T min, T max)
{
    T value{};
    if (!ParseNumberText(text, value)) {
        throw CommandLineError(option + " needs a number, not \"" + ZUtil::Shortened(text) + "\"");
    }
    if (value < min || value > max) {
        throw CommandLineError(option + " must lie between " + std::to_string(min) + " and " + std::to_string(max));
    }
    return value;
}

void ParseSize(std::string const& text, ShellOptions& options)
{
    auto const x = text.find('x');
    if (x == std::string::npos) {
        throw CommandLineError("--size needs WIDTHxHEIGHT, not \"" + ZUtil::Shortened(text) + "\"");
    }
    options.width = ParseNumber<int>("--size", text.substr(0, x), 16, 16384);
    options.height = ParseNumber<int>("--size", text.substr(x + 1), 16, 16384);
    if (options.height > options.width) {
        throw CommandLineError("--size " + text + " is portrait; the game is drawn in landscape only, give the wider "
                               "side first (" + std::to_string(options.height) + "x" + std::to_string(options.width) +
                               ")");
    }
    options.sizeGiven = true;
}

// SCHEME:REST, the scheme a letter followed by letters, digits, '+', '-' or '.'.
bool LooksLikeUrl(std::string const& text)
{
    auto const colon = text.find(':');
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

void ParseLaunchUrl(std::string const& text, ShellOptions& options)
{
    if (!options.launchURL.empty()) {
        throw CommandLineError("only one launch URL may be given, not also \"" + ZUtil::Shortened(text) + "\"");
    }
    if (!LooksLikeUrl(text)) {
        throw CommandLineError("\"" + ZUtil::Shortened(text) + "\" is neither an option nor a URL (SCHEME:...) (rux --help lists the "
                               "options)");
    }
    options.launchURL = text;
}

void ParseScreenshot(std::string const& text, ShellOptions& options)
{
    auto const at = text.rfind('@');
    if (at == std::string::npos || at == 0) {
        throw CommandLineError("--screenshot needs DIR@INTERVAL, not \"" + ZUtil::Shortened(text) + "\"");
    }
    options.screenshotDir = text.substr(0, at);
    options.screenshotInterval = ParseNumber<std::uint64_t>("--screenshot", text.substr(at + 1), 1,
                                                            std::numeric_limits<std::uint32_t>::max());
}

std::string Absolute(std::string const& path)
{
    // Trailing separators go: the engine joins its paths with "/".
    std::string text = fs::absolute(fs::path(path)).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// A path as the system would reach it: absolute, its links resolved as far
// as they exist.
fs::path Resolved(std::string const& path)
{
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(fs::path(path)), error);
    return error ? fs::absolute(fs::path(path)).lexically_normal() : resolved;
}

bool IsInside(fs::path const& path, fs::path const& folder)
{
    auto const [end, unused] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

bool SameFile(std::string const& a, std::string const& b)
{
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

std::string Shown(fs::path const& path) { return "\"" + ZUtil::ShortenedPath(path.string()) + "\""; }

// What a path that is not a regular file is, in words.
std::string KindOf(fs::file_type type)
{
    switch (type) {
    case fs::file_type::directory:
        return "a folder";
    case fs::file_type::fifo:
        return "a fifo";
    case fs::file_type::character:
    case fs::file_type::block:
        return "a device";
    case fs::file_type::socket:
        return "a socket";
    default:
        return "not a regular file";
    }
}

// A system error's reason as the middle of a sentence: "permission denied".
std::string ReasonInWords(std::error_code const& error)
{
    std::string reason = error.message();
    if (!reason.empty()) {
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    }
    return reason;
}

// Why a file cannot be made in the folder, in words; nothing when it can.
std::optional<std::string> FolderRefusal(fs::path const& folder)
{
    std::error_code error;
    fs::file_status const status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found) {
        return "its folder " + Shown(folder) + " does not exist";
    }
    if (fs::exists(status) && !fs::is_directory(status)) {
        return Shown(folder) + " is not a folder";
    }
    if (!fs::exists(status)) {
        return "its folder " + Shown(folder) + " cannot be reached (" + ReasonInWords(error) + ")";
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "its folder " + Shown(folder) + " cannot be written (" +
               ReasonInWords(std::error_code(errno, std::generic_category())) + ")";
    }
    return std::nullopt;
}

// A recording replaces its file whole, so it must never be given one of the
// game's own files: the script it plays, or anything in the folders it reads
// and keeps its progress in (a database turned into a script loses all
// progress); nor anything but a regular file (a device, a fifo, a folder),
// which its rename would replace by a file. A symbolic link is refused too:
// the rename would replace the link, and writing through it would replace a
// file the player did not name.
void CheckRecordPath(ShellOptions const& options)
{
    std::string const shown = "\"" + ZUtil::Shortened(options.recordPath, 4096) + "\"";
    fs::path const record = Resolved(options.recordPath);
    auto const refuse = [&](std::string const& what) {
        throw CommandLineError("--record " + shown + " is " + what + ", which a recording must not replace; record to "
                               "a file outside the game's folders");
    };
    if (!options.scriptPath.empty() &&
        (record == Resolved(options.scriptPath) || SameFile(options.recordPath, options.scriptPath))) {
        refuse("the script being played");
    }
    std::pair<std::string const*, char const*> const folders[] = {
        {&options.documentsPath, "in the documents folder "},
        {&options.cloudPath, "in the cloud folder "},
        {&options.bundlePath, "in the game folder "},
    };
    for (auto const& [folder, what] : folders) {
        if (IsInside(record, Resolved(*folder))) {
            refuse(what + ZUtil::Shortened(*folder, 4096));
        }
    }
    std::error_code error;
    fs::file_status const status = fs::symlink_status(options.recordPath, error);
    if (fs::is_symlink(status)) {
        throw CommandLineError("the record file " + shown + " is a symbolic link, not a regular file; record to the "
                               "file it names or to a new name");
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        throw CommandLineError("the record file " + shown + " is " + KindOf(status.type()) +
                               ", not a regular file; record to a regular file or a new name");
    }
    if (std::optional<std::string> const why = FolderRefusal(record.parent_path())) {
        throw CommandLineError("the record file " + shown + " cannot be written: " + *why);
    }
}

// Only a regular file: a pipe or a device (/dev/zero) would never end.
void CheckScriptPath(std::string const& path)
{
    std::error_code error;
    fs::file_status const status = fs::status(path, error);
    if (fs::is_regular_file(status)) {
        return;
    }
    std::string const shown = "the script \"" + ZUtil::Shortened(path, 4096) + "\" ";
    if (status.type() == fs::file_type::not_found) {
        throw CommandLineError(shown + "cannot be read: it is missing");
    }
    if (fs::exists(status)) {
        throw CommandLineError(shown + "is not a regular file");
    }
    throw CommandLineError(shown + "cannot be read: " + ReasonInWords(error));
}

// A folder a run makes, as its messages name it: given with its option, or
// one the player did not name, said as the default with where it comes from
// and what to do.
struct FolderToMake {
    char const* option; // "--documents"
    bool given;
    std::string name; // for a default: "the documents folder"
    std::string from; // for a default: its place in words ("where progress is kept by default (...)")
};

FolderToMake DocumentsFolder(ShellOptions const& options)
{
    return {"--documents", options.documentsGiven, "the documents folder",
            "where progress is kept by default" +
                (options.documentsFrom.empty() ? std::string() : " (" + options.documentsFrom + ")")};
}

FolderToMake CloudFolder(ShellOptions const& options)
{
    return {"--cloud-dir", options.cloudGiven, "the cloud folder", "kept in the documents folder by default"};
}

FolderToMake ScreenshotFolder() { return {"--screenshot", true, {}, {}}; }

// unwritable: the folder above it that this user may not add to, where that
// is why.
[[noreturn]] void FolderCannotBeMade(FolderToMake const& folder, std::string const& path, std::string const& why,
                                     std::optional<fs::path> const& unwritable = std::nullopt)
{
    if (folder.given) {
        throw CommandLineError(std::string(folder.option) + " folder " + Shown(path) + " cannot be made: " + why);
    }
    std::string const make = unwritable ? "make " + Shown(*unwritable) + " writable, or " : "";
    throw CommandLineError(folder.name + " " + Shown(path) + ", " + folder.from + ", cannot be made: " + why + "; " +
                           make + "give another folder with " + folder.option + " DIR");
}

// A folder of the run's that lies in a folder this user may not enter (or
// is one): there, but out of reach.
[[noreturn]] void FolderClosed(FolderToMake const& folder, std::string const& path, ClosedFolder const& closed)
{
    std::string const why = closed.Refusal() + "; " + closed.Remedy();
    if (folder.given) {
        throw CommandLineError(std::string(folder.option) + " folder " + Shown(path) + " cannot be used: " + why);
    }
    throw CommandLineError(folder.name + " " + Shown(path) + ", " + folder.from + ", cannot be used: " + why +
                           ", or give another folder with " + folder.option + " DIR");
}

// Refuses a folder that neither exists nor can be made, before any is made:
// no folder on its path may be closed to this user, and the nearest part of
// its path that exists must be a folder this user may add to.
void CheckFolderCanBeMade(FolderToMake const& role, std::string const& path)
{
    if (std::optional<ClosedFolder> const closed = FirstClosedFolder(path)) {
        FolderClosed(role, path, *closed);
    }
    fs::path const folder = fs::absolute(fs::path(path));
    for (fs::path part = folder;; part = part.parent_path()) {
        std::error_code error;
        fs::file_status const status = fs::status(part, error);
        if (fs::is_directory(status)) {
            if (part != folder && ::access(part.c_str(), W_OK | X_OK) != 0) {
                FolderCannotBeMade(role, path, Shown(part) + " cannot be written", part);
            }
            return;
        }
        std::error_code unused;
        if (fs::exists(status) || fs::is_symlink(fs::symlink_status(part, unused))) {
            FolderCannotBeMade(role, path, Shown(part) + " is not a folder");
        }
        if (status.type() != fs::file_type::not_found) {
            FolderCannotBeMade(role, path, error.message());
        }
        if (part == part.parent_path()) {
            return;
        }
    }
}

// Makes a folder and the folders above it that are missing; those this call
// made are added to `made`.
void MakeFolder(FolderToMake const& role, std::string const& path, std::vector<fs::path>& made)
{
    fs::path part;
    for (fs::path const& name : fs::absolute(fs::path(path))) {
        part /= name;
        std::error_code error;
        if (fs::is_directory(part, error)) {
            continue;
        }
        if (::mkdir(part.c_str(), 0777) == 0) {
            made.push_back(part);
        } else if (int const why = errno; why != EEXIST || !fs::is_directory(part, error)) {
            FolderCannotBeMade(role, path, std::generic_category().message(why));
        }
    }
}

bool IsAbsolute(char const* path) { return path != nullptr && path[0] == '/'; }

// The folder under a home (or data) folder, without doubling its separator.
std::string Under(std::string folder, char const* name)
{
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder + name;
}

// Why HOME does not name the home folder, in words.
std::string HomeUnusable(char const* home)
{
    if (home == nullptr) {
        return "HOME is not set";
    }
    if (home[0] == '\0') {
        return "HOME is empty";
    }
    return "HOME (" + Shown(home) + ") is not an absolute path";
}

DocumentsDefault From(std::string folder, std::string from)
{
    DocumentsDefault documents(std::move(folder));
    documents.from = std::move(from);
    return documents;
}

// Why the password database names no home folder that can be taken;
// nothing when it does.
std::optional<std::string> PasswordHomeUnusable(std::optional<PasswordEntry> const& entry)
{
    if (!entry) {
        return "the password database has no entry for this user (uid " + std::to_string(::getuid()) + ")";
    }
    std::string const names = "the password database names for user " + ZUtil::Shortened(entry->user) + " ";
    if (entry->home.empty()) {
        return names + "no home folder";
    }
    std::string const home = names + "the home folder " + Shown(entry->home);
    if (entry->home[0] != '/') {
        return home + ", which is not an absolute path";
    }
    std::error_code error;
    fs::file_status const status = fs::status(entry->home, error);
    if (status.type() == fs::file_type::not_found) {
        return home + ", which does not exist";
    }
    if (fs::exists(status) && !fs::is_directory(status)) {
        return home + ", which is not a folder";
    }
    if (!fs::exists(status)) {
        return home + ", which cannot be reached (" + ReasonInWords(error) + ")";
    }
    return std::nullopt;
}

// The default documents folder as --help tells it, written out: the help
// is written as it is, not as a line of the log.
std::string DocumentsDefaultInWords(DocumentsDefault const& documents)
{
    bool const none = documents.path.empty() && !documents.whyNone.empty();
    return ZUtil::WrittenOut(none ? "none: " + documents.whyNone : ZUtil::ShortenedPath(documents.path));
}

// The default game folder, and whether it holds a game.
std::string DefaultBundleNote(ShellDefaults const& defaults)
{
    if (defaults.bundlePath.empty() && !defaults.whyNoBundle.empty()) {
        return ZUtil::WrittenOut("none: " + defaults.whyNoBundle) + ")\n";
    }
    std::error_code error;
    bool const found = fs::is_directory(fs::path(defaults.bundlePath) / "Media", error);
    std::string const folder = ZUtil::WrittenOut(ZUtil::ShortenedPath(defaults.bundlePath));
    if (found) {
        return folder + ")\n";
    }
    bool const closed = FirstClosedFolder(defaults.bundlePath + "/Media").has_value();
    return folder + (closed ? ", which this user cannot read)\n" : ", which holds no Media/)\n");
}

// A clause as a sentence of its own: capitalised, with its full stop.
std::string Sentence(std::string clause)
{
    if (!clause.empty()) {
        clause[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(clause[0])));
    }
    return clause + ".";
}

// Why the game folder cannot be started from. A default one missing is the
// game's data missing: a player who started it from a menu gave no folder,
// and is told what brings it back.
GameFolderError GameFolderRefusal(ShellOptions const& options)
{
    std::error_code error;
    std::string const what = fs::exists(options.bundlePath, error) ? "is not a folder" : "does not exist";
    if (options.bundleGiven) {
        std::string const line = "the game folder " + Shown(options.bundlePath) + " given with --bundle " + what;
        return {line, {Sentence(line)}};
    }
    std::string const missing =
        "the game's data is missing: it was looked for in " + Shown(options.bundlePath) + ", which " + what;
    if (options.gameRestore.empty()) {
        return {missing, {Sentence(missing)}};
    }
    return {missing + "; " + options.gameRestore, {Sentence(missing), Sentence(options.gameRestore)}};
}

// A game folder that is there but out of this user's reach, or whose Media/
// is: neither missing nor brought back by reinstalling or building, but for
// the owner of the folder at fault to open.
GameFolderError GameFolderClosed(ShellOptions const& options, ClosedFolder const& closed)
{
    std::string const refusal =
        options.bundleGiven
            ? "the game folder " + Shown(options.bundlePath) + " given with --bundle cannot be read: " + closed.Refusal()
            : "the game's data cannot be read: it was looked for in " + Shown(options.bundlePath) + ", and " +
                  closed.Refusal();
    return {refusal + "; " + closed.Remedy(), {Sentence(refusal), Sentence(closed.Remedy())}};
}

} // namespace

DocumentsDefault DocumentsDefault::None(std::string why)
{
    DocumentsDefault none{std::string()};
    none.whyNone = std::move(why);
    return none;
}

std::optional<PasswordEntry> RealUsersPasswordEntry() { return PasswordEntryOf(::getuid()); }

DocumentsDefault DefaultDocumentsPath(char const* xdgDataHome, char const* home, PasswordLookup const& passwordEntry)
{
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    if (IsAbsolute(xdgDataHome)) {
        return From(Under(xdgDataHome, "/rux"), "XDG_DATA_HOME/rux");
    }
    if (IsAbsolute(home)) {
        return From(Under(home, "/.local/share/rux"), "HOME/.local/share/rux");
    }
    // A relative home would be taken from whatever folder the game was
    // started in: the user's own entry says where home is.
    std::optional<PasswordEntry> const entry = passwordEntry();
    if (std::optional<std::string> const why = PasswordHomeUnusable(entry)) {
        return DocumentsDefault::None("there is no home folder to keep progress in: " + HomeUnusable(home) + ", and " +
                                      *why + "; give a folder with --documents DIR, or set HOME");
    }
    return From(Under(entry->home, "/.local/share/rux"),
                ".local/share/rux in the home folder the password database names, as " + HomeUnusable(home));
}

std::string CommandLineHelp(ShellDefaults const& defaults)
{
    return "Usage: rux [options] [URL]\n"
           "Runs the Rux game: in a window, or with --headless (or with no display) off screen.\n"
           "A URL given is handed to the game as the address it was opened with.\n"
           "\n"
           "  --bundle DIR         the game's folder, holding Media/ (default " + DefaultBundleNote(defaults) +
           "  --documents DIR      where progress is kept (default " +
           DocumentsDefaultInWords(defaults.documents) + ")\n"
           "  --cloud-dir DIR      the cloud folder: progress shared with the games that use it too, e.g.\n"
           "                       a folder synced between machines (default DOCUMENTS/cloud)\n"
           "  --size WxH           the window (or headless frame) size in pixels (default 960x640, or for a\n"
           "                       window the largest of that shape that fits the screen)\n"
           "  --headless           draw off screen with no window and no sound card; one 1/60 s step per frame\n"
           "  --frames N           stop after N frames\n"
           "  --script FILE        play the timed input events of FILE (its format is in\n"
           "                       " + ZUtil::WrittenOut(ZUtil::ShortenedPath(defaults.scriptFormat)) + ")\n"
           "  --screenshot DIR@K   write every K-th frame to DIR as frame-NNNNNN.png\n"
           "  --record FILE        write this session's input to FILE as a script\n"
           "  --seed N             the seed of the level's random numbers\n"
           "  --fps                print the frames drawn each second\n"
           "  --version            print the version\n"
           "  --help               this text\n";
}

std::string VersionText() { return std::string("rux ") + RUX_VERSION + "\n"; }

ShellOptions ParseCommandLine(std::vector<std::string> const& arguments, ShellDefaults const& defaults)
{
    ShellOptions options;
    options.bundlePath = defaults.bundlePath;
    options.gameRestore = defaults.gameRestore;
    options.documentsPath = defaults.documents.path;
    options.documentsFrom = defaults.documents.from;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::string value;
        bool hasInlineValue = false;
        if (auto const equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
            hasInlineValue = true;
        }
        auto const takeValue = [&]() -> std::string {
            if (hasInlineValue) {
                return value;
            }
            if (i + 1 >= arguments.size()) {
                throw CommandLineError(option + " needs a value");
            }
            return arguments[++i];
        };
        auto const noValue = [&] {
            if (hasInlineValue) {
                throw CommandLineError(option + " takes no value");
            }
        };
        if (option == "--help" || option == "-h") {
            noValue();
            options.help = true;
        } else if (option == "--version") {
            noValue();
            options.version = true;
        } else if (option == "--bundle") {
            options.bundlePath = takeValue();
            options.bundleGiven = true;
        } else if (option == "--documents") {
            options.documentsPath = takeValue();
            options.documentsGiven = true;
        } else if (option == "--cloud-dir") {
            options.cloudPath = takeValue();
            options.cloudGiven = true;
            if (options.cloudPath.empty()) {
                throw CommandLineError("--cloud-dir cannot be empty");
            }
        } else if (option == "--size") {
            ParseSize(takeValue(), options);
        } else if (option == "--headless") {
            noValue();
            options.headless = true;
        } else if (option == "--frames") {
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
            throw CommandLineError("unknown option \"" + ZUtil::Shortened(arguments[i]) + "\" (rux --help lists the options)");
        }
    }
    if (!options.documentsGiven && !defaults.documents.whyNone.empty()) {
        if (options.help || options.version) {
            return options; // --help says why there is no default; --version needs none
        }
        throw CommandLineError(defaults.documents.whyNone);
    }
    if (!options.bundleGiven && !defaults.whyNoBundle.empty()) {
        if (options.help || options.version) {
            return options; // --help says why there is no default
        }
        throw CommandLineError(defaults.whyNoBundle);
    }
    if (options.bundlePath.empty() || options.documentsPath.empty()) {
        throw CommandLineError("the bundle and documents folders cannot be empty");
    }
    options.bundlePath = Absolute(options.bundlePath);
    options.documentsPath = Absolute(options.documentsPath);
    options.cloudPath = options.cloudPath.empty() ? options.documentsPath + "/cloud" : Absolute(options.cloudPath);
    return options;
}

void CheckPaths(ShellOptions const& options)
{
    if (std::optional<ClosedFolder> const closed = FirstClosedFolder(options.bundlePath + "/Media")) {
        throw GameFolderClosed(options, *closed);
    }
    std::error_code error;
    if (!fs::is_directory(options.bundlePath, error)) {
        throw GameFolderRefusal(options);
    }
    if (!options.scriptPath.empty()) {
        CheckScriptPath(options.scriptPath);
    }
    if (!options.recordPath.empty()) {
        CheckRecordPath(options);
    }
    CheckFolderCanBeMade(DocumentsFolder(options), options.documentsPath);
    if (std::optional<std::string> const why = FolderTooLongForSaveFiles(options.documentsPath)) {
        throw CommandLineError(*why + "; choose a shorter folder with --documents DIR");
    }
    CheckFolderCanBeMade(CloudFolder(options), options.cloudPath);
    if (!options.screenshotDir.empty()) {
        CheckFolderCanBeMade(ScreenshotFolder(), options.screenshotDir);
    }
}

void MakeFolders(ShellOptions const& options)
{
    std::vector<fs::path> made;
    try {
        MakeFolder(DocumentsFolder(options), options.documentsPath, made);
        MakeFolder(CloudFolder(options), options.cloudPath, made);
        if (!options.screenshotDir.empty()) {
            MakeFolder(ScreenshotFolder(), options.screenshotDir, made);
        }
    } catch (CommandLineError const&) {
        // A refused run leaves nothing behind: the folders it made go again,
        // the deepest first, each only while it is still empty.
        for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
            ::rmdir(folder->c_str());
        }
        throw;
    }
}

} // namespace App
