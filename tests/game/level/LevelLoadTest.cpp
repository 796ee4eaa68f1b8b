/*
 * Checks that a level written by the asset writers comes back from the loader intact, and that a
 * broken one is refused with a precise error. FullLevel builds one record in memory; the fixture
 * writes it to disk and loads it without a project. The damage tests start from that same record,
 * edit its fields or its serialised bytes, and read the text of the exception. Many expected ids,
 * counts and offsets follow from FullLevel, so a change there has to be carried into the tests.
 * The last two tests use loaded levels for a physics run and for random numbers.
 */
#include "game/level/AnimationSetCache.h"
#include "game/level/LevelBackdrop.h"
#include "game/level/LevelGeometry.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/objects/Actor.h"
#include "game/objects/Box.h"
#include "game/objects/Camera.h"
#include "game/objects/TextObject.h"

#include "util/Exceptions.h"

#include "assetwriter/AnimationSetWriter.h"
#include "support/FxLevelTest.h"
#include "support/LevelFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using AssetWriter::GeometryPolyline;
using AssetWriter::LevelLayerRecord;
using AssetWriter::LevelObjectEntry;
using AssetWriter::LevelRecord;
using AssetWriter::TileQuad;
using FxTests::Around;
using FxTests::Record;
using Kind = App::LevelGeometryFormat::Kind;

// Tile sets and object entries name their layer by these ids, while GetLayer takes the position in
// the list. Id 999 is used below for a layer that does not exist.
constexpr std::uint64_t Parallax = 10;
constexpr std::uint64_t Clipped = 20;
constexpr std::uint64_t Design = 30;

