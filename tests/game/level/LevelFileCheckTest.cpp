// A level or animation set whose gzip check fails is refused by name, not
// read as whatever its damaged bytes inflate to.
#include "game/level/LevelTask.h"

#include "util/Exceptions.h"

#include "assetwriter/AnimationSetWriter.h"
#include "assetwriter/StreamWriter.h"
#include "support/FxLevelTest.h"
#include "support/LevelFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using AssetWriter::LevelRecord;

constexpr std::uint64_t LayerId = 10;
constexpr std::uint64_t ActorClass = 1101;

// One layer and one actor, which reads the animation set of its class.
LevelRecord ActorLevel()
{
    LevelRecord level;
    level.width = 800.0f;
    level.height = 600.0f;
    level.id = 5;
    AssetWriter::LevelLayerRecord layer;
    layer.id = LayerId;
    level.layers = {layer};
    AssetWriter::LevelObjectEntry actor{FxTests::Record(App::ObjectType::Actor, FxTests::Around({300, 200}, 32, 32)),
                                        LayerId};
    actor.record.id = 101;
    actor.record.classId = ActorClass;
    level.objects = {actor};
    return level;
}

std::vector<unsigned char> ReadFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The gzip trailer: CRC-32, then the length, both in the last eight bytes.
std::vector<unsigned char> WithBitFlipped(std::vector<unsigned char> bytes, std::size_t fromEnd, unsigned char bit)
{
    bytes[bytes.size() - fromEnd] ^= bit;
    return bytes;
}

class LevelFileCheckTest : public FxTests::FxLevelTest {
protected:
    LevelFileCheckTest() { AssetWriter::SaveAnimationSet(BundlePath(), ActorClass, AssetWriter::AnimationSetRecord{}); }

    // Loads the level and returns the message of the data error it fails with.
    std::string LoadFailure(std::string const& path)
    {
        try {
            TestSupport::LevelFiles::Load(path, m_Level->Registry());
        } catch (ZUtil::DataException const& e) {
            return e.what();
        }
        ADD_FAILURE() << path << " loaded";
        return {};
    }

    TestSupport::LevelFiles m_Files;
};

} // namespace

TEST_F(LevelFileCheckTest, ALevelFileWhoseTrailerDoesNotMatchIsRefusedNamingTheFile)
{
    auto const sound = ReadFile(m_Files.Write(ActorLevel()));
    ASSERT_NE(TestSupport::LevelFiles::Load(m_Files.WriteBytes(sound, false), m_Level->Registry()), nullptr);

    struct Case {
        char const* damage;
        std::vector<unsigned char> bytes;
        char const* message;
    };
    Case const cases[] = {
        {"a CRC-32 bit", WithBitFlipped(sound, 8, 0x01), "damaged gzip data: incorrect data check"},
        {"a length bit", WithBitFlipped(sound, 2, 0x40), "damaged gzip data: incorrect length check"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.damage);
        std::string const path = m_Files.WriteBytes(c.bytes, false);
        EXPECT_EQ(LoadFailure(path), "Level file \"" + path + "\" could not be loaded: " + c.message);
    }
}

// The set's fault is the set's: the level's file is not blamed for it.
TEST_F(LevelFileCheckTest, AnAnimationSetWhoseTrailerDoesNotMatchRefusesTheLevelNamingTheSetsFile)
{
    std::string const setPath = AssetWriter::AnimationSetPath(BundlePath(), ActorClass);
    AssetWriter::WriteFile(setPath, WithBitFlipped(ReadFile(setPath), 6, 0x80));

    std::string const path = m_Files.Write(ActorLevel());
    EXPECT_EQ(LoadFailure(path), "Animation set \"" + BundlePath() +
                                     "/Media/Anims/1101.panims\" could not be loaded: damaged gzip data: incorrect "
                                     "data check");
}
