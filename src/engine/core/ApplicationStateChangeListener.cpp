/*
 * Ties a listener's lifetime to its registration with the engine singleton.
 */
#include "engine/core/ApplicationStateChangeListener.h"

#include "engine/core/Engine.h"
#include "util/Exceptions.h"

namespace ZEngine {

ApplicationStateChangeListener::ApplicationStateChangeListener()
{
    Engine* engine = Engine::GetInstance();
    if (engine == nullptr) {
        throw ZUtil::InvalidOperationException();
    }
    engine->AddListener(this);
}

ApplicationStateChangeListener::~ApplicationStateChangeListener()
{
    // The singleton may already be empty when a listener outlives the engine; then there is no
    // list to leave.
    if (Engine* engine = Engine::GetInstance()) {
        engine->RemoveListener(this);
    }
}

} // namespace ZEngine