// A level of 2000 by 1000 units with three layers (a parallax layer, a
// clipped one and a 480x320 design-size one), an inline-texture backdrop
// with a tile set on two layers, a closed ground loop, an open wall chain,
// a one-way strip, and one object entry of every kind.
LevelRecord FullLevel()
{
    LevelRecord level;
    level.width = 2000.0f;
    level.height = 1000.0f;
    level.id = 77;
    level.properties = {{"music", "5"}, {"name", "Full"}};
    LevelLayerRecord parallax;
    parallax.id = Parallax;
    parallax.parallax[0] = parallax.parallax[1] = 0.5f;
    parallax.clipped = 0;
    // Only the id is set here: the record's own defaults make the layer clipped, which the loading
    // test checks.
    LevelLayerRecord clipped;
    clipped.id = Clipped;
    LevelLayerRecord design;
    design.id = Design;
    design.parallax[0] = design.parallax[1] = 0.0f;
    design.designSize[0] = 480.0f;
    design.designSize[1] = 320.0f;
    design.usesDesignSize = 1;
    design.clipped = 0;
    // The order matters, as the loading test reads the layers by position: 0 is the parallax
    // layer, 1 the clipped one, 2 the design-size one.
    level.layers = {parallax, clipped, design};

    // Two textures make 0 and 1 the valid indices, so the damaged index 2 is the first one past
    // the list.
    level.backdrop.textures = {TestSupport::SolidTexture(4, 255, 0, 0), TestSupport::SolidTexture(4, 0, 0, 255)};
    // The sky uses texture 1 and has exactly one quad. The damage cases rely on that: a quad count
    // of 2 already asks for more vertex data than there is.
    auto sky = AssetWriter::MakeTileSet(Parallax, 1, {TileQuad{0, 0, 1000, 500}});
    sky.depth = -1;
    // The second quad ends at (480, 320), which becomes the upper corner of the whole set's
    // bounds.
    auto hud = AssetWriter::MakeTileSet(Design, 0, {TileQuad{0, 0, 32, 32}, TileQuad{448, 288, 480, 320}});
    level.backdrop.tileSets = {sky, hud};

    // The loop closes by repeating its first point. Its top edge at y 64 is the floor the drop
    // test lands on.
    GeometryPolyline ground{Kind::SolidChain, 1, {{0, 0}, {2000, 0}, {2000, 64}, {0, 64}, {0, 0}}, {}};
    GeometryPolyline wall{Kind::SolidChain, 0, {{1500, 64}, {1500, 400}}, {}};
    GeometryPolyline strip{Kind::OneWayStrip, 0, {{200, 300}, {400, 300}, {600, 320}}, {}};
    level.geometry.polylines = {ground, wall, strip};

    // Each object gets the class id 1000 + id, so object 101 is of class 1101. The fixture writes
    // animation sets for that range, and the search by data id 1108 has to find object 108.
    auto entry = [](std::uint64_t id, std::uint64_t type, std::uint64_t layer, b2AABB const& box) {
        LevelObjectEntry e{Record(type, box), layer};
        e.record.id = id;
        e.record.classId = 1000 + id;
        return e;
    };
    // Eleven entries, of which three make no object: 102 has no kind, 109 names a missing layer
    // and 110 an unknown kind. That leaves the eight objects counted after the first update. Tests
    // also index this list, so new entries belong at the end.
    level.objects = {
        entry(101, App::ObjectType::Actor, Clipped, Around({300, 200}, 32, 32)),
        entry(102, App::ObjectType::None, Clipped, Around({0, 0}, 1, 1)),
        entry(103, App::ObjectType::TextObject, Design, Around({240, 160}, 100, 20)),
        entry(104, App::ObjectType::Camera, Clipped, Around({240, 160}, 2, 2)),
        entry(105, App::ObjectType::Camera, Clipped, Around({900, 500}, 2, 2)),
        entry(106, App::ObjectType::ParticleEffect, Clipped, Around({500, 200}, 8, 8)),
        entry(107, App::ObjectType::Box, Clipped, Around({700, 100}, 64, 64)),
        entry(108, App::ObjectType::ActletMatrix, Clipped, Around({800, 200}, 64, 64)),
        entry(109, App::ObjectType::Actor, 999, Around({300, 200}, 32, 32)), // no such layer
        entry(110, 99, Clipped, Around({300, 200}, 32, 32)),                  // no such kind
        entry(111, App::ObjectType::Actor, Parallax, Around({50, 50}, 16, 16)),
    };
    // Entry 0 is actor 101, the one the drop test follows. Zero restitution keeps it from
    // bouncing, so it can come to rest.
    level.objects[0].record.behaviours = {{0, "BoxPhysicsBehaviour", {{"restitution", "0"}}}};
    level.objects[2].record.properties["text"] = "Full";
    return level;
}

// Gives the tests a bundle holding the animation sets that FullLevel's classes need, and a single
// call that takes a record through a file on disk to a loaded level.
class LevelLoadTest : public FxTests::FxLevelTest {
protected:
    LevelLoadTest()
    {
        // Actors and actlet matrices read the animation set of their class.
        for (std::uint64_t classId = 1101; classId <= 1111; ++classId) {
            // Classes 1101 to 1111 match the ids 101 to 111 plus 1000. Empty sets are enough, as
            // these tests draw nothing; an object added to FullLevel with a higher id needs the
            // range extended.
            AssetWriter::SaveAnimationSet(BundlePath(), classId, AssetWriter::AnimationSetRecord{});
        }
    }

    // Goes through a real file, so the writer and the reader are tested against each other. No
    // project is passed, which is why a backdrop that names a texture group is refused in the
    // damage cases.
    std::shared_ptr<App::LevelTask> Load(LevelRecord const& level)
    {
        return TestSupport::LevelFiles::Load(m_Files.Write(level), m_Level->Registry());
    }

    TestSupport::LevelFiles m_Files;
};

} // namespace

