/*
 * Answers questions about the host from uname, sysfs, sysconf and statvfs, and sorts platform
 * strings into numbered device families. A string from Platform can go to PlatformType, whose code
 * PlatformString and PlatformCode then use as an index into one shared table. The codes in
 * PlatformType and the order of that table must therefore change together. Nothing is cached, so
 * each query asks the system again and no call has to come before another.
 */
#include "shell/app/DeviceInfo.h"

#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace App::DeviceInfo {

namespace {

// Searching backwards from position 0 can match only at the very start, so a long text is not
// scanned.
bool StartsWith(std::string const& text, char const* prefix) { return text.rfind(prefix, 0) == 0; }

bool EndsWith(std::string const& text, std::string const& suffix)
{
    // The size test must come first: with a shorter text the unsigned subtraction would wrap and
    // compare would throw. For "i686" and "86" it compares from index 2.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Names by family code: (readable name, board code).
std::array<std::pair<char const*, char const*>, 20> const Names = {{
    {"Unknown iOS device", "Unknown iOS device"},
    {"iPhone Simulator", "iPhone Simulator"},
    {"iPhone Simulator", "Unknown iOS device"},
    {"iPad Simulator", "Unknown iOS device"},
    {"iPhone 1G", "M68"},
    {"iPhone 3G", "N82"},
    {"iPhone 3GS", "N88"},
    {"iPhone 4", "N89"},
    {"iPhone 5", "Unknown iPhone"},
    {"iPod touch 1G", "N45"},
    {"iPod touch 2G", "N72"},
    {"iPod touch 3G", "N18"},
    {"iPod touch 4G", "N80"},
    {"iPad 1G", "K48"},
    {"iPad 2G", "Unknown iPad"},
    {"Apple TV 2G", "K66"},
    {"Unknown iPhone", "Unknown iPhone"},
    {"Unknown iPod", "Unknown iPod"},
    {"Unknown iOS device", "Unknown iPad"},
    {"iFPGA", "Unknown iOS device"},
}};

std::optional<struct statvfs> HomeFileSystem()
{
    char const* home = std::getenv("HOME");
    struct statvfs info {};
    // With HOME unset the root file system is measured instead; a path that cannot be queried
    // gives no value.
    if (statvfs(home != nullptr ? home : "/", &info) != 0) {
        return std::nullopt;
    }
    return info;
}

} // namespace

std::string GetSysInfoByName(std::string const& name)
{
    if (name == "hw.machine") {
        utsname system{};
        return uname(&system) == 0 ? system.machine : "";
    }
    if (name == "hw.model") {
        std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
        std::string model;
        // If the file cannot be opened, the read fails and the model stays empty.
        std::getline(in, model);
        return model;
    }
    return {};
}

std::string Platform() { return GetSysInfoByName("hw.machine"); }

std::string HardwareModel() { return GetSysInfoByName("hw.model"); }

int PlatformType(std::string const& platform, double screenWidthPoints)
{
    // No exact name starts with a family prefix below, so exact names may be
    // tried first.
    static std::array<std::pair<char const*, int>, 10> const exact = {{
        {"iFPGA", 19},
        {"iPhone1,1", 4},
        {"iPhone1,2", 5},
        {"iPod1,1", 9},
        {"iPod2,1", 10},
        {"iPod3,1", 11},
        {"iPod4,1", 12},
        {"iPad1,1", 13},
        {"iPad2,1", 14},
        {"AppleTV2,1", 15},
    }};
    for (auto const& [name, code] : exact) {
        if (platform == name) {
            return code;
        }
    }
    static std::array<std::pair<char const*, int>, 3> const families = {{
        {"iPhone2", 6},
        {"iPhone3", 7},
        {"iPhone4", 8},
    }};
    // Prefixes cover every revision of a family: "iPhone3,1" and "iPhone3,3" both give 7. This
    // loop must run before the general "iPhone" test below, which would turn them into 16.
    for (auto const& [prefix, code] : families) {
        if (StartsWith(platform, prefix)) {
            return code;
        }
    }
    if (StartsWith(platform, "iPhone")) {
        return 16;
    }
    if (StartsWith(platform, "iPod")) {
        return 17;
    }
    if (StartsWith(platform, "iPad")) {
        return 18;
    }
    // "x86_64" ends in "64", so it needs its own test beside the suffix. A width of 767 gives 2,
    // and 768 gives 3.
    if (EndsWith(platform, "86") || platform == "x86_64") {
        return screenWidthPoints < 768.0 ? 2 : 3;
    }
    return 0;
}

std::string PlatformString(int type)
{
    // Code 0, negative codes and codes past the table all take the fallback text, so the cast to
    // an unsigned index never sees a negative number.
    return type >= 1 && type < static_cast<int>(Names.size()) ? Names[static_cast<std::size_t>(type)].first
                                                                : "Unknown iOS device";
}

std::string PlatformCode(int type)
{
    return type >= 1 && type < static_cast<int>(Names.size()) ? Names[static_cast<std::size_t>(type)].second
                                                                : "Unknown iOS device";
}

std::uint64_t TotalMemory()
{
    // Both factors are widened before multiplying, so the product is not limited to the width of
    // long: 2,000,000 pages of 4096 bytes make 8,192,000,000.
    return static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

std::uint64_t UserMemory()
{
    return static_cast<std::uint64_t>(sysconf(_SC_AVPHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

std::optional<std::uint64_t> TotalDiskSpace()
{
    auto const info = HomeFileSystem();
    // statvfs counts f_blocks in units of f_frsize, not f_bsize, so this is the factor that yields
    // bytes.
    return info ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(info->f_blocks) * info->f_frsize)
                : std::nullopt;
}

std::optional<std::uint64_t> FreeDiskSpace()
{
    auto const info = HomeFileSystem();
    // f_bavail leaves out blocks reserved for privileged processes, which f_bfree would include.
    return info ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(info->f_bavail) * info->f_frsize)
                : std::nullopt;
}

} // namespace App::DeviceInfo

namespace ZUtil {

char const* ToNSString(std::string const& text) { return text.c_str(); }

// Building a std::string from a null pointer is undefined, hence the test first. The result is a
// copy and does not depend on the argument's lifetime.
std::string FromNSString(char const* text) { return text != nullptr ? std::string(text) : std::string(); }

} // namespace ZUtil
