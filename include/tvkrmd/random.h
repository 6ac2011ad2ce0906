/* The random number generators: RANDOM_NUMBER and RANDOM_SEED (per thread
 * in threaded mode), RAN and RANDU (the caller holds the seed), and the
 * portability generator behind RANDOM and SEED (process-wide). */
#ifndef TVKRMD_RANDOM_H
#define TVKRMD_RANDOM_H

#include "tvkrmd/abi.h"

/* The next value of the standard generator, in (0, 1). */
TVKRMD_API double for_random_number(void);
/* 64: the seed is two default integers. */
TVKRMD_API int32_t for_random_seed_bit_size(void);
/* Sets the seed from two integers, or from the clock when seed is null. */
TVKRMD_API void for_random_seed_put(const int32_t *seed);
TVKRMD_API void for_random_seed_get(int32_t *seed);
/* RAN: the seed is updated in place; the result is in [0, 1). */
TVKRMD_API double for_ran_(uint32_t *seed);
/* RANDU: two 16-bit seeds updated in place; x in [0, 1). */
TVKRMD_API void for_randu_(int16_t *i1, int16_t *i2, float *x);
TVKRMD_API float for_iran2_(int16_t *i1, int16_t *i2);
/* The portability generator. */
TVKRMD_API int32_t _FFirand(void);
TVKRMD_API float _FFfrand(void);
TVKRMD_API double _FFdrand(void);
TVKRMD_API int32_t _FFgetseed(void);
TVKRMD_API void _FFsetseed(int32_t seed);
TVKRMD_API void _FFresetseed(void);

#endif
