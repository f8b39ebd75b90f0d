#pragma once
// The process run as another user while one lives, where a file's permissions hold (tests may run as
// root, for whom they stop nothing). Only root can change user; `ok()` says whether it happened.
#include <sys/types.h>
#include <unistd.h>

inline constexpr uid_t kNobody = 65534;

class EffectiveUser {
public:
    explicit EffectiveUser(uid_t user) {
        m_ok = ::setegid(user) == 0 && ::seteuid(user) == 0;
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
