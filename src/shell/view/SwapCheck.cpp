/*
 * Counts refusals across surfaces; only 60 shown frames in a row clear the count, so a fourth
 * refusal without them gives up.
 */
#include "shell/view/SwapCheck.h"

namespace App {

SwapCheck::Verdict SwapCheck::Judge(bool swapped, bool refused)
{
    if (swapped && !refused) {
        if (++m_ShownInARow >= FramesOfASoundSurface) {
            m_NewSurfaces = 0;
        }
        return Verdict::Shown;
    }
    m_ShownInARow = 0;
    return ++m_NewSurfaces > NewSurfacesBeforeGivingUp ? Verdict::GiveUp : Verdict::NewSurface;
}

} // namespace App