TEST_F(LevelLoadTest, ALevelFromTheWritersLoadsItsLayersBackdropGeometryAndEveryObjectKind)
{
    auto level = Load(FullLevel());
    EXPECT_EQ(level->GetLevelId(), 77u);
    EXPECT_EQ(level->GetSize(), b2Vec2(2000.0f, 1000.0f));
    EXPECT_EQ(level->GetProperties().GetString("name", ""), "Full");

    ASSERT_EQ(level->GetLayerCount(), 3);
    EXPECT_EQ(level->GetLayer(0)->GetParallax(), b2Vec2(0.5f, 0.5f));
    EXPECT_FALSE(level->GetLayer(0)->IsClipped());
    EXPECT_TRUE(level->GetLayer(1)->IsClipped());
    EXPECT_TRUE(level->GetLayer(2)->UsesDesignSize());
    EXPECT_EQ(level->GetLayer(2)->GetDesignSize(), b2Vec2(480.0f, 320.0f));

    // The ASSERT forms stop the test here, since the lines after them dereference the backdrop and
    // index the tile sets.
    ASSERT_NE(level->GetBackdrop(), nullptr);
    auto const& tileSets = level->GetBackdrop()->GetTileSets();
    ASSERT_EQ(tileSets.size(), 2u);
    EXPECT_EQ(tileSets[0]->GetLayer(), level->FindLayer(Parallax));
    EXPECT_EQ(tileSets[0]->GetTexture(), level->GetBackdrop()->GetTextures()[1]);
    EXPECT_EQ(tileSets[1]->GetQuadCount(), 2);
    EXPECT_EQ(tileSets[1]->GetBounds().upperBound, b2Vec2(480.0f, 320.0f));

    auto geometry = level->GetGeometry();
    ASSERT_NE(geometry, nullptr);
    int chains = 0;
    int strips = 0;
    // Walks Box2D's linked list of fixtures and lets the geometry itself say which are one-way.
    // The ground and the wall, two chains laid twice, give the 4 expected below.
    for (b2Fixture* f = geometry->GetBody()->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        (geometry->IsOneWayFixture(f) ? strips : chains)++;
    }
    EXPECT_EQ(chains, 4) << "each chain is laid both ways round";
    EXPECT_EQ(strips, 2);

    // Nothing has started yet: the file's objects wait in the pending list,
    // found by their file ids; skipped entries are nowhere.
    EXPECT_TRUE(level->GetObjects().empty());
    EXPECT_NE(level->FindObject<App::Actor>(101), nullptr);
    EXPECT_NE(level->FindObject<App::TextObject>(103), nullptr);
    EXPECT_NE(level->FindObject<App::Box>(107), nullptr);
    // The data id is the entry's class id, not its object id: 1108 leads to object 108.
    EXPECT_EQ(level->FindObjectByDataId(1108)->GetId(), 108u);
    EXPECT_EQ(level->FindObject<App::Actor>(111)->GetLayer(), level->FindLayer(Parallax));
    // Skipped entries do not fail the load; they are just not to be found.
    for (std::uint64_t skipped : {102u, 109u, 110u}) {
        EXPECT_EQ(level->FindObject(skipped), nullptr) << skipped;
    }
    EXPECT_EQ(level->GetActiveCamera(), level->FindObject<App::Camera>(104)) << "the first camera in the file";

    // Ids drawn by the level start above every id the file gives an object.
    EXPECT_EQ(geometry->GetId(), 112u);
    EXPECT_GT(level->GenerateId(), 112u);

    // The first update moves the waiting objects into the live list: 11 entries less the 3 skipped
    // make 8.
    level->OnUpdate(ZUtil::TimeStep(1, FxTests::FrameTime, FxTests::FrameTime));
    EXPECT_EQ(level->GetObjects().size(), 8u);
}

namespace {

// One way to spoil FullLevel, with a fragment the error text must contain. The name only labels
// failures.
struct DamagedLevel {
    char const* name;
    std::function<void(LevelRecord&)> damage;
    char const* message;
};

// Returns a reference into the record, so the edits in the cases below reach the level that is
// written. The first set is the sky.
AssetWriter::TileSetRecord& FirstTileSet(LevelRecord& level) { return level.backdrop.tileSets[0]; }

} // namespace

