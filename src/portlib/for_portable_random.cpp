// The portability generator behind RANDOM and SEED: the minimal standard
// multiplicative generator (48271, modulus 2^31 - 1) with a process-wide
// current and saved seed, serialized by one lock.
//
// The lock is a word lock in static storage: it needs no creation, so no
// two threads can race to create it. A seed that is a multiple of the
// modulus (0, 2147483647, -2147483647) is a fixed point of the step, so it
// is replaced by -1 as 0 is, and the generator never sticks.
#include <bit>

#include "forrtl/reentrancy.hpp"
#include "tvkrmd/random.h"

namespace tvkrmd::portlib {
namespace {

constexpr int32_t kModulus = 2147483647;
// 4.656612875245797e-10 = 1 / 2147483647.
const double kDoubleScale = std::bit_cast<double>(0x3E00000000200000ull);

constinit volatile int32_t g_lock_word = 0;
constinit volatile uint32_t g_seed = 1;
constinit volatile uint32_t g_saved_seed = 1;

// Held for the step; a signal handler of the holding thread that draws a
// number goes on without it rather than waiting on itself.
struct PortableLock {
    bool taken;
    PortableLock() : taken(rtl::word_lock_take(true, &g_lock_word) == kSuccess) {}
    ~PortableLock() {
        if (taken) rtl::word_lock_release(&g_lock_word);
    }
};

int32_t step(int32_t seed) {
    if (seed == 0 || seed == kModulus || seed == -kModulus) seed = -1;
    seed = 48271 * (seed % 44488) - 3399 * (seed / 44488);
    if (seed <= 0) seed += kModulus;
    return seed;
}

int32_t next_seed() {
    PortableLock lock;
    int32_t seed = step(static_cast<int32_t>(g_seed));
    g_seed = static_cast<uint32_t>(seed);
    return seed;
}

}  // namespace
}  // namespace tvkrmd::portlib

using namespace tvkrmd::portlib;

TVKRMD_API int32_t _FFirand(void) { return next_seed(); }
TVKRMD_API float _FFfrand(void) { return static_cast<float>(next_seed()) * 0x1p-31f; }
TVKRMD_API double _FFdrand(void) { return next_seed() * kDoubleScale; }
TVKRMD_API int32_t _FFgetseed(void) { return static_cast<int32_t>(g_seed); }

TVKRMD_API void _FFsetseed(int32_t seed) {
    PortableLock lock;
    g_seed = static_cast<uint32_t>(seed);
    g_saved_seed = static_cast<uint32_t>(seed);
}

TVKRMD_API void _FFresetseed(void) {
    PortableLock lock;
    g_seed = g_saved_seed;
}
