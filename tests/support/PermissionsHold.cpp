/*
 * Takes two file-access override capabilities out of the calling thread's effective set when the
 * guard is built as root, and puts them back when it is destroyed.
 */
#include "support/PermissionsHold.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace tessora::test {

namespace {

constexpr uint32_t overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Capabilities are kept per thread: only the calling thread changes.
bool setEffective(bool keepOverrides) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // Only the effective set changes: the permitted set keeps both bits, and from it they can be
    // raised again later.
    if (keepOverrides)
        data[0].effective |= overrides & data[0].permitted;
    else
        data[0].effective &= ~overrides;
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

PermissionsHold::PermissionsHold() {
    if (::geteuid() != 0) {
        holds_ = true;
        return;
    }
    dropped_ = setEffective(false);
    holds_ = dropped_;
}

PermissionsHold::~PermissionsHold() {
    if (dropped_) setEffective(true);
}

}  // namespace tessora::test