// Whatever is wrong with a level file, loading fails with one data error
// that names the file and says what was wrong, and nothing is left behind.
TEST_F(LevelLoadTest, DamagedLevelFilesFailWithADataErrorNamingTheFileAndTheFault)
{
    // The count fields are written in place of the true counts while the data stays as it was, so
    // a huge count sends the reader past what is there. For most lists it hits the end of the
    // file; with textures it first takes the bytes after the two real ones for a texture and
    // refuses those. The largest object id is refused because the level needs ids above the
    // highest one in the file, and adding 1 to it would wrap to 0.
    std::vector<DamagedLevel> const cases = {
        {"huge layer count", [](LevelRecord& l) { l.layerCount = 0x7FFFFFFF; }, "the file ends early"},
        {"huge object count", [](LevelRecord& l) { l.objectCount = 0x7FFFFFFF; }, "the file ends early"},
        {"size not a number", [](LevelRecord& l) { l.width = std::nanf(""); }, "is not a size"},
        {"largest object id", [](LevelRecord& l) { l.objects[0].record.id = ~std::uint64_t{0}; }, "leaves no ids"},
        {"texture index past the list", [](LevelRecord& l) { FirstTileSet(l).textureIndex = 2; },
         "texture index 2 is outside the backdrop's 2 textures"},
        {"negative texture index", [](LevelRecord& l) { FirstTileSet(l).textureIndex = -1; }, "texture index -1"},
        {"tile set on no layer", [](LevelRecord& l) { FirstTileSet(l).layerId = 999; }, "names layer 999"},
        {"vertex data shorter than its quads", [](LevelRecord& l) { FirstTileSet(l).quadCount = 2; },
         "too short for 2 quads"},
        {"offset past the data", [](LevelRecord& l) { FirstTileSet(l).texCoordOffset = 60; }, "too short for 1 quads"},
        {"more than 16384 quads", [](LevelRecord& l) { FirstTileSet(l).quadCount = 16385; },
         "has 16385 quads; a tile set holds 0 to 16384"},
        {"negative quad count", [](LevelRecord& l) { FirstTileSet(l).quadCount = -4; }, "has -4 quads"},
        {"no vertex data", [](LevelRecord& l) { FirstTileSet(l).vertexData.clear(); }, "it holds a value out of range"},
        {"unknown component type", [](LevelRecord& l) { FirstTileSet(l).vertexType = 0x1404; },
         "are not both vertex types"},
        {"negative stride", [](LevelRecord& l) { FirstTileSet(l).stride = -16; }, "must not be negative"},
        {"texture group without a project",
         [](LevelRecord& l) { l.backdrop.textureGroup = std::make_pair("group", "group.ptexgroup"); },
         "needs a project"},
        {"huge texture count", [](LevelRecord& l) { l.backdrop.textureCount = 0x7FFFFFFF; },
         "not a texture for this platform"},
        {"negative point count", [](LevelRecord& l) { l.geometry.polylines[0].pointCount = -1; },
         "polyline 0 has a negative point count (-1)"},
        {"unknown polyline kind", [](LevelRecord& l) { l.geometry.polylines[1].kind = 3; }, "polyline 1 has unknown kind 3"},
        {"huge point count", [](LevelRecord& l) { l.geometry.polylines[2].pointCount = 0x7FFFFFFF; },
         "the file ends early"},
    };
    for (DamagedLevel const& c : cases) {
        // A fresh record for each case keeps one fault from adding to the next.
        LevelRecord level = FullLevel();
        c.damage(level);
        std::string const path = m_Files.Write(level);
        try {
            TestSupport::LevelFiles::Load(path, m_Level->Registry());
            // ADD_FAILURE records the failure and goes on, so one bad case does not hide the
            // others.
            ADD_FAILURE() << c.name << ": loaded";
        } catch (ZUtil::DataException const& e) {
            std::string const what = e.what();
            EXPECT_NE(what.find(path), std::string::npos) << c.name << ": " << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << c.name << ": " << what;
        }
    }
}

