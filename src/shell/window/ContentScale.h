#pragma once

#include <string>

namespace App {

// What the content scale is computed from: the display's answers.
struct ScreenFacts {
    bool hasNativeScale = false; // the display reports a native scale
    float nativeScale = 1.0f;
    bool hasScale = true; // the display reports a (logical) scale
    double scale = 1.0;
    double shorterSidePoints = 0.0; // the screen's shorter side, in points
    bool isPad = false;
    std::string machineName;
};

// Pixels per point for these facts. Two phone screens get a scale that maps
// their shorter side onto the 320-point design height (330 on the larger one),
// and three early tablets always draw at 1.
float ComputeContentScale(ScreenFacts const& facts);

// The process's content scale: computed from the facts on the first call and
// kept; later calls ignore their argument.
float GetContentScale(ScreenFacts const& facts);

// The machine's hardware name (uname's machine field, "x86_64"); empty when the
// system cannot say.
std::string GetMachineName();

} // namespace App
