/*
 * Checks how a game object creates, starts, updates, saves and restores the behaviours attached to
 * it. The tests build a bare object from a hand-written record, let it make recording behaviours
 * through the level's registry, drive its hooks and read back what the behaviours noted. Hook
 * order goes into one journal that outlives a single test, so the fixture empties it first; time
 * steps, counters and scope ids stay on each recorder. An object must already be owned by a shared
 * pointer when a behaviour is added to it.
 */
#include "game/objects/Behaviour.h"
#include "game/objects/Camera.h"
#include "game/objects/Object.h"

#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include "support/LevelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using AssetWriter::BehaviourRecord;
using AssetWriter::ObjectRecord;
namespace Keys = ZUtil::Keys;

namespace {

// Every hook a behaviour runs, in order, as "<name>.<hook>".
std::vector<std::string> g_Journal;

// A plain object kind with a position and nothing else.
class PlainObject : public App::Object {
public:
    using Object::Object;
    b2Vec2 GetPosition() const override { return m_Position; }
    void SetPosition(b2Vec2 const& position) override { m_Position = position; }

private:
    b2Vec2 m_Position{0.0f, 0.0f};
};

// Journals its hooks under its "name" property and remembers the last steps it was given.
template <typename Owner>
class Recorder : public App::Behaviour<Owner> {
public:
    // Both recorder kinds are registered by class name and built from an id, data and level. The
    // base takes only the first two, so the level stays unnamed.
    Recorder(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask*)
        : App::Behaviour<Owner>(id, data)
    {
    }

    void OnStart() override { Note("start"); }
    void EarlyUpdate() override { Note("early"); }
    // Steps are stored instead of journaled, which keeps the expected journals down to start,
    // early and late entries.
    void PreUpdate(ZUtil::TimeStep const& ts) override { preStep = ts; }
    void Update(ZUtil::TimeStep const& ts) override { step = ts; }
    // The cast drops the fraction, so 3.0f is journaled as "late3" and not "late3.000000".
    void LateUpdate(float value) override { Note("late" + std::to_string(static_cast<int>(value))); }
    void SaveState(App::SaveStateScope& scope) override
    {
        // Remembering the scope id on saving and again on restoring lets a test prove that both
        // went to the same scope.
        savedInto = scope.GetId();
        scope.Set<int>(Keys::cnt, counter);
    }
    void RestoreState(App::SaveStateScope& scope) override
    {
        restoredFrom = scope.GetId();
        counter = scope.Get<int>(Keys::cnt);
    }

    ZUtil::TimeStep preStep;
    ZUtil::TimeStep step;
    int counter = 0;
    std::uint32_t savedInto = 0;
    // Stays 0 until RestoreState runs, so a test can tell that the hook was skipped.
    std::uint32_t restoredFrom = 0;

private:
    void Note(std::string const& hook)
    {
        // The base class depends on the template parameter, so GetProperties is found only through
        // this. A record without a name shows up as "?".
        g_Journal.push_back(this->GetProperties().GetString("name", "?") + "." + hook);
    }
};

using AnyRecorder = Recorder<App::IObject>;
using CameraRecorder = Recorder<App::Camera>;

BehaviourRecord Named(std::string const& className, std::string const& name)
{
    return BehaviourRecord{0, className, {{"name", name}}};
}

class ObjectTest : public ::testing::Test {
protected:
    ObjectTest()
    {
        // The journal is a global, and entries left by an earlier test would break the exact
        // comparisons below.
        g_Journal.clear();
        m_Fixture.Registry().Register<AnyRecorder>("AnyRecorder");
        m_Fixture.Registry().Register<CameraRecorder>("CameraRecorder");
    }

    std::shared_ptr<PlainObject> MakeObject(ObjectRecord const& record, bool initialise = true)
    {
        auto object = std::make_shared<PlainObject>(&Level(), TestSupport::MakeObjectData(record), record.id,
                                                    m_Fixture.Layer());
        if (initialise) {
            // Initialise has to wait until make_shared has returned: adding a behaviour to an
            // object without an owning shared pointer throws std::bad_weak_ptr.
            object->Initialise();
        }
        return object;
    }

