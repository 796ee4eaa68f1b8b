/*
 * Drives a machine of three states and compares the order in which its handlers ran with the log
 * they write. A state asked for with SetNextState, or the initial one, is entered by the next
 * Update, not at once. That Update runs the old state's exit and the new one's enter, repeats this
 * while enter handlers ask for yet another state, then runs the update handler of the state it
 * ends in and returns its answer.
 */
#include "util/StateMachine.h"

#include "engine/renderer/Renderer.h"
#include "shell/headless/HeadlessGLContext.h"
#include "util/Exceptions.h"
#include "util/TimeStep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Three states that log their handlers; state 1's enter may redirect, and
// state 2 has no handlers at all.
class Machine : public ZUtil::StateMachine<Machine, 3> {
public:
    explicit Machine(int initial) : StateMachine(initial)
    {
        for (int s = 0; s < 2; ++s) {
            std::string const n = std::to_string(s);
            // The handlers copy s and n but keep a pointer to this machine, so in a copied Machine
            // they would still write to the first one's log.
            SetStateHandlers(
                s, [=, this] { Log("enter" + n); },
                [=, this](ZUtil::TimeStep const&) {
                    Log("update" + n);
                    return s == 0;
                },
                [=, this](ZRenderer::Renderer&) { Log("draw" + n); }, [=, this] { Log("exit" + n); });
        }
    }
    void Log(std::string const& entry)
    {
        log.push_back(entry);
        if (entry == "enter1" && redirectFromOne >= -1) {
            SetNextState(redirectFromOne);
        }
    }

    std::vector<std::string> log;
    // -2 means no redirect. -1 is a real request, for no state at all, which is why Log tests for
    // >= -1.
    int redirectFromOne = -2;
};

ZUtil::TimeStep const Step(1, 0.1f, 0.1f);

// Draw handlers take a renderer, which needs a GL context.
class StateMachineTest : public ::testing::Test {
protected:
    App::HeadlessGLContext context{4, 4};
    ZRenderer::Renderer renderer;
};

} // namespace

TEST_F(StateMachineTest, StartsWithoutAStateAndEntersTheInitialOneOnTheFirstUpdate)
{
    Machine machine(0);
    machine.Draw(renderer);
    EXPECT_TRUE(machine.log.empty()) << "no state yet, so nothing is drawn";
    EXPECT_TRUE(machine.Update(Step)) << "state 0's update result";
    machine.SetNextState(1);
    EXPECT_FALSE(machine.Update(Step));
    EXPECT_THAT(machine.log, ElementsAre("enter0", "update0", "exit0", "enter1", "update1"));
}

TEST(StateMachine, EnterHandlersMayPassThroughSeveralStatesInOneUpdate)
{
    Machine machine(1);
    // State 1 asks for state 0 while being entered, so its own update never runs, though its exit
    // does.
    machine.redirectFromOne = 0;
    machine.Update(Step);
    EXPECT_THAT(machine.log, ElementsAre("enter1", "exit1", "enter0", "update0"));
}

TEST_F(StateMachineTest, NextStateBelowZeroLeavesNoStateAfterTheExit)
{
    Machine machine(1);
    // With no state left after the exit, there is no update handler to run and Update answers
    // false, now and on the next call.
    machine.redirectFromOne = -1;
    EXPECT_FALSE(machine.Update(Step));
    EXPECT_THAT(machine.log, ElementsAre("enter1", "exit1"));
    machine.log.clear();
    EXPECT_FALSE(machine.Update(Step));
    machine.Draw(renderer);
    EXPECT_TRUE(machine.log.empty());
}

TEST(StateMachine, NextStateEqualToTheCurrentChangesNothing)
{
    Machine machine(0);
    machine.Update(Step);
    machine.SetNextState(0);
    machine.Update(Step);
    EXPECT_THAT(machine.log, ElementsAre("enter0", "update0", "update0"));
}

TEST_F(StateMachineTest, EmptyHandlersAreSkippedAndAnEmptyUpdateAnswersFalse)
{
    Machine machine(2);
    EXPECT_FALSE(machine.Update(Step));
    machine.Draw(renderer);
    machine.SetNextState(0);
    // Leaving state 2 logs nothing, since its exit is empty too.
    machine.Update(Step);
    EXPECT_THAT(machine.log, ElementsAre("enter0", "update0"));
}

TEST(StateMachine, StateIndicesOutsideTheTableAreRefused)
{
    Machine machine(0);
    EXPECT_THROW(machine.SetStateHandlers(3, {}, {}, {}, {}), ZUtil::ArgumentException);
    EXPECT_THROW(machine.SetStateHandlers(-1, {}, {}, {}, {}), ZUtil::ArgumentException);
    EXPECT_THROW(machine.SetNextState(3), ZUtil::ArgumentException);
    // The refused request for state 3 must not displace the pending initial state 0, which is
    // entered here.
    machine.Update(Step);
    EXPECT_THAT(machine.log, ElementsAre("enter0", "update0")) << "the refused calls changed nothing";
}
