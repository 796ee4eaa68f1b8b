/*
 * Drives a level task frame by frame and checks which phases run, in what order and with how many
 * steps. Probes on spawned objects and on a physics body append words to one global journal; a
 * test runs a frame, takes the journal and compares it with the expected list. The snapshot tests
 * also keep a number in the probe, which is saved and restored with its object. Since the probes
 * share the journal, words from frames that are not under test have to be taken out first.
 */
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/objects/Behaviour.h"
#include "game/objects/Camera.h"
#include "game/physics/CollisionWorld.h"
#include "game/physics/PhysicsObject.h"

#include "engine/core/BufferedKeyboardInput.h"
#include "util/SaveKeys.h"
#include "util/TimeStep.h"

#include "support/LevelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using AssetWriter::ObjectRecord;

namespace {

constexpr float Frame = 1.0f / 60.0f;
// One list for both probe classes, so the order between object phases and physics steps can be
// compared.
std::vector<std::string> g_Journal;

// Writes each phase it sees into the journal, with the step count it got.
class PhaseProbe : public App::Behaviour<App::IObject> {
public:
    PhaseProbe(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask*)
        : Behaviour(id, data)
    {
    }
    void OnStart() override { g_Journal.push_back("start"); }
    void EarlyUpdate() override { g_Journal.push_back("early"); }
    void PreUpdate(ZUtil::TimeStep const& ts) override { g_Journal.push_back("pre" + std::to_string(ts.GetStepCount())); }
    void Update(ZUtil::TimeStep const& ts) override { g_Journal.push_back("update" + std::to_string(ts.GetStepCount())); }
    void LateUpdate(float) override { g_Journal.push_back("late"); }
    // Saving and restoring have to agree on key and type, or the number would not come back.
    void SaveState(App::SaveStateScope& scope) override { scope.Set<int>(ZUtil::Keys::cnt, value); }
    void RestoreState(App::SaveStateScope& scope) override { value = scope.Get<int>(ZUtil::Keys::cnt); }

    int value = 0;
};

// A body whose every physics step goes into the journal.
class StepProbe : public App::PhysicsObject {
public:
    explicit StepProbe(App::LevelTask& level) : PhysicsObject(level.GenerateId())
    {
        // A default Box2D definition makes a static body, so nothing moves it; it is there to
        // receive the pre-step call.
        b2BodyDef def;
        level.GetCollisionWorld()->CreateBody(this, def);
    }

protected:
    void OnPreStep(ZUtil::TimeStep const& step) override
    {
        // Counts the step length in 1/60000 s, so half a frame of 1/120 s gives 500. Adding 0.5
        // before the cast rounds to the nearest number; a float result just under 500 would
        // otherwise be cut to 499.
        g_Journal.push_back("step" + std::to_string(static_cast<int>(step.GetStepDelta() * 60000.0f + 0.5f)));
    }
};

// The behaviour name has to match the one the fixture class registers. The type is a camera so
// that the same record can also be spawned as App::Camera.
ObjectRecord Probe(std::map<std::string, std::string> properties = {})
{
    ObjectRecord record;
    record.type = App::ObjectType::Camera;
    record.properties = std::move(properties);
    record.behaviours = {{0, "PhaseProbe", {}}};
    return record;
}

class LevelFrameTest : public ::testing::Test {
protected:
    LevelFrameTest()
    {
        // The journal outlives each test, so words left by an earlier one are dropped here.
        g_Journal.clear();
        m_Fixture.Registry().Register<PhaseProbe>("PhaseProbe");
    }

    App::LevelTask& Level() { return m_Fixture.Level(); }

    // One frame of one 1/60 s step through the task's own update, which
    // applies the task manager's paused flag first.
    void RunFrame(int steps = 1) { Level().Update(ZUtil::TimeStep(steps, Frame, Frame)); }

    std::vector<std::string> TakeJournal()
    {
        std::vector<std::string> journal;
        // The swap hands the words over and leaves the journal empty for the next frame.
        journal.swap(g_Journal);
        return journal;
    }

    static std::shared_ptr<PhaseProbe> ProbeOf(std::shared_ptr<App::IObject> const& object)
    {
        return std::dynamic_pointer_cast<PhaseProbe>(object->GetBehaviours().at(0));
    }

    TestSupport::LevelFixture m_Fixture;
};

} // namespace