    template <typename T = AnyRecorder>
    static std::shared_ptr<T> BehaviourAt(App::IObject const& object, std::size_t index)
    {
        // An index past the end throws from at(), while a behaviour of another type gives a null
        // pointer.
        return std::dynamic_pointer_cast<T>(object.GetBehaviours().at(index));
    }

    App::LevelTask& Level() { return m_Fixture.Level(); }

    TestSupport::LevelFixture m_Fixture;
};

} // namespace

TEST_F(ObjectTest, InitialiseMakesKnownBehavioursInRecordOrderAndUsesAnIdForEveryRecord)
{
    ObjectRecord record;
    record.startPaused = 1;
    // Class names must match exactly: different case, a trailing blank and an empty name all fail
    // to find the registered class. The five records draw ids 8 to 12 in order, so "a" gets 8 and
    // "b" gets 12 although only two behaviours are made.
    record.behaviours = {Named("AnyRecorder", "a"), Named("anyRecorder", "case"), Named("AnyRecorder ", "blank"),
                         Named("", "empty"), Named("AnyRecorder", "b")};
    auto object = MakeObject(record);
    object->Initialise();

    ASSERT_EQ(object->GetBehaviours().size(), 2u);
    EXPECT_EQ(BehaviourAt(*object, 0)->GetId(), 8u);
    EXPECT_EQ(BehaviourAt(*object, 1)->GetId(), 12u); // three unknown names used 9 to 11
    EXPECT_EQ(BehaviourAt(*object, 1)->GetClassName(), "AnyRecorder");
    EXPECT_EQ(Level().GenerateId(), 13u);            // the second Initialise drew nothing
    EXPECT_TRUE(object->IsPaused());
}

TEST_F(ObjectTest, ABehaviourForAnotherOwnerKindIsDroppedAndABoundBehaviourCannotMove)
{
    ObjectRecord record;
    record.behaviours = {Named("CameraRecorder", "camera"), Named("AnyRecorder", "any")};
    auto first = MakeObject(record);
    // The camera recorder needs an App::Camera as its owner and a PlainObject is none, so just the
    // second record leaves a behaviour, now at index 0.
    ASSERT_EQ(first->GetBehaviours().size(), 1u);
    auto behaviour = BehaviourAt(*first, 0);

    auto second = MakeObject(ObjectRecord{});
    // EXPECT_THROW could not look at the message, hence the explicit try. FAIL is reached only if
    // AddBehaviour returns normally.
    try {
        second->AddBehaviour(behaviour);
        FAIL() << "a behaviour moved to a second object";
    } catch (ZUtil::InvalidOperationException const& e) {
        EXPECT_STREQ(e.what(), "A behaviour cannot be added to more than one class.");
    }
    EXPECT_TRUE(second->GetBehaviours().empty());

    // Dropping the last pointer destroys the first object, but the local pointer keeps the
    // behaviour alive. A behaviour is therefore bound only as long as its owner lives, and can be
    // added again afterwards.
    first.reset();
    EXPECT_TRUE(second->AddBehaviour(behaviour)); // its first owner is gone
    EXPECT_EQ(second->GetBehaviours().size(), 1u);
}

TEST_F(ObjectTest, AddingABehaviourToAnObjectThatNoSharedPointerOwnsThrows)
{
    // The object lives on the stack, so no shared pointer can be obtained from it and the add
    // throws.
    PlainObject unowned(&Level(), TestSupport::MakeObjectData(ObjectRecord{}), 1, m_Fixture.Layer());
    auto behaviour = std::make_shared<AnyRecorder>(1, TestSupport::MakeBehaviourData(Named("AnyRecorder", "a")),
                                                   &Level());
    EXPECT_THROW(unowned.AddBehaviour(behaviour), std::bad_weak_ptr);
}

