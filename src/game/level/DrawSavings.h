#pragma once

#include "engine/core/Engine.h"
#include "engine/renderer/Renderer.h"

namespace App {

// Whether what loads now prepares the renderer's savings (read at load, as
// the renderer's switch asks).
inline bool DrawSavingsEnabled()
{
    ZEngine::Engine const* engine = ZEngine::Engine::GetInstance();
    return engine != nullptr && engine->GetRenderer() != nullptr && engine->GetRenderer()->AreSavingsEnabled();
}

} // namespace App
