#pragma once
// The process run as another user while one lives, where a file's permissions hold (tests may run as
// root, for whom they stop nothing). Only root can change user; `ok()` says whether it happened.
#include <sys/types.h>
#include <unistd.h>

inline constexpr uid_t kNobody = 65534;

class EffectiveUser {
public:
    // `group`: the effective group, the user's own number unless given.
    explicit EffectiveUser(uid_t user, gid_t group = gid_t(-1)) {
        m_ok = ::setegid(group == gid_t(-1) ? user : group) == 0 && ::seteuid(user) == 0;
        m_changed = true;
    }
    ~EffectiveUser() {
        if (m_changed) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    }
    EffectiveUser(const EffectiveUser&) = delete;
    EffectiveUser& operator=(const EffectiveUser&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_changed = false;
    bool m_ok = false;
};