// Damage to the stream itself rather than to its records. A file refused as a
// whole (missing, empty, of another kind) is told apart from damage.
TEST_F(LevelLoadTest, MissingTruncatedAndForeignFilesFailWithADataErrorNamingTheFile)
{
    // Serialises the level in memory, uncompressed, so that single bytes can be changed at known
    // offsets before WriteBytes compresses them.
    AssetWriter::StreamWriter whole;
    AssetWriter::WriteLevel(whole, FullLevel());
    std::vector<unsigned char> const bytes = whole.GetBytes();
    // Flips the lowest bit of one byte in a copy, the smallest change that still makes an
    // identifier wrong.
    auto const identifierByte = [&](std::size_t offset) {
        auto damaged = bytes;
        damaged[offset] ^= 0x01;
        return damaged;
    };
    auto const cut = [&](std::size_t size) { return std::vector<unsigned char>(bytes.begin(), bytes.begin() + size); };
    // The backdrop block starts right after the three 52-byte layer records.
    std::size_t const backdrop = 16 + 8 + 8 + 4 + (4 + 5 + 4 + 1) + (4 + 4 + 4 + 4) + 4 + 3 * 52;
    struct Case {
        char const* name;
        std::string path;
        char const* reason;
        bool refusedAsAWhole;
    };
    // Passing false to WriteBytes stores the bytes without gzip. So "empty" is a file of no bytes,
    // refused as a whole, while "gzip of nothing" is a proper gzip file with no content, which
    // counts as damage. The cut at backdrop - 10 is byte 216, inside the third layer record, which
    // runs from 174 to 226.
    std::vector<Case> const cases = {
        {"missing file", m_Files.Folder() + "/absent.plevel", "the file is missing", true},
        {"not gzip", m_Files.WriteBytes(bytes, false), "it is not a level file", true},
        {"empty", m_Files.WriteBytes({}, false), "the file is empty", true},
        {"gzip of nothing", m_Files.WriteBytes({}), "the file ends early", false},
        {"first byte", m_Files.WriteBytes(identifierByte(0)), "Supplied file is not a level for this platform",
         false},
        {"last identifier byte", m_Files.WriteBytes(identifierByte(15)),
         "Supplied file is not a level for this platform", false},
        {"backdrop identifier", m_Files.WriteBytes(identifierByte(backdrop)),
         "Supplied file is not a level backdrop for this platform", false},
        {"cut in the layers", m_Files.WriteBytes(cut(backdrop - 10)), "the file ends early", false},
        {"cut in the objects", m_Files.WriteBytes(cut(bytes.size() - 3)), "the file ends early", false},
    };
    for (Case const& c : cases) {
        try {
            TestSupport::LevelFiles::Load(c.path, m_Level->Registry());
            ADD_FAILURE() << c.name << ": loaded";
        } catch (ZUtil::DataException const& e) {
            // The whole message is compared here, not a fragment, so its wording is fixed by this
            // test.
            EXPECT_EQ(std::string(e.what()), "Level file \"" + c.path + "\" could not be loaded: " + c.reason)
                << c.name;
            // UnusableFileException derives from DataException, so the one handler catches both
            // and the cast tells them apart.
            EXPECT_EQ(dynamic_cast<ZUtil::UnusableFileException const*>(&e) != nullptr, c.refusedAsAWhole) << c.name;
        }
    }
}

