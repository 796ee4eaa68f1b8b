/*
 * Exercises App::LevelTask through small probe behaviours that are registered by name and attached
 * to camera or box records. The fixture spawns records straight into an empty level, or writes
 * them to a level file and loads that. Spawned objects wait as pending until StartPendingObjects
 * runs, so the tests differ mainly in whether they look before or after that call. StartProbe
 * reports its start through two global journals and carries an integer that the snapshot tests
 * change between taking and restoring.
 */
#include "game/level/LevelTask.h"
#include "game/objects/Behaviour.h"
#include "game/objects/Camera.h"

#include "util/Exceptions.h"
#include "util/SaveKeys.h"

#include "support/LevelFiles.h"
#include "support/LevelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using AssetWriter::BehaviourRecord;
using AssetWriter::ObjectRecord;

namespace {

// Names in start order. Global because the level constructs the probes itself; the fixture
// constructor empties both journals, so no test sees the starts of an earlier one.
std::vector<std::string> g_Started;
// How many live objects the level had as each probe started.
std::vector<std::size_t> g_LiveAtStart;

// Journals its start under its "name" property; with "spawn" set, it spawns
// an object of that name from its start.
class StartProbe : public App::Behaviour<App::IObject> {
public:
    // The level pointer is not owned, so the level has to outlive the probe's use of it in
    // OnStart.
    StartProbe(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask* level)
        : Behaviour(id, data), m_Level(level)
    {
    }

    void OnStart() override
    {
        // Both journals get one entry per start, so the same index in each describes the same
        // probe.
        g_Started.push_back(GetProperties().GetString("name", "?"));
        g_LiveAtStart.push_back(m_Level->GetObjects().size());
        std::string const spawn = GetProperties().GetString("spawn", "");
        if (!spawn.empty()) {
            ObjectRecord record;
            record.type = App::ObjectType::Camera;
            // The new record carries a name but no "spawn" of its own, so the chain ends after one
            // generation.
            record.behaviours = {{0, "StartProbe", {{"name", spawn}}}};
            m_Level->SpawnObject(TestSupport::MakeObjectData(record), GetOwner()->GetLayer());
        }
    }

    // Save and restore have to agree on the key and on the type int, or the value would not come
    // back.
    void SaveState(App::SaveStateScope& scope) override { scope.Set<int>(ZUtil::Keys::cnt, value); }
    void RestoreState(App::SaveStateScope& scope) override { value = scope.Get<int>(ZUtil::Keys::cnt); }

    // Public so that a test can change it after a snapshot and see whether the restore brings the
    // old number back.
    int value = 0;

private:
    App::LevelTask* m_Level;
};

// A second behaviour type, used to show that a search for StartProbe passes over behaviours of
// another type.
class OtherProbe : public App::Behaviour<App::IObject> {
public:
    OtherProbe(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask*)
        : Behaviour(id, data)
    {
    }
};

// Its state cannot be restored, as a snapshot from another kind of object.
class UnrestorableProbe : public App::Behaviour<App::IObject> {
public:
    UnrestorableProbe(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask*)
        : Behaviour(id, data)
    {
    }
    // Only restoring is overridden, so taking the snapshot goes through and the exception first
    // appears in RestoreSnapshot.
    void RestoreState(App::SaveStateScope&) override { throw ZUtil::DeserializationException("no such state"); }
};

// Throws from its constructor, so the failure comes while the owning object is still being set up,
// before any start.
class BrokenProbe : public App::Behaviour<App::IObject> {
public:
    BrokenProbe(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask*)
        : Behaviour(id, data)
    {
        throw ZUtil::InvalidDataException("broken");
    }
};

// Builds a camera record with a single StartProbe. The map is taken by value so that the name can
// be added to it; a "name" already in extra is overwritten.
ObjectRecord Probe(std::string const& name, std::map<std::string, std::string> extra = {})
{
    ObjectRecord record;
    record.type = App::ObjectType::Camera;
    extra["name"] = name;
    record.behaviours = {{0, "StartProbe", extra}};
    return record;
}

class LevelTaskTest : public ::testing::Test {
protected:
    LevelTaskTest()
    {
        g_Started.clear();
        g_LiveAtStart.clear();
        // The records name their behaviours by these strings, so registration has to come before
        // anything is spawned or loaded. The fixture member is already built when this body runs.
        m_Fixture.Registry().Register<StartProbe>("StartProbe");
        m_Fixture.Registry().Register<OtherProbe>("OtherProbe");
        m_Fixture.Registry().Register<BrokenProbe>("BrokenProbe");
        m_Fixture.Registry().Register<UnrestorableProbe>("UnrestorableProbe");
    }

    App::LevelTask& Level() { return m_Fixture.Level(); }

