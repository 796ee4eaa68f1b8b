#pragma once

#include "shell/files/PasswordEntry.h"
#include "util/Exceptions.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace App {

// The rux program's options.
struct ShellOptions {
    std::string bundlePath;    // the folder that holds Media/
    std::string gameRestore;   // what brings the default folder's data back (ShellDefaults)
    bool bundleGiven = false; // --bundle named the game folder
    std::string documentsPath; // where the progress databases live
    bool documentsGiven = false; // --documents named it; else the default, from documentsFrom
    std::string documentsFrom;   // where the default comes from, in words (DocumentsDefault)
    std::string cloudPath;     // the cloud folder (default: "cloud" in the documents folder)
    bool cloudGiven = false;   // --cloud-dir named it
    int width = 960;
    int height = 640;
    bool sizeGiven = false; // --size was given: the window keeps it, whatever the screen
    bool headless = false;
    std::optional<std::uint64_t> frames; // stop after this many frames
    std::string scriptPath;              // input script to replay
    std::string screenshotDir;           // write every screenshotInterval-th frame here
    std::uint64_t screenshotInterval = 0;
    std::string recordPath; // record the window session's input here
    std::optional<std::uint32_t> seed;
    bool showFps = false;
    bool help = false;
    bool version = false;
    std::string launchURL; // handed to the game as the URL it was opened with
};

// A command line that cannot be used; the message says why.
class CommandLineError : public ZUtil::Error {
public:
    using ZUtil::Error::Error;
};

// A game folder the run cannot start from (missing, or not a folder): a
// fault of the game's data, which a player who started it from a menu must
// be shown. what() is the one line printed; the box says the same in
// paragraphs.
class GameFolderError : public CommandLineError {
public:
    GameFolderError(std::string const& line, std::vector<std::string> box)
        : CommandLineError(line)
        , m_Box(std::move(box))
    {
    }
    std::vector<std::string> const& BoxText() const { return m_Box; }

private:
    std::vector<std::string> m_Box;
};

// The folder progress is kept in when --documents names none, or why there
// is none (no home folder to put it in).
struct DocumentsDefault {
    // Not explicit: a folder given stands for itself.
    DocumentsDefault(std::string folder) : path(std::move(folder)) {}
    static DocumentsDefault None(std::string why);

    std::string path;    // empty when there is none
    std::string whyNone; // then: why, and what to do
    // Where it comes from, in words: "XDG_DATA_HOME/rux", say; empty for
    // a folder given as it stands.
    std::string from{};
};

// The defaults the command line starts from.
struct ShellDefaults {
    std::string bundlePath;     // the installed game's data, or the build's sample game
    DocumentsDefault documents; // $XDG_DATA_HOME/rux, or ~/.local/share/rux
    // What brings the default game folder's data back, said when it is
    // missing ("reinstalling the game brings it back"); may be empty.
    std::string gameRestore{};
    // Where there is no default game folder (bundlePath empty): why, and
    // what to give instead.
    std::string whyNoBundle{};
    // Where --help sends the player for the script format: a page that is
    // there for this program (the installed page, or the checkout's).
    std::string scriptFormat = "docs/scripts.md";
};

using PasswordLookup = std::function<std::optional<PasswordEntry>()>;

// The real user's entry (getpwuid_r of getuid()); none when there is no entry.
std::optional<PasswordEntry> RealUsersPasswordEntry();

// Reads the arguments (without the program name): options, and at most one
// launch URL (SCHEME:...). Throws CommandLineError on an unknown option, a
// missing or malformed value, a portrait size (the game is drawn in landscape
// and nothing turns a desktop's screen), a second or malformed URL, or no
// documents folder (none given and no default) unless --help is asked for.
ShellOptions ParseCommandLine(std::vector<std::string> const& arguments, ShellDefaults const& defaults);

// The --help text.
std::string CommandLineHelp(ShellDefaults const& defaults);

// The --version text: "rux VERSION".
std::string VersionText();

// $XDG_DATA_HOME/rux, else HOME/.local/share/rux (from the given values, which
// may be null). A relative XDG_DATA_HOME counts for nothing; so does an unset,
// empty or relative HOME, which gives way to the home folder of the user's
// entry in the password database, provided that is an existing folder named
// by an absolute path. The current folder is never taken for the home: with
// no home anywhere there is no default, and whyNone says why.
DocumentsDefault DefaultDocumentsPath(char const* xdgDataHome, char const* home,
                                      PasswordLookup const& passwordEntry = RealUsersPasswordEntry);

// Checks what the options name on disk, making nothing: the bundle folder
// exists (a default one that does not is the game's data missing, said with
// what brings it back) and the script is readable, the record file is a regular file (not a
// link) or a new name and may be written, and the documents, cloud
// and screenshot folders exist or can be made, the documents folder's path
// short enough for the save files. Throws CommandLineError
// (GameFolderError for the bundle folder).
void CheckPaths(ShellOptions const& options);

// Makes the documents, cloud and screenshot folders that are missing. Throws
// CommandLineError when one cannot be made, after removing again the folders
// this call made (those still empty).
void MakeFolders(ShellOptions const& options);

} // namespace App
