#pragma once

#include <functional>
#include <string>

namespace TestSupport {

// Runs fn in a forked child and returns what fn returned; where the child
// did not end so, how it ended ("killed by signal 11"). For what must not
// touch the test's own process: its ids, its capabilities, a crash.
std::string InAChild(std::function<std::string()> const& fn);

} // namespace TestSupport