    // Looks at the first behaviour only: the result is null if that is not a StartProbe, and at()
    // throws if the object has no behaviours.
    static std::shared_ptr<StartProbe> ProbeOf(std::shared_ptr<App::IObject> const& object)
    {
        return std::dynamic_pointer_cast<StartProbe>(object->GetBehaviours().at(0));
    }

    // A level file of one layer holding these records, loaded and started.
    std::shared_ptr<App::LevelTask> LoadLevelOf(std::vector<ObjectRecord> const& records)
    {
        AssetWriter::LevelRecord file;
        AssetWriter::LevelLayerRecord layer;
        // The same 1 is given with each object entry below, which ties the objects to this layer.
        layer.id = 1;
        file.layers = {layer};
        for (ObjectRecord const& record : records) {
            file.objects.push_back(AssetWriter::LevelObjectEntry{record, 1});
        }
        auto level = TestSupport::LevelFiles::Load(m_Files.Write(file), m_Fixture.Registry());
        // Loaded objects are started here so that GetObjects lists them, in the order of the
        // records, when the test gets the level.
        level->StartPendingObjects();
        return level;
    }

    TestSupport::LevelFixture m_Fixture;
    TestSupport::LevelFiles m_Files;
};

} // namespace

TEST_F(LevelTaskTest, IdsCountUpFromEightAndARecordThatMakesNoObjectStillUsesOne)
{
    // The check itself uses up id 8, so the three failed spawns take 9, 10 and 11 and the camera
    // gets 12.
    EXPECT_EQ(Level().GenerateId(), 8u);
    for (std::uint64_t type : {App::ObjectType::None, std::uint64_t{99}, std::uint64_t{0}}) {
        ObjectRecord record;
        record.type = type;
        EXPECT_EQ(m_Fixture.Spawn(record), nullptr) << "type " << type;
    }
    auto camera = m_Fixture.Spawn(Probe("camera"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetId(), 12u);
    EXPECT_EQ(ProbeOf(camera)->GetId(), 13u); // its behaviour draws the next id

    // A clone shares its source's record and draws ids of its own.
    auto clone = Level().CloneObject(camera, m_Fixture.Layer());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetObjectDataPtr(), camera->GetObjectDataPtr());
    EXPECT_EQ(clone->GetId(), 14u);
    EXPECT_EQ(ProbeOf(clone)->GetId(), 15u);
    EXPECT_EQ(Level().GenerateId(), 16u);
}

TEST_F(LevelTaskTest, TheFirstCameraMadeBecomesTheActiveCamera)
{
    EXPECT_EQ(Level().GetActiveCamera(), nullptr);
    // Nothing is started in this test: a camera becomes active when it is made, not when it goes
    // live.
    auto first = m_Fixture.Spawn<App::Camera>(Probe("first"));
    auto second = m_Fixture.Spawn<App::Camera>(Probe("second"));
    EXPECT_EQ(Level().GetActiveCamera(), first);
    EXPECT_NE(second, nullptr);
}

TEST_F(LevelTaskTest, ACameraThatFailsToInitialiseIsNeitherListedNorTheActiveCamera)
{
    ObjectRecord broken;
    broken.type = App::ObjectType::Camera;
    broken.behaviours = {{0, "BrokenProbe", {}}};
    EXPECT_THROW(m_Fixture.Spawn(broken), ZUtil::InvalidDataException);
    EXPECT_FALSE(Level().GetActiveCamera()) << "a camera that failed is the active camera";
    // Moves anything pending into the live list; without this call the list would be empty even if
    // the failed camera had been queued.
    Level().StartPendingObjects();
    EXPECT_TRUE(Level().GetObjects().empty());

    // The next camera made becomes the active camera instead.
    auto camera = m_Fixture.Spawn<App::Camera>(Probe("camera"));
    EXPECT_EQ(Level().GetActiveCamera().get(), camera.get());
}

