/* ChaCha20 as in RFC 8439: 256-bit key, 96-bit nonce, 32-bit block counter. */
#ifndef WENDLE_CHACHA20_H
#define WENDLE_CHACHA20_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { WENDLE_CHACHA20_KEY_SIZE = 32, WENDLE_CHACHA20_NONCE_SIZE = 12, WENDLE_CHACHA20_BLOCK_SIZE = 64 };

void wendle_chacha20_block(const uint8_t key[WENDLE_CHACHA20_KEY_SIZE], uint32_t counter,
                           const uint8_t nonce[WENDLE_CHACHA20_NONCE_SIZE], uint8_t out[WENDLE_CHACHA20_BLOCK_SIZE]);

/* dst = src XOR keystream(counter...). src and dst may be the same buffer or overlap
 * in either direction. len is at most 256 GiB by the counter's range; callers pass far less. */
void wendle_chacha20_xor(const uint8_t key[WENDLE_CHACHA20_KEY_SIZE], const uint8_t nonce[WENDLE_CHACHA20_NONCE_SIZE],
                         uint32_t counter, const uint8_t* src, uint8_t* dst, size_t len);

#ifdef __cplusplus
}
#endif

#endif
