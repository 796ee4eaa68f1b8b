// The libFuzzer entry: one program for every target, the target named by
// RUX_FUZZ_TARGET (tools/fuzz.sh sets it).

#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

namespace {
Fuzz::Target const* g_Target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char const* name = std::getenv("RUX_FUZZ_TARGET");
    g_Target = name != nullptr ? Fuzz::FindTarget(name) : nullptr;
    if (g_Target == nullptr) {
        std::fprintf(stderr, "Set RUX_FUZZ_TARGET to one of:");
        for (Fuzz::Target const& target : Fuzz::Targets()) {
            std::fprintf(stderr, " %s", target.name);
        }
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    g_Target->run(data, size);
    return 0;
}
