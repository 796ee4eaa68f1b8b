/*
 * Checks the order in which the task manager calls the hooks of its tasks, by having the tasks
 * write their calls into one shared log. Adding or removing a task only queues the change; the
 * next update first works through the queue at a safe point, calling start and stop there. It then
 * updates from front to back, where a blocking task pauses those behind it. Rendering goes from
 * back to front and leaves out those behind an opaque task. Tests set a task's answers between
 * frames and compare the log of a whole frame.
 */
#include "engine/core/Task.h"
#include "engine/core/TaskManager.h"
#include "engine/renderer/Renderer.h"
#include "shell/headless/HeadlessGLContext.h"
#include "util/Exceptions.h"
#include "util/TimeStep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Log = std::vector<std::string>;

// A task that writes every hook into a shared log and whose answers and
// hook actions a test can set.
class RecordingTask : public ZEngine::Task {
public:
    RecordingTask(std::string name, Log& log) : m_Name(std::move(name)), m_Log(log) {}

    bool blocks = false;
    bool opaque = false;
    std::function<void()> onStart;
    std::function<void()> onUpdate;
    // Stays at -1 until the first resume.
    float lastResumeDelta = -1.0f;

    bool IsOpaque() override { return opaque; }
    void OnStart() override
    {
        Record("start");
        // Calling an empty std::function throws, so an unset action is skipped.
        if (onStart) {
            onStart();
        }
    }
    void OnStop() override { Record("stop"); }
    void OnPause() override { Record("pause"); }
    void OnResume(ZUtil::TimeStep const& ts) override
    {
        Record("resume");
        lastResumeDelta = ts.GetRealDelta();
    }
    bool OnUpdate(ZUtil::TimeStep const&) override
    {
        // Paused tasks are still updated, so the log has to tell the two kinds of update apart.
        Record(IsPaused() ? "update(paused)" : "update");
        if (onUpdate) {
            onUpdate();
        }
        // True pauses the tasks behind this one.
        return blocks;
    }
    void OnRender(ZRenderer::Renderer&) override { Record("render"); }

private:
    void Record(std::string const& what) { m_Log.push_back(m_Name + " " + what); }

    std::string m_Name;
    Log& m_Log;
};

class TaskManagerTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingTask> MakeTask(std::string const& name)
    {
        return std::make_shared<RecordingTask>(name, log);
    }

    // One frame as the engine runs it; returns the frame's log.
    Log Frame(float realDelta = 0.016f)
    {
        // A result covers one frame only, and being a copy it is not changed by later frames.
        log.clear();
        manager.Update(ZUtil::TimeStep(1, realDelta, realDelta));
        manager.Render(renderer);
        return log;
    }

    // Members are built in this order, so the context exists before the renderer and outlives it.
    App::HeadlessGLContext context{16, 16};
    ZRenderer::Renderer renderer;
    ZEngine::TaskManager manager;
    Log log;
};

TEST_F(TaskManagerTest, EmptyManagerUpdatesAndRendersNothing) { EXPECT_THAT(Frame(), IsEmpty()); }

TEST_F(TaskManagerTest, StartsAtTheSafePointThenUpdatesFrontToBackAndRendersBackToFront)
{
    manager.AddTask(MakeTask("A"));
    manager.AddTask(MakeTask("B"));
    EXPECT_THAT(log, IsEmpty());

    Log const first = Frame();
    ASSERT_EQ(first.size(), 6u);
    // The start order within one safe point is the queue's own, not fixed.
    EXPECT_THAT(std::vector<std::string>(first.begin() + 2, first.end()),
                ElementsAre("A update", "B update", "B render", "A render"));
    EXPECT_THAT(Frame(), ElementsAre("A update", "B update", "B render", "A render"));
}

TEST_F(TaskManagerTest, BlockingTaskPausesTheTasksBehindItOnTheEdges)
{
    auto a = MakeTask("A");
    auto b = MakeTask("B");
    auto c = MakeTask("C");
    manager.AddTask(a);
    manager.AddTask(b);
    manager.AddTask(c);
    Frame();

    b->blocks = true;
    EXPECT_THAT(Frame(), ElementsAre("A update", "B update", "C pause", "C update(paused)", "C render", "B render",
                                     "A render"));
    a->blocks = true;
    // C was paused in the frame before and is still blocked, so it logs no second pause; only B
    // changes state.
    EXPECT_THAT(Frame(), ElementsAre("A update", "B pause", "B update(paused)", "C update(paused)", "C render",
                                     "B render", "A render"));
    a->blocks = false;
    b->blocks = false;
    // A resume comes just before that task's own update and carries the delta of the current
    // frame.
    EXPECT_THAT(Frame(0.02f), ElementsAre("A update", "B resume", "B update", "C resume", "C update", "C render",
                                          "B render", "A render"));
    EXPECT_FLOAT_EQ(c->lastResumeDelta, 0.02f);
    EXPECT_FALSE(c->IsPaused());
}

