#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::filesystem::path const CorpusRoot = std::filesystem::path(RUX_SOURCE_DIR) / "fuzz" / "corpus";

Fuzz::Bytes ReadInput(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return Fuzz::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The targets' shared engine and GL context go when each suite ends.
class FuzzCorpus : public ::testing::Test {
protected:
    static void TearDownTestSuite() { Fuzz::Environment::Release(); }
};
class FuzzSeeds : public FuzzCorpus {};

} // namespace

// Every input that once made a target fail is kept in the corpus folder of
// that target and must now be accepted or refused the reader's own way.
TEST_F(FuzzCorpus, EveryStoredInputIsAcceptedOrRefusedWithTheReadersOwnException)
{
    ASSERT_TRUE(std::filesystem::is_directory(CorpusRoot));
    for (auto const& folder : std::filesystem::directory_iterator(CorpusRoot)) {
        if (!folder.is_directory()) {
            continue;
        }
        std::string const name = folder.path().filename().string();
        Fuzz::Target const* target = Fuzz::FindTarget(name);
        ASSERT_NE(target, nullptr) << "corpus folder of no target: " << name;
        std::vector<std::filesystem::path> inputs;
        for (auto const& entry : std::filesystem::directory_iterator(folder.path())) {
            if (entry.is_regular_file()) {
                inputs.push_back(entry.path());
            }
        }
        std::sort(inputs.begin(), inputs.end());
        for (auto const& input : inputs) {
            SCOPED_TRACE(input.string());
            Fuzz::Bytes const bytes = ReadInput(input);
            EXPECT_NO_THROW(target->run(bytes.data(), bytes.size()));
        }
    }
}

// The seeds come from our writers, so each reader must take them: a target
// that refused them would fuzz nothing, and a writer and its reader would
// have drifted apart.
TEST_F(FuzzSeeds, EveryTargetAcceptsTheSeedsOurWritersMake)
{
    for (Fuzz::Target const& target : Fuzz::Targets()) {
        SCOPED_TRACE(target.name);
        std::vector<Fuzz::Bytes> const seeds = target.seeds();
        EXPECT_FALSE(seeds.empty());
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            bool accepted = false;
            EXPECT_NO_THROW(accepted = target.run(seeds[i].data(), seeds[i].size())) << "seed " << i;
            EXPECT_TRUE(accepted) << "seed " << i;
        }
    }
}