TEST_F(ObjectTest, StartingOneBehaviourStartsItsOwnerAndItsOtherBehavioursFirstAndEachOnlyOnce)
{
    ObjectRecord record;
    record.behaviours = {Named("AnyRecorder", "a"), Named("AnyRecorder", "b"), Named("AnyRecorder", "c")};
    auto object = MakeObject(record);

    // Starting "b" first starts the owner, which starts "a" and "c", and "b" runs its own hook
    // last. The two Start calls that follow find everything started and add nothing to the
    // journal.
    BehaviourAt(*object, 1)->Start();
    object->Start();
    BehaviourAt(*object, 0)->Start();
    EXPECT_EQ(g_Journal, (std::vector<std::string>{"a.start", "c.start", "b.start"}));
}

TEST_F(ObjectTest, ABehaviourWhoseOwnerHasDiedStillStartsOnce)
{
    ObjectRecord record;
    record.behaviours = {Named("AnyRecorder", "orphan")};
    auto object = MakeObject(record);
    auto behaviour = BehaviourAt(*object, 0);
    // The behaviour outlives its object here, so Start has no owner to go through and must run the
    // hook by itself, still only once.
    object.reset();

    behaviour->Start();
    behaviour->Start();
    EXPECT_EQ(g_Journal, (std::vector<std::string>{"orphan.start"}));
}

TEST_F(ObjectTest, APausedObjectOrLayerHandsItsBehavioursAZeroStepWithTheRealTimeKept)
{
    struct Case {
        bool objectPaused;
        bool layerPaused;
        int expectedSteps;
    };
    // One pause is enough to stop the steps: only the case with neither object nor layer paused
    // expects the frame's 2 steps.
    for (Case const c : {Case{false, false, 2}, Case{true, false, 0}, Case{false, true, 0}, Case{true, true, 0}}) {
        ObjectRecord record;
        record.behaviours = {Named("AnyRecorder", "r")};
        auto object = MakeObject(record);
        object->SetPaused(c.objectPaused);
        if (c.layerPaused) {
            m_Fixture.Layer()->PushPaused(true);
        }

        // The values fit together: 2 steps of 1/120 s make the frame's 1/60 s. When paused, step
        // count and delta become 0 while the real delta stays 1/60 s.
        ZUtil::TimeStep const frame(2, 1.0f / 60.0f, 1.0f / 120.0f);
        object->EarlyUpdate(frame);
        object->PreUpdate(frame);
        object->Update(frame);
        auto recorder = BehaviourAt(*object, 0);
        SCOPED_TRACE(testing::Message() << "object paused " << c.objectPaused << ", layer paused " << c.layerPaused);
        for (ZUtil::TimeStep const& seen : {recorder->preStep, recorder->step}) {
            EXPECT_EQ(seen.GetStepCount(), c.expectedSteps);
            EXPECT_FLOAT_EQ(seen.GetDelta(), c.expectedSteps == 0 ? 0.0f : 1.0f / 60.0f);
            EXPECT_FLOAT_EQ(seen.GetRealDelta(), 1.0f / 60.0f);
        }
        // The cases share the fixture's layer, so a pause left pushed would carry over into the
        // next case.
        if (c.layerPaused) {
            m_Fixture.Layer()->PopPaused();
        }
    }
}

TEST_F(ObjectTest, LateUpdateRunsOncePerFrameUntilTheNextEarlyUpdate)
{
    ObjectRecord record;
    record.behaviours = {Named("AnyRecorder", "r")};
    auto object = MakeObject(record);
    ZUtil::TimeStep const frame(1, 0.016f, 0.016f);

    // A new object accepts one LateUpdate straight away, giving "late0", and ignores the second.
    // EarlyUpdate opens the next frame, so "late3" runs and the last call is ignored again.
    object->LateUpdate(0.0f);
    object->LateUpdate(0.0f);
    object->EarlyUpdate(frame);
    object->LateUpdate(3.0f);
    object->LateUpdate(0.0f);
    EXPECT_EQ(g_Journal, (std::vector<std::string>{"r.late0", "r.early", "r.late3"}));
}

