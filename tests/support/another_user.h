#pragma once

#include <algorithm>
#include <grp.h>
#include <unistd.h>
#include <vector>

// The test's process acting as a user with no rights beyond what permissions give (nobody, a member of no
// group but its own), for as long as this lives, where it runs as the superuser (who writes wherever
// permissions say not); as itself otherwise. Whatever the test made before is the superuser's: what nobody is
// to read or write needs permissions that let it.
class AsAnotherUser {
  public:
    AsAnotherUser() {
        if (::geteuid() != 0) return;
        const int count = ::getgroups(0, nullptr);
        if (count > 0) {
            groups_.resize(size_t(count));
            groups_.resize(size_t(std::max(::getgroups(count, groups_.data()), 0)));
        }
        const gid_t own = Nobody;
        tried_ = true;
        switched_ = ::setgroups(1, &own) == 0 && ::setegid(Nobody) == 0 && ::seteuid(Nobody) == 0;
    }
    ~AsAnotherUser() {
        if (!tried_) return;
        if (::geteuid() == Nobody) ::seteuid(0);
        if (::geteuid() != 0) return;
        ::setegid(0);
        ::setgroups(groups_.size(), groups_.data());
    }
    AsAnotherUser(const AsAnotherUser&) = delete;
    AsAnotherUser& operator=(const AsAnotherUser&) = delete;

    // Whether permissions now bind the process.
    explicit operator bool() const { return switched_ || ::geteuid() != 0; }

  private:
    static constexpr uid_t Nobody = 65534;
    bool tried_ = false, switched_ = false;
    std::vector<gid_t> groups_; // the superuser's, given back
};
