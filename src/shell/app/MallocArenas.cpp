/*
 * Sets glibc's limit on malloc arenas, unless the environment already sets one, in which case it
 * leaves the allocator alone.
 */
#include "shell/app/MallocArenas.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace App {

void LimitMallocArenas()
{
    char const* const tunables = std::getenv("GLIBC_TUNABLES");
    if (std::getenv("MALLOC_ARENA_MAX") != nullptr ||
        (tunables != nullptr && std::strstr(tunables, "glibc.malloc.arena_max") != nullptr)) {
        return;
    }
    ::mallopt(M_ARENA_MAX, GameArenas);
}

} // namespace App
