#include "shell/view/EGLSwap.h"

#include <dlfcn.h>

namespace App {

namespace {

// libEGL's own swap; none where it cannot be told (a C library older than
// 2.34, which keeps dlsym elsewhere).
EGLSwapFunction OwnSwap()
{
    using Lookup = void* (*)(void*, char const*);
    auto const lookup = reinterpret_cast<Lookup>(dlvsym(RTLD_DEFAULT, "dlsym", "GLIBC_2.34"));
    void* const egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (egl == nullptr) {
        return nullptr;
    }
    auto const own = lookup != nullptr ? reinterpret_cast<EGLSwapFunction>(lookup(egl, "eglSwapBuffers")) : nullptr;
    dlclose(egl);
    return own;
}

} // namespace

EGLSwapFunction SwapFor(GLContextKind kind)
{
    EGLSwapFunction const linked = &eglSwapBuffers;
    if (kind == GLContextKind::DesktopCompatibility) {
        return linked;
    }
    EGLSwapFunction const own = OwnSwap();
    return own != nullptr ? own : linked;
}

} // namespace App
