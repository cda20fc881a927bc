#pragma once

#include <unistd.h>

// The test's process acting as a user with no rights beyond what permissions give (nobody), for as long as
// this lives, where it runs as the superuser (who writes wherever permissions say not); as itself otherwise.
// Whatever the test made before is the superuser's: what nobody is to read or write needs permissions that
// let it.
class AsAnotherUser {
  public:
    AsAnotherUser() {
        if (::geteuid() != 0) return;
        switched_ = ::setegid(Nobody) == 0 && ::seteuid(Nobody) == 0;
    }
    ~AsAnotherUser() {
        if (::geteuid() == Nobody && ::seteuid(0) == 0) ::setegid(0);
    }
    AsAnotherUser(const AsAnotherUser&) = delete;
    AsAnotherUser& operator=(const AsAnotherUser&) = delete;

    // Whether permissions now bind the process.
    explicit operator bool() const { return switched_ || ::geteuid() != 0; }

  private:
    static constexpr uid_t Nobody = 65534;
    bool switched_ = false;
};
