// RANDOM_NUMBER and RANDOM_SEED: the combined multiplicative congruential
// generator of two components whose state lives in the per-thread block
// (one per thread in threaded mode, one for the process otherwise).
#include <bit>
#include <ctime>

#include "forrtl/diags.hpp"
#include "forrtl/reentrancy.hpp"
#include "portlib/clock_now.hpp"
#include "tvkrmd/random.h"

namespace tvkrmd::portlib {
namespace {

constexpr int32_t kModulus1 = 2147483563, kModulus2 = 2147483399;
constexpr uint32_t kSeedLimit1 = 2147483562u;  // also the template s1 and the fold-back of z
constexpr uint32_t kSeedLimit2 = 2147483398u;  // also the template s2
// 4.65661305739176e-10, slightly above 1 / 2147483563.
const double kScale = std::bit_cast<double>(0x3E0000000A9FFFFEull);

// One step of both components (Schrage's method: no product overflows)
// and their combination.
inline int32_t next_combined(volatile uint32_t *state) {
    int32_t s1 = static_cast<int32_t>(state[0]);
    int32_t s2 = static_cast<int32_t>(state[1]);
    s1 = 40014 * (s1 % 53668) - 12211 * (s1 / 53668);
    if (s1 < 0) s1 += kModulus1;
    s2 = 40692 * (s2 % 52774) - 3791 * (s2 / 52774);
    if (s2 < 0) s2 += kModulus2;
    state[0] = static_cast<uint32_t>(s1);
    state[1] = static_cast<uint32_t>(s2);
    int32_t z = s1 - s2;
    if (z < 1) z += static_cast<int32_t>(kSeedLimit1);
    return z;
}

volatile uint32_t *generator_state() {
    rtl::ThreadBlock *block = nullptr;
    status_t st = rtl::thread_block(&block);
    if (st != kSuccess) {
        rtl::for__signal_error(st, 0);
        return nullptr;
    }
    return block->random_state;
}

// 0 becomes the limit; a value above it (unsigned) is reduced at most twice.
uint32_t fold_seed(uint32_t s, uint32_t limit) {
    if (s == 0) return limit;
    for (int i = 0; i < 2 && s > limit; ++i) s -= limit;
    return s;
}

// Rotation by 16 / by 4 with the right shift propagating the sign.
inline uint32_t mix(int32_t t, int left) {
    return (static_cast<uint32_t>(t) << left) | static_cast<uint32_t>(t >> (32 - left));
}

// The store is repeated until both words read back as stored, so that a
// signal handler drawing numbers in between cannot leave half a seed.
void store_pair(volatile uint32_t *state, uint32_t s1, uint32_t s2) {
    do {
        state[0] = s1;
        state[1] = s2;
    } while (state[0] != s1 || state[1] != s2);
}

void seed_put(const int32_t *seed) {
    volatile uint32_t *state = generator_state();
    if (!state) return;
    uint32_t s1, s2;
    if (seed) {
        s1 = static_cast<uint32_t>(seed[0]);
        s2 = static_cast<uint32_t>(seed[1]);
    } else {
        auto t = static_cast<int32_t>(static_cast<uint32_t>(std::clock()) +
                                      static_cast<uint32_t>(clock_now().seconds));
        s1 = mix(t, 16);
        s2 = mix(static_cast<int32_t>(s1), 4);
    }
    store_pair(state, fold_seed(s1, kSeedLimit1), fold_seed(s2, kSeedLimit2));
}

void seed_get(int32_t *seed) {
    volatile uint32_t *state = generator_state();
    if (!state) return;
    uint32_t s1, s2;
    do {
        s1 = state[0];
        s2 = state[1];
    } while (state[0] != s1 || state[1] != s2);
    seed[0] = static_cast<int32_t>(s1);
    seed[1] = static_cast<int32_t>(s2);
}

}  // namespace
}  // namespace tvkrmd::portlib

using namespace tvkrmd::portlib;

TVKRMD_API double for_random_number(void) {
    volatile uint32_t *state = generator_state();
    return state ? next_combined(state) * kScale : 0.0;
}

TVKRMD_API int32_t for_random_seed_bit_size(void) { return 64; }
TVKRMD_API void for_random_seed_put(const int32_t *seed) { seed_put(seed); }
TVKRMD_API void for_random_seed_get(int32_t *seed) { seed_get(seed); }
