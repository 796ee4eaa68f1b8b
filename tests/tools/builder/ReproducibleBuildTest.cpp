// The builder's output is the same bytes at each build, wherever the sources
// and the output lie: the package built from it twice must hold the same
// files.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string const Builder = std::string(RUX_BINARY_DIR) + "/tools/rux-builder";

// Each file under `root` by its path relative to it, with its bytes.
std::map<std::string, std::string> FilesUnder(fs::path const& root)
{
    std::map<std::string, std::string> files;
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().lexically_relative(root).string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

} // namespace

// The whole sample game and the icons, built by two runs of the program from
// two copies of media/ into two folders at other depths: the same files, the
// same bytes (the music's Ogg streams too, whose serial numbers libsndfile
// would draw from the clock).
TEST(ReproducibleBuildTest, TwoBuildsInTwoFoldersWriteTheSameFiles)
{
    TestSupport::TempDir dir;
    std::map<std::string, std::string> built[2];
    fs::path const folders[2] = {dir.Path() / "one", dir.Path() / "two/deeper/still"};
    for (int i = 0; i < 2; ++i) {
        fs::create_directories(folders[i]);
        fs::copy(std::string(RUX_SOURCE_DIR) + "/media", folders[i] / "media", fs::copy_options::recursive);
        std::string const folder = "'" + folders[i].string() + "'";
        for (std::string const& command : {Builder + " " + folder + "/media " + folder + "/out",
                                           Builder + " --icons " + folder + "/out/icons org.example.rux"}) {
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        built[i] = FilesUnder(folders[i] / "out");
    }
    EXPECT_EQ(built[0].count("Media/Music/world1.ogg"), 1u);
    for (auto const& [file, bytes] : built[0]) {
        auto const other = built[1].find(file);
        ASSERT_NE(other, built[1].end()) << file << " is written by one build only";
        EXPECT_TRUE(other->second == bytes) << file << " differs between the two builds";
    }
    EXPECT_EQ(built[0].size(), built[1].size());
}
