/*
 * Implements the ChaCha20 stream cipher. wendle_chacha20_block turns a 32-byte key, a 32-bit block
 * counter and a 12-byte nonce into one 64-byte keystream block. wendle_chacha20_xor XORs that
 * keystream over a buffer, using one block per counter value starting at counter. Because the
 * operation is XOR, the same call both encrypts and decrypts.
 */
#include "integrity/chacha20.h"

#include <string.h>

/* Called only with 16, 12, 8 and 7, so neither shift reaches 32. */
static uint32_t rotl32(uint32_t x, int b) { return (x << b) | (x >> (32 - b)); }

/* Reads little-endian whatever the host's byte order. */
static uint32_t load_le32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void store_le32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

/* One quarter round on four words of the working state, which must be an array named x in scope. */
#define QUARTER(a, b, c, d)                                                                                            \
    do {                                                                                                               \
        x[a] += x[b];                                                                                                  \
        x[d] ^= x[a];                                                                                                  \
        x[d] = rotl32(x[d], 16);                                                                                       \
        x[c] += x[d];                                                                                                  \
        x[b] ^= x[c];                                                                                                  \
        x[b] = rotl32(x[b], 12);                                                                                       \
        x[a] += x[b];                                                                                                  \
        x[d] ^= x[a];                                                                                                  \
        x[d] = rotl32(x[d], 8);                                                                                        \
        x[c] += x[d];                                                                                                  \
        x[b] ^= x[c];                                                                                                  \
        x[b] = rotl32(x[b], 7);                                                                                        \
    } while (0)

void wendle_chacha20_block(const uint8_t key[WENDLE_CHACHA20_KEY_SIZE], uint32_t counter,
                           const uint8_t nonce[WENDLE_CHACHA20_NONCE_SIZE], uint8_t out[WENDLE_CHACHA20_BLOCK_SIZE])
{
    /* State layout: four constant words, eight key words, the counter, then three nonce words. */
    uint32_t in[16];
    in[0] = 0x61707865u; /* "expand 32-byte k" */
    in[1] = 0x3320646eu;
    in[2] = 0x79622d32u;
    in[3] = 0x6b206574u;
    for (int i = 0; i < 8; ++i)
        in[4 + i] = load_le32(key + 4 * i);
    in[12] = counter;
    for (int i = 0; i < 3; ++i)
        in[13 + i] = load_le32(nonce + 4 * i);

    uint32_t x[16];
    memcpy(x, in, sizeof x);
    /* Ten passes of a column round followed by a diagonal round give the twenty rounds. */
    for (int i = 0; i < 10; ++i) {
        QUARTER(0, 4, 8, 12);
        QUARTER(1, 5, 9, 13);
        QUARTER(2, 6, 10, 14);
        QUARTER(3, 7, 11, 15);
        QUARTER(0, 5, 10, 15);
        QUARTER(1, 6, 11, 12);
        QUARTER(2, 7, 8, 13);
        QUARTER(3, 4, 9, 14);
    }
    /* The input state is added back word by word, and the result is written little-endian. */
    for (int i = 0; i < 16; ++i)
        store_le32(out + 4 * i, x[i] + in[i]);
}

void wendle_chacha20_xor(const uint8_t key[WENDLE_CHACHA20_KEY_SIZE], const uint8_t nonce[WENDLE_CHACHA20_NONCE_SIZE],
                         uint32_t counter, const uint8_t* src, uint8_t* dst, size_t len)
{
    uint8_t ks[WENDLE_CHACHA20_BLOCK_SIZE];
    if (len == 0)
        return;

    /* Each output byte depends only on the input byte at the same index, so walking
     * backwards is safe when dst lies after src inside the same buffer. */
    const uintptr_t s = (uintptr_t)src, d = (uintptr_t)dst;
    /* When dst lies after src inside the same buffer, a forward pass would overwrite source bytes
       before reading them, so the walk goes backwards. Example: len 130 starts in block 2 for
       bytes 129 and 128, then switches to block 1 at byte 127 and block 0 at byte 63. */
    if (d > s && d - s < len) {
        size_t block = (len - 1) / WENDLE_CHACHA20_BLOCK_SIZE;
        wendle_chacha20_block(key, counter + (uint32_t)block, nonce, ks);
        for (size_t i = len; i-- > 0;) {
            if (i / WENDLE_CHACHA20_BLOCK_SIZE != block) {
                block = i / WENDLE_CHACHA20_BLOCK_SIZE;
                wendle_chacha20_block(key, counter + (uint32_t)block, nonce, ks);
            }
            dst[i] = src[i] ^ ks[i % WENDLE_CHACHA20_BLOCK_SIZE];
        }
        return;
    }

    /* The forward pass handles separate buffers, in-place use and dst before src. Example: len 100
       uses counter for bytes 0 to 63 and counter + 1 for the last 36. */
    for (size_t off = 0; off < len; off += WENDLE_CHACHA20_BLOCK_SIZE) {
        wendle_chacha20_block(key, counter++, nonce, ks);
        size_t n = len - off < WENDLE_CHACHA20_BLOCK_SIZE ? len - off : WENDLE_CHACHA20_BLOCK_SIZE;
        for (size_t i = 0; i < n; ++i)
            dst[off + i] = src[off + i] ^ ks[i];
    }
}
