/*
 * Checks a name from data one component at a time, as text alone, and appends it to the folder
 * without asking the file system.
 */
#include "util/SafePath.h"

namespace ZUtil {

std::optional<std::string> JoinUnder(std::string const& folder, std::string const& fileName)
{
    if (fileName.empty() || fileName.front() == '/' || fileName.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    std::size_t start = 0;
    while (start <= fileName.size()) {
        // A backslash separates too, so "a\..\b" is refused like "a/../b".
        std::size_t end = fileName.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = fileName.size();
        }
        if (fileName.compare(start, end - start, "..") == 0) {
            return std::nullopt;
        }
        start = end + 1;
    }
    return folder + fileName;
}

} // namespace ZUtil
