/*
 * Turns the calling thread's last EGL error into an exception; another EGL call made first would
 * replace that error.
 */
#include "shell/view/EGLFailure.h"

#include "util/Exceptions.h"

#include <EGL/egl.h>

#include <sstream>

namespace App {

void ThrowEGLFailure(std::string const& step)
{
    std::ostringstream message;
    message << "EGL: " << step << " failed (error 0x" << std::hex << eglGetError() << ")";
    throw ZUtil::OpenGLESException(message.str());
}

} // namespace App
