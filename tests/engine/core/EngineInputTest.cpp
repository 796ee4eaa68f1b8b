/*
 * Feeds a key press, an axis move and a button press to an engine and checks that a single Update
 * carries them into what the buffered readers report.
 */
#include "engine/core/BufferedJoystickInput.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/Engine.h"
#include "shell/headless/HeadlessGLContext.h"
#include "support/GameEntryStubs.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineInput, UpdateRollsTheKeyboardAndJoystickReaders)
{
    TestSupport::ResetGameEntries();
    App::HeadlessGLContext context(4, 4); // Init makes the renderer
    ZEngine::Engine engine;
    ZEngine::Engine::SetInstance(&engine);
    engine.Init(false, "", "", "", 480.0f, 320.0f);

    engine.GetBufferedKeyboardInput()->OnKeyDown('a');
    engine.GetBufferedJoystickInput()->OnAxisMoved(0, 'x', 60.0f);
    engine.GetBufferedJoystickInput()->OnButtonDown(0, 2);
    engine.Update(ZUtil::TimeStep(1, 1.0f / 60.0f, 1.0f / 60.0f));

    EXPECT_EQ(engine.GetBufferedKeyboardInput()->GetKeyState('a').GetHoldCount(), 1);
    // The previous value becomes 60 once the update has rolled the current one into it; before
    // that it would still be the older reading.
    EXPECT_EQ(engine.GetBufferedJoystickInput()->GetAxis(0, 'x').GetPrevious(), 60.0f);
    EXPECT_EQ(engine.GetBufferedJoystickInput()->GetButton(0, 2).GetHoldCount(), 1);
    engine.Shutdown();
    ZEngine::Engine::SetInstance(nullptr);
}

} // namespace
