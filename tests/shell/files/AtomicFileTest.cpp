// Replacing a file whole through a temporary file beside it, in a folder that
// other machines may write to as well.
#include "shell/files/AtomicFile.h"
#include "shell/ProcessHelpers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(AtomicFileTest, ATemporaryNameAnotherWriterHoldsIsLeftAloneAndTheNextNameIsUsed)
{
    TestSupport::TempDir dir;
    std::ofstream(dir.File(".rux-tmp-taken")) << "another machine's half-written value";
    std::vector<std::string> names{".rux-tmp-taken", ".rux-tmp-free"};
    std::size_t next = 0;
    auto const makeName = [&] { return names.at(next++); };

    EXPECT_EQ(App::ReplaceFileAtomically(dir.File("k.value"), "mine", nullptr, makeName), std::nullopt);
    EXPECT_EQ(ShellTest::FileBytes(dir.File("k.value")), "mine");
    EXPECT_EQ(ShellTest::FileBytes(dir.File(".rux-tmp-taken")), "another machine's half-written value");
    EXPECT_FALSE(fs::exists(dir.File(".rux-tmp-free")));

    // Every name taken: the write fails and still removes nothing.
    auto const alwaysTaken = [] { return std::string(".rux-tmp-taken"); };
    EXPECT_NE(App::ReplaceFileAtomically(dir.File("k.value"), "later", nullptr, alwaysTaken), std::nullopt);
    EXPECT_EQ(ShellTest::FileBytes(dir.File(".rux-tmp-taken")), "another machine's half-written value");
    EXPECT_EQ(ShellTest::FileBytes(dir.File("k.value")), "mine");
}

TEST(AtomicFileTest, TemporaryNamesCarryTheHostAndARandomPartAndNeverRepeat)
{
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    std::string const first = App::TemporaryFileName();
    std::string const second = App::TemporaryFileName();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(".rux-tmp-", 0), 0u) << first;
    EXPECT_NE(first.find("-" + std::to_string(::getpid()) + "-"), std::string::npos) << first;
    // host, pid, a random part of 16 hex digits, the counter
    std::string const afterPid = first.substr(first.find("-" + std::to_string(::getpid()) + "-") + 1);
    EXPECT_EQ(afterPid.find('-', afterPid.find('-') + 1) - afterPid.find('-') - 1, 16u) << first;
    if (std::string(host).find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") ==
        std::string::npos) {
        EXPECT_EQ(first.rfind(std::string(".rux-tmp-") + host + "-", 0), 0u) << first;
    }
}

} // namespace
