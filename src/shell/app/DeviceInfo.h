#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace App {

// What the shell can tell about the machine it runs on.
namespace DeviceInfo {

// A system value by its name: "hw.machine" (the hardware name, uname's
// machine field, "x86_64") or "hw.model" (the board's product name where the
// firmware gives one). Empty for a name the system does not know.
std::string GetSysInfoByName(std::string const& name);

// The platform string the engine is started with: "hw.machine".
std::string Platform();
std::string HardwareModel();

// The device family of a platform string (codes 0 to 19; 0 unknown). A
// simulator-like name ("x86_64", or ending in "86") counts as a phone below
// 768 points of screen width, else as a tablet.
int PlatformType(std::string const& platform, double screenWidthPoints);
// A readable name and a board code for a device family.
std::string PlatformString(int type);
std::string PlatformCode(int type);

// Bytes of memory, all and unreserved; bytes of the home folder's file system,
// all and free (none when it cannot be read).
std::uint64_t TotalMemory();
std::uint64_t UserMemory();
std::optional<std::uint64_t> TotalDiskSpace();
std::optional<std::uint64_t> FreeDiskSpace();

} // namespace DeviceInfo

} // namespace App

// The platform's strings are UTF-8 C strings here, so the glue passes bytes
// through unchanged: no limit on length and no ASCII restriction.
namespace ZUtil {

// The string's own bytes, valid while the string lives.
char const* ToNSString(std::string const& text);
// The bytes of a platform string; null gives an empty string.
std::string FromNSString(char const* text);

} // namespace ZUtil
