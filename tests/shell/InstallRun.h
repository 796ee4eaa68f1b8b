#pragma once

// The install and package tests' means: the build installed with
// `cmake --install`, packaged with `cpack -G DEB`, and the system's tools
// run to their end.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace InstallTest {

namespace fs = std::filesystem;

inline std::string const AppId = RUX_APP_ID;
inline std::string const Version = RUX_PROJECT_VERSION;
inline fs::path const Build = RUX_BINARY_DIR;
inline fs::path const Source = RUX_SOURCE_DIR;

struct Ran {
    int status = -1;
    std::string printed;
};

// Runs the command to its end: its exit status and what it printed
// (standard error too, with `errors`).
inline Ran RunToEnd(std::vector<std::string> const& command, std::vector<std::string> const& environment = {},
                    bool errors = true)
{
    TestSupport::TempDir out;
    std::string const printed = out.File("printed.txt");
    ShellTest::OutputTo const toFile =
        errors ? ShellTest::OutputTo(printed, ShellTest::WithErrors{}) : ShellTest::OutputTo(printed);
    ShellTest::Child child(command, environment, toFile.Get());
    int const status = child.Started() ? child.Wait(std::chrono::seconds(300)) : -1;
    return {status, ShellTest::FileBytes(printed)};
}

// A tool of the system's, found on the PATH, or a test failure.
inline std::string Tool(std::string const& name)
{
    std::string const path = ShellTest::FindProgram(name);
    EXPECT_FALSE(path.empty()) << name << " is not installed (tools/install-deps.sh installs it)";
    return path;
}

// Whether `cmake --install` is asked to strip the programs.
enum class Strip { No, Yes };

// `cmake --install` of a build folder, into `prefix`, through DESTDIR when
// given.
inline Ran InstallOf(fs::path const& build, fs::path const& prefix, fs::path const& destdir = {},
                     Strip strip = Strip::No)
{
    std::vector<std::string> environment;
    if (!destdir.empty()) {
        environment.push_back("DESTDIR=" + destdir.string());
    }
    std::vector<std::string> command = {RUX_CMAKE_COMMAND, "--install", build.string(), "--prefix", prefix.string()};
    if (strip == Strip::Yes) {
        command.push_back("--strip");
    }
    return RunToEnd(command, environment);
}

// The build installed, or a test failure.
inline void Install(fs::path const& prefix, fs::path const& destdir = {}, Strip strip = Strip::No)
{
    Ran const install = InstallOf(Build, prefix, destdir, strip);
    ASSERT_EQ(install.status, 0) << install.printed;
}

// The files under `root`, relative to it, sorted; a link counts as a file,
// whatever it points to.
inline std::set<std::string> FilesUnder(fs::path const& root)
{
    std::set<std::string> files;
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_symlink() || !entry.is_directory()) {
            files.insert(entry.path().lexically_relative(root).string());
        }
    }
    return files;
}

// A tree installed into a prefix of the test's.
class InstalledTree {
public:
    InstalledTree() { Install(Prefix()); }

    fs::path Prefix() const { return m_Dir.Path() / "prefix"; }
    fs::path Folder() const { return m_Dir.Path(); }

    // The installed tree moved to `to` as a whole.
    fs::path MovedTo(fs::path const& to) const
    {
        fs::create_directories(to.parent_path());
        fs::rename(Prefix(), to);
        return to;
    }

private:
    TestSupport::TempDir m_Dir;
};

// The Debian package of the build, made in `folder`; empty (and a test
// failure) when cpack made none.
inline fs::path MakePackage(fs::path const& folder)
{
    Ran const made = RunToEnd({RUX_CPACK_COMMAND, "--config", (Build / "CPackConfig.cmake").string(), "-G", "DEB",
                               "-B", folder.string()});
    EXPECT_EQ(made.status, 0) << made.printed;
    for (auto const& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".deb") {
            return entry.path();
        }
    }
    ADD_FAILURE() << "cpack made no package: " << made.printed;
    return {};
}

// A field of the package's control data.
inline std::string ControlField(fs::path const& package, std::string const& field)
{
    Ran const read = RunToEnd({Tool("dpkg-deb"), "--field", package.string(), field}, {}, false);
    EXPECT_EQ(read.status, 0) << read.printed;
    return read.printed.substr(0, read.printed.find_last_not_of('\n') + 1);
}

} // namespace InstallTest
