#include "integrity/siphash.h"

#include <string.h>

static uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

static uint64_t load_le64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

static void sip_round(wendle_siphash* s)
{
    s->v0 += s->v1;
    s->v1 = rotl(s->v1, 13);
    s->v1 ^= s->v0;
    s->v0 = rotl(s->v0, 32);
    s->v2 += s->v3;
    s->v3 = rotl(s->v3, 16);
    s->v3 ^= s->v2;
    s->v0 += s->v3;
    s->v3 = rotl(s->v3, 21);
    s->v3 ^= s->v0;
    s->v2 += s->v1;
    s->v1 = rotl(s->v1, 17);
    s->v1 ^= s->v2;
    s->v2 = rotl(s->v2, 32);
}

static void compress(wendle_siphash* s, uint64_t m)
{
    s->v3 ^= m;
    sip_round(s);
    sip_round(s);
    s->v0 ^= m;
}

void wendle_siphash_init(wendle_siphash* s, const uint8_t key[WENDLE_SIPHASH_KEY_SIZE])
{
    const uint64_t k0 = load_le64(key);
    const uint64_t k1 = load_le64(key + 8);
    s->v0 = k0 ^ 0x736f6d6570736575ULL;
    s->v1 = k1 ^ 0x646f72616e646f6dULL;
    s->v2 = k0 ^ 0x6c7967656e657261ULL;
    s->v3 = k1 ^ 0x7465646279746573ULL;
    memset(s->tail, 0, sizeof s->tail);
    s->tail_len = 0;
    s->total = 0;
}

void wendle_siphash_update(wendle_siphash* s, const void* data, size_t len)
{
    const uint8_t* p = (const uint8_t*)data;
    if (len == 0)
        return;
    s->total += len;
    if (s->tail_len > 0) {
        size_t take = 8 - s->tail_len;
        if (take > len)
            take = len;
        memcpy(s->tail + s->tail_len, p, take);
        s->tail_len += take;
        p += take;
        len -= take;
        if (s->tail_len < 8)
            return;
        compress(s, load_le64(s->tail));
        s->tail_len = 0;
    }
    for (; len >= 8; p += 8, len -= 8)
        compress(s, load_le64(p));
    memcpy(s->tail, p, len);
    s->tail_len = len;
}

uint64_t wendle_siphash_final(const wendle_siphash* s)
{
    wendle_siphash t = *s;
    uint64_t b = (t.total & 0xff) << 56;
    for (size_t i = 0; i < t.tail_len; ++i)
        b |= (uint64_t)t.tail[i] << (8 * i);
    compress(&t, b);
    t.v2 ^= 0xff;
    sip_round(&t);
    sip_round(&t);
    sip_round(&t);
    sip_round(&t);
    return t.v0 ^ t.v1 ^ t.v2 ^ t.v3;
}

uint64_t wendle_siphash24(const uint8_t key[WENDLE_SIPHASH_KEY_SIZE], const void* data, size_t len)
{
    wendle_siphash s;
    wendle_siphash_init(&s, key);
    wendle_siphash_update(&s, data, len);
    return wendle_siphash_final(&s);
}
