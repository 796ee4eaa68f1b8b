#include "shell/view/SwapCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using App::SwapCheck;
using Verdict = SwapCheck::Verdict;

// A swap as the drawing window reports it.
struct Swap {
    bool swapped = true;
    bool refused = false;
};

constexpr Swap Clean{true, false};
constexpr Swap Refused{true, true};
constexpr Swap Failed{false, false};

std::vector<Verdict> Judged(std::vector<Swap> const& swaps)
{
    SwapCheck check;
    std::vector<Verdict> verdicts;
    for (Swap const& swap : swaps) {
        verdicts.push_back(check.Judge(swap.swapped, swap.refused));
    }
    return verdicts;
}

std::vector<Swap> Repeated(Swap swap, int times) { return std::vector<Swap>(static_cast<std::size_t>(times), swap); }

std::vector<Swap> operator+(std::vector<Swap> first, std::vector<Swap> const& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// A refused or failed swap is never shown and asks for a new surface at
// once; new surfaces refused before they showed a second of frames, one
// after another, end in giving up; a sound one clears the count.
TEST(SwapCheckTest, ARefusedSwapAsksForANewSurfaceAndNewSurfacesRefusedOneAfterAnotherGiveUp)
{
    int const sound = SwapCheck::FramesOfASoundSurface;
    struct Case {
        std::string name;
        std::vector<Swap> swaps;
        Verdict last;
    };
    Case const cases[] = {
        {"clean swaps are shown", Repeated(Clean, 3), Verdict::Shown},
        {"a refusal asks for a new surface", {Clean, Refused}, Verdict::NewSurface},
        {"so does a failed swap", {Clean, Failed}, Verdict::NewSurface},
        {"a refusal with a failed swap too", {{false, true}}, Verdict::NewSurface},
        {"the new surface shows", {Refused, Clean}, Verdict::Shown},
        {"three new surfaces are tried", Repeated(Refused, SwapCheck::NewSurfacesBeforeGivingUp), Verdict::NewSurface},
        {"then it gives up", Repeated(Refused, SwapCheck::NewSurfacesBeforeGivingUp + 1), Verdict::GiveUp},
        {"frames shown between refusals do not clear the count",
         std::vector<Swap>{Refused} + Repeated(Clean, sound - 1) + Repeated(Refused, SwapCheck::NewSurfacesBeforeGivingUp),
         Verdict::GiveUp},
        {"a second of frames shown does",
         Repeated(Refused, SwapCheck::NewSurfacesBeforeGivingUp) + Repeated(Clean, sound) +
             Repeated(Refused, SwapCheck::NewSurfacesBeforeGivingUp),
         Verdict::NewSurface},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Judged(c.swaps).back(), c.last) << c.name;
    }
}

} // namespace
