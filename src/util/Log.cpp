#include "util/Log.h"

#include <cstdio>

namespace ZUtil {

void Log(std::string const& line)
{
    std::string const text = line + '\n';
    // One write per line keeps lines from several threads whole.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace ZUtil
