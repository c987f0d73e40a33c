// File permissions that hold for root too, so a test of an unreadable file
// runs where the tests run as root (CI) instead of skipping there.
#ifndef QUORVANE_TESTS_SUPPORT_PERMISSIONS_H
#define QUORVANE_TESTS_SUPPORT_PERMISSIONS_H

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvane {

// While alive, the calling thread, and every thread it starts meanwhile,
// cannot override file permission bits: it lowers CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH from the thread's effective capabilities (keeping them
// permitted) and raises them again when it ends. A no-op for a user who never
// had them. ok() is false when the capabilities could not be read or set; a
// test must then fail, not go on as root.
class NoPermissionOverride {
 public:
  NoPermissionOverride() {
    ok_ = ::syscall(SYS_capget, &header_, saved_) == 0;
    if (!ok_) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &=
        ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ok_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~NoPermissionOverride() {
    if (ok_) ::syscall(SYS_capset, &header_, saved_);
  }
  NoPermissionOverride(const NoPermissionOverride&) = delete;
  NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

  [[nodiscard]] bool ok() const { return ok_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool ok_ = false;
};

}  // namespace quorvane

#endif
