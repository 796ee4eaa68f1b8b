#pragma once

#include <string>

namespace App {

// Throws ZUtil::OpenGLESException saying which EGL step failed, with EGL's
// error code ("EGL: making the context current failed (error 0x3009)").
[[noreturn]] void ThrowEGLFailure(std::string const& step);

} // namespace App
