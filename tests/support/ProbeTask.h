#pragma once

#include "engine/core/Task.h"

namespace TestSupport {

// A task that stands in for the game in shell tests: it only updates and
// draws; it is transparent and its lifecycle hooks do nothing.
class ProbeTaskBase : public ZEngine::Task {
public:
    bool IsOpaque() override { return false; }
    void OnStart() override {}
    void OnStop() override {}
    void OnPause() override {}
    void OnResume(ZUtil::TimeStep const&) override {}
};

} // namespace TestSupport
