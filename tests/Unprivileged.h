// A piece of a test run as a user who holds no privileges: where the tests run as root (who may write any
// file), in a child process that gives them up (the user and group "nobody", 65534) first; elsewhere in a
// child as it is. What the piece returns comes back through a pipe.
#pragma once

#include "tests/InChild.h"

#include <functional>
#include <optional>
#include <string>

#include <grp.h>
#include <unistd.h>

namespace zp_test {

// The text the piece returned, or nothing when the child could not give up its privileges or did not end
// by itself.
inline std::optional<std::string> AsUnprivileged(const std::function<std::string()>& piece) {
    return InChild([&] {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        return piece();
    });
}

} // namespace zp_test
