/* SipHash-2-4 (Aumasson and Bernstein), one-shot and incremental. */
#ifndef WENDLE_SIPHASH_H
#define WENDLE_SIPHASH_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { WENDLE_SIPHASH_KEY_SIZE = 16 };

typedef struct wendle_siphash {
    uint64_t v0, v1, v2, v3;
    uint8_t tail[8]; /* bytes not yet compressed */
    size_t tail_len;
    uint64_t total; /* message length so far; its low byte enters the last block */
} wendle_siphash;

void wendle_siphash_init(wendle_siphash* s, const uint8_t key[WENDLE_SIPHASH_KEY_SIZE]);
void wendle_siphash_update(wendle_siphash* s, const void* data, size_t len);
uint64_t wendle_siphash_final(const wendle_siphash* s);

uint64_t wendle_siphash24(const uint8_t key[WENDLE_SIPHASH_KEY_SIZE], const void* data, size_t len);

#ifdef __cplusplus
}
#endif

#endif