// A level's own object whose animation set is damaged refuses the level, as
// an unreadable animation set (which the game ends on); the message is the
// set's own: it names the set's file and says why, and blames no level.
TEST_F(LevelLoadTest, ADamagedAnimationSetOfAFileObjectRefusesTheLevelNamingTheSetsFile)
{
    AssetWriter::StreamWriter whole;
    AssetWriter::WriteAnimationSet(whole, AssetWriter::AnimationSetRecord{});
    AssetWriter::StreamWriter cut;
    // Keeps the first 10 bytes and compresses those, so unpacking works and it is the set's own
    // reader that runs out of data. Saving to class 1101's path replaces the set the fixture wrote
    // for actor 101.
    cut.WriteBytes(whole.GetBytes().data(), 10);
    cut.SaveGzip(AssetWriter::AnimationSetPath(BundlePath(), 1101));

    std::string const path = m_Files.Write(FullLevel());
    try {
        TestSupport::LevelFiles::Load(path, m_Level->Registry());
        ADD_FAILURE() << "loaded";
    } catch (App::AnimationSetUnreadableException const& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Animation set \"" + BundlePath() + "/Media/Anims/1101.panims\" could not be loaded: the file ends early");
    }
}

TEST_F(LevelLoadTest, CountsWithTheTopBitSetReadAsNone)
{
    // Each list is emptied along with its negative count. The reader takes such a count as zero
    // and goes straight on to the next block, so entries left in the stream would be read as
    // something else.
    LevelRecord level = FullLevel();
    level.layers.clear();
    level.layerCount = -1;
    level.backdrop.tileSets.clear();
    level.backdrop.textureCount = -2; // neither a texture group nor textures
    level.backdrop.textures.clear();
    level.geometry.polylines.clear();
    level.geometry.polylineCount = std::int32_t(0x80000000);
    level.objects.clear();
    level.objectCount = -5;
    auto loaded = Load(level);
    EXPECT_EQ(loaded->GetLayerCount(), 0);
    EXPECT_TRUE(loaded->GetBackdrop()->GetTextures().empty());
    // The geometry and its body exist even without polylines; only the fixture list is empty.
    EXPECT_EQ(loaded->GetGeometry()->GetBody()->GetFixtureList(), nullptr);
    EXPECT_EQ(loaded->GetActiveCamera(), nullptr);
}

TEST_F(LevelLoadTest, ABoxDroppedInALoadedLevelLandsOnItsGround)
{
    auto level = Load(FullLevel());
    // The falling box is actor 101 with its box physics, not the Box entry 107. It starts at y
    // 200, below the one-way strip at 300, so only the ground stops it. Its half height of 16 on
    // the ground's 64 gives the expected 80.
    auto box = level->FindObject(101);
    ZUtil::TimeStep const frame(1, FxTests::FrameTime, FxTests::FrameTime);
    for (int i = 0; i < 180; ++i) {
        level->OnUpdate(frame);
    }
    EXPECT_NEAR(box->GetPosition().y, 80.0f, 1.5f) << "resting on the ground loop's top at 64";
    EXPECT_NEAR(box->GetPosition().x, 300.0f, 1.0f);
}

TEST_F(LevelLoadTest, LevelsDrawDifferentRandomNumbersUnlessTheSeedIsFixed)
{
    auto first = Load(FullLevel());
    auto second = Load(FullLevel());
    EXPECT_NE((*first->GetRandomEngine())(), (*second->GetRandomEngine())());

    // The fixed seed is shared by all levels and taken when a level is loaded. It is cleared
    // before the draws, which shows that the engines keep it, and so that it does not carry over
    // into other tests.
    App::LevelTask::FixRandomSeed(1234);
    auto fixedA = Load(FullLevel());
    auto fixedB = Load(FullLevel());
    App::LevelTask::ClearFixedRandomSeed();
    // The standard defines what mt19937 yields for a seed, so a fresh engine gives the first
    // number both levels must draw.
    std::uint32_t const expected = std::mt19937(1234)();
    EXPECT_EQ((*fixedA->GetRandomEngine())(), expected);
    EXPECT_EQ((*fixedB->GetRandomEngine())(), expected);
    EXPECT_FALSE(App::LevelTask::GetFixedRandomSeed().has_value());
}
