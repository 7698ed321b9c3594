/* A loadable module that hands a seed to the library from its own code, so that the
 * library fingerprints this module rather than the test program. Built twice with
 * code that differs only in one constant (CALLER_CONSTANT), so both builds have the
 * same layout and only the bytes of their code tell them apart. It must be compiled without sibling-call
 * optimisation so that the call keeps a return address inside this module. */
#include <stdint.h>

typedef int32_t (*set_seed_fn)(uint32_t seed, const char* exe_path);

__attribute__((visibility("default"))) int32_t caller_set_seed(set_seed_fn set_seed, uint32_t seed,
                                                               const char* exe_path)
{
    return set_seed(seed, exe_path);
}

__attribute__((visibility("default"))) uint32_t caller_mix(uint32_t x)
{
    for (int i = 0; i < 5; ++i)
        x = (x ^ (x >> 15)) * (uint32_t)CALLER_CONSTANT;
    return x;
}
