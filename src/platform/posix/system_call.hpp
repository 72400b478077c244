// Every system call of the POSIX platform goes through system_call(): a call that a signal
// interrupts is issued again here, and nowhere else, and the result carries errno with it.
#pragma once

#include <cerrno>

namespace lumvark::posix {

struct CallResult {
    long value = -1; // what the call returned
    int error = 0;   // errno when it failed, 0 when it did not

    bool ok() const { return error == 0; }
};

// Issues `call` until no signal interrupts it. `give_up`, asked after each interruption,
// can end the retrying instead: the result is then the interruption itself (EINTR).
template <class Call, class GiveUp> CallResult system_call(Call call, GiveUp give_up) {
    for (;;) {
        auto value = call();
        if (value != -1) return {static_cast<long>(value), 0};
        if (errno != EINTR) return {-1, errno};
        if (give_up()) return {-1, EINTR};
    }
}

template <class Call> CallResult system_call(Call call) {
    return system_call(call, [] { return false; });
}

} // namespace lumvark::posix