TEST_F(LevelTaskTest, PendingObjectsStartInBatchesAndObjectsMadeWhileStartingStartInTheSameCall)
{
    auto a = m_Fixture.Spawn(Probe("a", {{"spawn", "c"}}));
    auto b = m_Fixture.Spawn(Probe("b"));
    auto untickable = Probe("quiet");
    // Set on the object's own properties, not on those of its behaviour.
    untickable.properties["noTick"] = "1";
    auto quiet = m_Fixture.Spawn(untickable);

    // Spawned objects are found by id at once, but are neither live nor started.
    EXPECT_EQ(Level().FindObject(a->GetId()), a);
    EXPECT_TRUE(Level().GetObjects().empty());
    EXPECT_EQ(Level().FindBehaviour<StartProbe>(), nullptr);
    EXPECT_TRUE(g_Started.empty());

    Level().StartPendingObjects();
    // "c" is made while "a" starts, yet comes last: it waits for the next batch, after "b" and
    // "quiet". That is also why the live count stays 3 for the first batch and is 4 only for "c".
    EXPECT_EQ(g_Started, (std::vector<std::string>{"a", "b", "quiet", "c"}));
    // A batch is live before its first object starts, so starts find one another.
    EXPECT_EQ(g_LiveAtStart, (std::vector<std::size_t>{3, 3, 3, 4}));
    ASSERT_EQ(Level().GetObjects().size(), 4u);
    EXPECT_EQ(Level().GetObjects()[2], quiet);
    EXPECT_EQ(ProbeOf(Level().GetObjects()[3])->GetProperties().GetString("name", ""), "c");
    ASSERT_EQ(Level().GetTickList().size(), 3u); // "quiet" is started but never ticked
    EXPECT_EQ(Level().GetTickList()[1], b);
    EXPECT_EQ(Level().GetTickList()[2], Level().GetObjects()[3]);

    // A second call has nothing pending and must not start the live objects again, so the journal
    // stays at 4.
    Level().StartPendingObjects();
    EXPECT_EQ(g_Started.size(), 4u);
}

TEST_F(LevelTaskTest, FindObjectSearchesLiveObjectsBeforePendingOnesAndStopsAtTheFirstMatch)
{
    auto record = Probe("live");
    // Both objects are made from this record and share data id 500, so only the search order
    // decides which one is found.
    record.classId = 500;
    auto live = m_Fixture.Spawn(record);
    Level().StartPendingObjects();
    auto pending = m_Fixture.Spawn(record);

    EXPECT_EQ(Level().FindObjectByDataId(500), live);
    EXPECT_EQ(Level().FindObjectByDataId<App::Object>(500), live);
    EXPECT_EQ(Level().FindObject<App::Camera>(pending->GetId()), pending);
    EXPECT_EQ(Level().FindObject(12345), nullptr);
    EXPECT_EQ(Level().FindObjectByDataId(501), nullptr);
    // An existing match is returned and no new object is made.
    EXPECT_EQ(Level().FindOrCreateObject(500, m_Fixture.Layer()), live);
}

