// Termination processing. First version: flushes the C streams and removes
// pending delete-on-close files; closing every connected unit with its
// disposition joins this when the unit close-down is in place.
#include <atomic>
#include <cstdio>

#include "forrtl/termination.hpp"
#include "platform/platform.hpp"

namespace tvkrmd::rtl {
namespace {
std::atomic<bool> g_terminated{false};
}  // namespace

void run_termination() {
    if (g_terminated.exchange(true, std::memory_order_acq_rel)) return;
    std::fflush(nullptr);
    platform::delete_pending_files();
}

}  // namespace tvkrmd::rtl