TEST_F(TaskManagerTest, OpaqueTaskHidesTheTasksBehindItButTheyStillUpdate)
{
    auto a = MakeTask("A");
    auto b = MakeTask("B");
    manager.AddTask(a);
    manager.AddTask(b);
    Frame();

    a->opaque = true;
    EXPECT_THAT(Frame(), ElementsAre("A update", "B update", "A render"));
    EXPECT_TRUE(b->IsHidden());
    a->opaque = false;
    EXPECT_THAT(Frame(), ElementsAre("A update", "B update", "B render", "A render"));
}

TEST_F(TaskManagerTest, TaskAddedAndRemovedBeforeTheSafePointIsStoppedButNeverStarted)
{
    auto a = MakeTask("A");
    manager.AddTask(a);
    manager.RemoveTask(a);
    // The stop comes without a start, so OnStop has to cope with a task whose OnStart never ran.
    EXPECT_THAT(Frame(), ElementsAre("A stop"));
    EXPECT_THAT(Frame(), IsEmpty());
}

TEST_F(TaskManagerTest, AddingARegisteredTaskOrRemovingAnUnregisteredOneThrowsAndChangesNothing)
{
    auto a = MakeTask("A");
    EXPECT_THROW(manager.RemoveTask(a), ZUtil::ArgumentException);
    manager.AddTask(a);
    try {
        // The task counts as registered from the moment it is queued, before it has started.
        manager.AddTask(a);
        FAIL() << "adding twice must throw";
    } catch (ZUtil::ArgumentException const& e) {
        EXPECT_STREQ(e.what(), "ArgumentException");
    }
    // A single start shows that neither refused call left an entry in the queue.
    EXPECT_THAT(Frame(), ElementsAre("A start", "A update", "A render"));
}

TEST_F(TaskManagerTest, ChangesMadeDuringAFrameWaitForTheNextSafePoint)
{
    auto a = MakeTask("A");
    auto b = MakeTask("B");
    auto c = MakeTask("C");
    manager.AddTask(a);
    manager.AddTask(b);
    Frame();

    // During A's update: B leaves and C arrives. B still runs this frame; C
    // neither updates nor renders until it has started.
    a->onUpdate = [&] {
        manager.RemoveTask(b);
        manager.AddTask(c);
        a->onUpdate = nullptr;
    };
    EXPECT_THAT(Frame(), ElementsAre("A update", "B update", "B render", "A render"));
    // B is stopped before C starts, and C then runs behind A.
    EXPECT_THAT(Frame(), ElementsAre("B stop", "C start", "A update", "C update", "C render", "A render"));
}

TEST_F(TaskManagerTest, TaskRemovingItselfWhileStartingIsStoppedAtTheSameSafePoint)
{
    auto a = MakeTask("A");
    // Captures the pointer by reference; a shared copy kept inside the task itself would hold it
    // alive for good.
    a->onStart = [&] { manager.RemoveTask(a); };
    manager.AddTask(a);
    // The safe point also handles a removal queued by one of its own starts, so the task gets no
    // update in between.
    EXPECT_THAT(Frame(), ElementsAre("A start", "A stop"));
    EXPECT_THAT(Frame(), IsEmpty());
}

TEST_F(TaskManagerTest, HookThatThrowsLeavesItsEntryQueued)
{
    auto a = MakeTask("A");
    // Goes from 1 to 0, so the first start throws and the second passes.
    int failures = 1;
    a->onStart = [&] {
        if (failures-- > 0) {
            throw ZUtil::InvalidOperationException();
        }
    };
    manager.AddTask(a);
    EXPECT_THROW(Frame(), ZUtil::InvalidOperationException);
    // The entry is still queued, so the start is tried again, and the task updates only after a
    // start that succeeds.
    EXPECT_THAT(Frame(), ElementsAre("A start", "A update", "A render"));
}

} // namespace
