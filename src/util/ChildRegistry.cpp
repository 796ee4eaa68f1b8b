#include "util/ChildRegistry.h"

#include <set>

namespace ZUtil::ChildRegistry {

namespace {

std::recursive_mutex s_Mutex; // a thread that holds it may reap its own children
std::set<pid_t> s_Own; // under s_Mutex

} // namespace

std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock<std::recursive_mutex>(s_Mutex); }

void Note(pid_t pid) { s_Own.insert(pid); }

void Forget(pid_t pid) { s_Own.erase(pid); }

bool IsOwn(pid_t pid) { return s_Own.count(pid) != 0; }

} // namespace ZUtil::ChildRegistry