TEST_F(ObjectTest, TheNoTickPropertyMakesAnObjectUntickable)
{
    // Integers other than 0 switch ticking off, negative ones included; "x" is no number and
    // leaves the object tickable.
    for (auto const& [value, tickable] : std::vector<std::pair<std::string, bool>>{
             {"", true}, {"0", true}, {"1", false}, {"-2", false}, {"x", true}}) {
        ObjectRecord record;
        // An empty value stands for a record without the property, not for a property set to an
        // empty string.
        if (!value.empty()) {
            record.properties["noTick"] = value;
        }
        EXPECT_EQ(MakeObject(record)->IsTickable(), tickable) << "noTick \"" << value << "\"";
    }
}

TEST_F(ObjectTest, SaveThenRestoreBringsBackThePausedFlagAndEachBehaviourInItsOwnScope)
{
    ObjectRecord record;
    record.behaviours = {Named("AnyRecorder", "a"), Named("AnyRecorder", "b")};
    auto object = MakeObject(record);
    BehaviourAt(*object, 0)->counter = 1;
    BehaviourAt(*object, 1)->counter = 2;

    App::SaveState state;
    App::SaveStateScope scope(&state, App::SaveState::RootScope);
    object->SaveState(scope);
    // Pause flag and counters are changed after the save, so the checks can pass only if the
    // restore writes the old values back.
    object->SetPaused(true);
    BehaviourAt(*object, 0)->counter = 10;
    BehaviourAt(*object, 1)->counter = 20;
    object->RestoreState(scope);

    EXPECT_FALSE(object->IsPaused());
    EXPECT_FALSE(scope.Get<bool>(Keys::paus));
    for (std::size_t i = 0; i < 2; ++i) {
        auto recorder = BehaviourAt(*object, i);
        EXPECT_EQ(recorder->counter, static_cast<int>(i) + 1);
        EXPECT_EQ(recorder->restoredFrom, recorder->savedInto);
        // The child scope is looked up by behaviour id. Both recorders write the same counter key,
        // and separate scopes keep 1 and 2 from overwriting each other.
        EXPECT_EQ(scope.GetChild(recorder->GetId()).GetId(), recorder->savedInto);
    }
    EXPECT_NE(BehaviourAt(*object, 0)->savedInto, BehaviourAt(*object, 1)->savedInto);
}

TEST_F(ObjectTest, ABehaviourAddedAfterTheSaveKeepsItsStateWhenTheObjectIsRestored)
{
    ObjectRecord record;
    record.behaviours = {Named("AnyRecorder", "old")};
    auto object = MakeObject(record);
    App::SaveState state;
    App::SaveStateScope scope(&state, App::SaveState::RootScope);
    object->SaveState(scope);

    auto added = std::make_shared<AnyRecorder>(Level().GenerateId(),
                                               TestSupport::MakeBehaviourData(Named("AnyRecorder", "new")), &Level());
    ASSERT_TRUE(object->AddBehaviour(added));
    // The save holds nothing for this behaviour, so restoring must skip it: the counter stays 5
    // instead of being read from a scope without a value.
    added->counter = 5;
    object->RestoreState(scope);
    EXPECT_EQ(added->counter, 5);
    EXPECT_EQ(added->restoredFrom, 0u);
}

TEST_F(ObjectTest, ABehaviourThatOverridesNothingDoesNothingAndSavesNothing)
{
    auto object = MakeObject(ObjectRecord{});
    // The base class is used directly, which shows that its default hooks can all be called.
    auto plain = std::make_shared<App::Behaviour<App::IObject>>(
        7, TestSupport::MakeBehaviourData(Named("Plain", "plain")));
    ASSERT_TRUE(object->AddBehaviour(plain));
    ZUtil::TimeStep const frame(1, 0.016f, 0.016f);
    object->Start();
    object->EarlyUpdate(frame);
    object->PreUpdate(frame);
    object->Update(frame);
    object->LateUpdate(0.0f);

    App::SaveState state;
    App::SaveStateScope scope(&state, App::SaveState::RootScope);
    object->SaveState(scope);
    App::SaveStateScope child = scope.GetChild(std::uint64_t{7});
    // Every known key is tried in the scope for id 7, so a default hook that saved a value under
    // one of them would be noticed.
    for (auto const& key : Keys::All) {
        EXPECT_FALSE(child.Has(key.key)) << key.chars;
    }
}