TEST_F(LevelFrameTest, TheLevelStepDoublesTheStepsAtHalfTheLengthScaledByTheSpeed)
{
    struct Case {
        int steps;
        float speed;
        int levelSteps;
        float levelStep;
    };
    // In each case the total time is steps times speed times a frame: 1 at 1.4 becomes 2 steps of
    // 0.7, and 3 at 0.5 stays at 3 steps of 0.5. Without steps the length is still worked out.
    for (Case const c : {Case{1, 1.0f, 2, Frame / 2}, Case{1, 1.4f, 2, 0.7f * Frame}, Case{0, 1.0f, 0, Frame / 2},
                         Case{3, 0.5f, 3, 0.5f * Frame}}) {
        ZUtil::TimeStep const step = App::LevelTask::MakeLevelStep(ZUtil::TimeStep(c.steps, 0.02f, Frame), c.speed);
        EXPECT_EQ(step.GetStepCount(), c.levelSteps) << c.steps << " at " << c.speed;
        EXPECT_FLOAT_EQ(step.GetStepDelta(), c.levelStep) << c.steps << " at " << c.speed;
        EXPECT_FLOAT_EQ(step.GetRealDelta(), 0.02f) << "the real time stays unscaled";
    }
}

TEST_F(LevelFrameTest, AFrameStartsNewObjectsRunsThePhasesStepsPhysicsThenRunsTheLateUpdate)
{
    m_Fixture.Spawn(Probe());
    // This object is started too but then skipped by the phases, hence two start words and one of
    // each other phase.
    m_Fixture.Spawn(Probe({{"noTick", "1"}}));
    StepProbe body(Level());
    RunFrame();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"start", "start", "early", "pre2", "update2", "step500",
                                                       "step500", "late"}))
        << "one ticked object; two physics steps of half a frame between the phases and the late update";

    // Only the two physics words go away; the phases still receive a count of two.
    Level().SetPhysicsPaused(true);
    RunFrame();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"early", "pre2", "update2", "late"}));
}

TEST_F(LevelFrameTest, TheFrameAfterASnapshotRunsExactlyOnePhysicsStep)
{
    m_Fixture.Spawn(Probe());
    StepProbe body(Level());
    Level().RequestSaveState();
    RunFrame(3);
    TakeJournal();
    RunFrame(3);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"early", "pre1", "update1", "step500", "late"}));
    RunFrame(3);
    // Three steps double to six, and with early, pre, update and late that makes ten words.
    EXPECT_EQ(TakeJournal().size(), 10u) << "six steps again";
}

TEST_F(LevelFrameTest, WhileTheTaskIsPausedNothingStartsAndAPendingSaveWaits)
{
    auto object = m_Fixture.Spawn(Probe());
    Level().RequestSaveState();
    Level().SetPaused(true);
    RunFrame();
    EXPECT_TRUE(TakeJournal().empty());
    // A spawned object joins the level's list in a frame that runs, and none has run yet.
    EXPECT_TRUE(Level().GetObjects().empty());

    Level().SetPaused(false);
    ProbeOf(object)->value = 5;
    RunFrame(); // starts the object and takes the snapshot
    // Changed after the snapshot, so the 5 expected below can only come from the restore.
    ProbeOf(object)->value = 6;
    Level().RequestRestoreState(false, false);
    EXPECT_TRUE(Level().IsRestorePending());
    RunFrame();
    EXPECT_FALSE(Level().IsRestorePending());
    EXPECT_EQ(ProbeOf(object)->value, 5);
}

TEST_F(LevelFrameTest, ARestoreKeepsObjectsMadeSinceTheSnapshotAsTheyAre)
{
    auto camera = m_Fixture.Spawn<App::Camera>(Probe());
    Level().RequestSaveState();
    RunFrame();
    camera->SetPosition(b2Vec2(50.0f, 60.0f));
    auto later = m_Fixture.Spawn(Probe());
    // Brings the second object into the level before the restore, so it is present there but
    // absent from the snapshot.
    RunFrame();
    ProbeOf(later)->value = 9;
    later->SetPosition(b2Vec2(7.0f, 8.0f));

    Level().RequestRestoreState(false, false);
    RunFrame();
    // The camera was still at the origin when the snapshot was taken, so its move to 50, 60 is
    // undone.
    EXPECT_EQ(camera->GetPosition(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(Level().FindObject(later->GetId()), later);
    EXPECT_EQ(ProbeOf(later)->value, 9);
    EXPECT_EQ(later->GetPosition(), b2Vec2(7.0f, 8.0f));
    EXPECT_EQ(Level().GetActiveCamera(), camera);
}
