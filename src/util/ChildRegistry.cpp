#include "util/ChildRegistry.h"

#include <set>

namespace ZUtil::ChildRegistry {

namespace {

struct Registry {
    std::recursive_mutex mutex; // a thread that holds it may reap its own children
    std::set<pid_t> own;        // under mutex
};

// Never destroyed: a thread that reaps a killed child may still run as the
// program's statics go.
Registry& TheRegistry()
{
    static Registry* const registry = new Registry;
    return *registry;
}

} // namespace

std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock<std::recursive_mutex>(TheRegistry().mutex); }

void Note(pid_t pid) { TheRegistry().own.insert(pid); }

void Forget(pid_t pid) { TheRegistry().own.erase(pid); }

bool IsOwn(pid_t pid) { return TheRegistry().own.count(pid) != 0; }

} // namespace ZUtil::ChildRegistry
