#include "support/FileModes.h"

#include "support/InAChild.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace TestSupport {

namespace {

int const Overrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

// Whether the calling thread may still use any of the overrides.
bool HoldsAnOverride()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return true;
    }
    for (int cap : Overrides) {
        if ((data[CAP_TO_INDEX(cap)].effective & CAP_TO_MASK(cap)) != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool ObeyFileModes()
{
    // The bounding set first: root gets every capability in it back at exec.
    for (int cap : Overrides) {
        ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
        ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, cap, 0, 0);
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) == 0) {
        for (int cap : Overrides) {
            std::uint32_t const mask = ~static_cast<std::uint32_t>(CAP_TO_MASK(cap));
            data[CAP_TO_INDEX(cap)].effective &= mask;
            data[CAP_TO_INDEX(cap)].permitted &= mask;
            data[CAP_TO_INDEX(cap)].inheritable &= mask;
        }
        ::syscall(SYS_capset, &header, data);
    }
    if (HoldsAnOverride()) {
        return false;
    }
    // Only root regains them at exec, from the bounding set.
    for (int cap : Overrides) {
        if (::geteuid() == 0 && ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 1) {
            return false;
        }
    }
    return true;
}

std::string ObeyingFileModes(std::function<std::string()> const& fn)
{
    return InAChild([&fn] { return ObeyFileModes() ? fn() : "file modes cannot be made to hold"; });
}

} // namespace TestSupport
