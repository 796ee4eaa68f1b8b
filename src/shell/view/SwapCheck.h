#pragma once

namespace App {

// What becomes of a window surface after each swap. A software GL on X hands
// each frame to the server in requests it never hears back from: one the
// server refuses (what it names freed by another client, say) is told later,
// as an error, and the swap returned all the same; and every later frame is
// refused alike. So a refusal means the surface is done with: a new one is
// made at once. New surfaces that keep being refused before they have shown
// a second of frames mean nothing drawn can be shown: giving up.
class SwapCheck {
public:
    // New surfaces in a row, none of them sound, before giving up.
    static constexpr int NewSurfacesBeforeGivingUp = 3;
    // Frames shown in a row that make a surface sound.
    static constexpr int FramesOfASoundSurface = 60;

    enum class Verdict { Shown, NewSurface, GiveUp };

    // The swap's verdict: whether it succeeded, and whether a refusal of the
    // surface's pictures came since the last verdict (this swap's or an
    // earlier one's: the frame is not counted as shown either way).
    Verdict Judge(bool swapped, bool refused);

private:
    int m_NewSurfaces = 0;
    int m_ShownInARow = 0;
};

} // namespace App
