#pragma once

#include "engine/core/BufferedInput.h"
#include "engine/core/Engine.h"
#include "game/level/LevelTask.h"

namespace App {

// A touch that began in this frame anywhere on the screen: the engine's
// primary pointer went down. False while the engine has no pointer records.
inline bool PrimaryTouchBegan(LevelTask const& level)
{
    ZEngine::Engine const* engine = level.GetEngine();
    ZEngine::BufferedInput const* input = engine != nullptr ? engine->GetBufferedInput() : nullptr;
    return input != nullptr && input->GetPointerCount() > 0 && input->GetPrimaryPointer().WasPressed();
}

} // namespace App