TEST_F(LevelTaskTest, FindBehaviourTakesTheFirstMatchInObjectAndBehaviourOrderOverLiveObjectsOnly)
{
    ObjectRecord mixed;
    mixed.type = App::ObjectType::Camera;
    // OtherProbe comes first, so the search must go past it within the object, and two StartProbes
    // follow to fix the order among equals.
    mixed.behaviours = {{0, "OtherProbe", {}}, {0, "StartProbe", {{"name", "first"}}},
                        {0, "StartProbe", {{"name", "second"}}}};
    m_Fixture.Spawn(mixed);
    m_Fixture.Spawn(Probe("third"));
    Level().StartPendingObjects();
    // Left unstarted on purpose; its name must be missing from the results below.
    m_Fixture.Spawn(Probe("pending"));

    auto found = Level().FindBehaviour<StartProbe>();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetProperties().GetString("name", ""), "first");

    // Starts with one empty entry to show that results are appended: 1 + 3 matches gives 4. The
    // loop below begins at 1 because locking that entry yields null.
    std::vector<std::weak_ptr<StartProbe>> all{std::weak_ptr<StartProbe>()};
    Level().FindBehaviours(all);
    ASSERT_EQ(all.size(), 4u); // the entry already there stays
    std::vector<std::string> names;
    for (std::size_t i = 1; i < all.size(); ++i) {
        names.push_back(all[i].lock()->GetProperties().GetString("name", ""));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(LevelTaskTest, LayersAreAppendedAndLookedUpByIndexAndId)
{
    auto second = Level().CreateLayer();
    EXPECT_EQ(Level().GetLayerCount(), 2);
    EXPECT_EQ(Level().GetLayer(0), m_Fixture.Layer());
    EXPECT_EQ(Level().GetLayer(1), second);
    EXPECT_EQ(Level().GetLayer(-1), nullptr);
    EXPECT_EQ(Level().GetLayer(2), nullptr);
    // The created layer has id 0 like the fixture's own, so an index tells the two apart while an
    // id does not.
    EXPECT_EQ(Level().FindLayer(0), m_Fixture.Layer()); // the first of two with id 0
    EXPECT_EQ(Level().FindLayer(1), nullptr);
}

TEST_F(LevelTaskTest, WithoutACameraScreenAndWorldPointsAreTheSame)
{
    b2Vec2 const point(12.5f, -3.0f);
    EXPECT_EQ(Level().ScreenToWorld(point, m_Fixture.Layer()), point);
    // With no camera, a null layer is accepted too.
    EXPECT_EQ(Level().WorldToScreen(point, nullptr), point);
}

TEST_F(LevelTaskTest, ASnapshotRestoresTheActiveCameraAndTheObjectsThatItSaved)
{
    auto camera = m_Fixture.Spawn<App::Camera>(Probe("camera"));
    Level().StartPendingObjects();
    camera->SetPosition(b2Vec2(10.0f, 20.0f));
    ProbeOf(camera)->value = 1;
    // Position (10, 20), value 1 and the unpaused state are what the restore must bring back;
    // everything changed below is overwritten for this camera.
    Level().TakeSnapshot();

    auto later = m_Fixture.Spawn(Probe("later"));
    Level().StartPendingObjects();
    camera->SetPosition(b2Vec2(-1.0f, -2.0f));
    camera->SetPaused(true);
    ProbeOf(camera)->value = 2;
    ProbeOf(later)->value = 3;
    // Paused and given a value so that a restore which reset unknown objects to defaults would be
    // noticed.
    later->SetPaused(true);

    Level().RestoreSnapshot();
    EXPECT_EQ(Level().GetActiveCamera(), camera);
    EXPECT_EQ(camera->GetPosition(), b2Vec2(10.0f, 20.0f));
    EXPECT_FALSE(camera->IsPaused());
    EXPECT_EQ(ProbeOf(camera)->value, 1);
    // Made after the snapshot: nothing to restore, so it keeps its state.
    EXPECT_EQ(ProbeOf(later)->value, 3);
    EXPECT_TRUE(later->IsPaused());
}

// Level data may give two records one id. The first object with the id owns
// the snapshot's state; a state that cannot be restored leaves its object as
// it is, and the rest of the level restores.
TEST_F(LevelTaskTest, ASnapshotKeepsGoingPastSharedIdsAndStatesThatCannotBeRestored)
{
    ObjectRecord first = Probe("first");
    first.id = 40;
    ObjectRecord second = Probe("second");
    second.id = 40;
    ObjectRecord unrestorable;
    unrestorable.type = App::ObjectType::Camera;
    unrestorable.id = 41;
    unrestorable.behaviours = {{0, "UnrestorableProbe", {}}};
    ObjectRecord last = Probe("last");
    last.id = 42;
    std::shared_ptr<App::LevelTask> const level = LoadLevelOf({first, second, unrestorable, last});
    ASSERT_EQ(level->GetObjects().size(), 4u);
    auto const& objects = level->GetObjects();
    ASSERT_EQ(objects[0]->GetId(), objects[1]->GetId());
    // Index 2 is passed over here and below, as its behaviour is no StartProbe and ProbeOf would
    // return null.
    ProbeOf(objects[0])->value = 1;
    ProbeOf(objects[1])->value = 2;
    ProbeOf(objects[3])->value = 3;
    level->TakeSnapshot();
    ProbeOf(objects[0])->value = 10;
    ProbeOf(objects[1])->value = 20;
    ProbeOf(objects[3])->value = 30;

    ASSERT_NO_THROW(level->RestoreSnapshot());
    EXPECT_EQ(ProbeOf(objects[0])->value, 1);
    // A 1 here would mean that the first object's state was applied to both, a 2 that the second
    // had a saved state of its own.
    EXPECT_EQ(ProbeOf(objects[1])->value, 20) << "the second object with the id is left as it is";
    EXPECT_EQ(ProbeOf(objects[3])->value, 3) << "objects after one that cannot be restored";
}

// When the saved camera's id now finds another object first, the restore
// keeps the level's camera with one line instead of stopping the frame, and
// the objects still restore.
TEST_F(LevelTaskTest, ARestoreWhoseSavedCameraIsNotFoundKeepsTheCurrentCamera)
{
    ObjectRecord box = Probe("box");
    box.type = App::ObjectType::Box;
    // The box comes first in the file, so a search for id 40 stops at it and never reaches the
    // camera with the same id.
    box.id = 40;
    ObjectRecord camera = Probe("camera");
    camera.id = 40;
    std::shared_ptr<App::LevelTask> const level = LoadLevelOf({box, camera});
    auto const& objects = level->GetObjects();
    ASSERT_EQ(objects.size(), 2u);
    std::shared_ptr<App::Camera> const active = level->GetActiveCamera();
    ASSERT_EQ(active, objects[1]);
    ProbeOf(objects[0])->value = 1;
    level->TakeSnapshot();
    ProbeOf(objects[0])->value = 10;

    ::testing::internal::CaptureStdout();
    ASSERT_NO_THROW(level->RestoreSnapshot());
    std::string const output = ::testing::internal::GetCapturedStdout();
    // The first 40 is the saved id, the second the id of the camera that stays. The whole output
    // is compared, so any further print would fail the test.
    EXPECT_EQ(output, "The saved active camera 40 could not be found; camera 40 stays active.\n");
    EXPECT_EQ(level->GetActiveCamera(), active);
    // The box is the first object with id 40, so the saved state is its own and 10 goes back to 1.
    EXPECT_EQ(ProbeOf(objects[0])->value, 1);
}
