#include "integrity/wendle.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "integrity/chacha20.h"
#include "integrity/code_region.h"
#include "integrity/exe_path.h"
#include "integrity/siphash.h"

#define WENDLE_EXPORT __attribute__((visibility("default")))

/* Labels that separate the keys of the checksum, the file fingerprint and the
 * scrambler; they are public and add no secrecy, which comes from the seed or key. */
static const char checksum_label[12] = "wendle/crc  ";
static const char file_label[12] = "wendle/file ";
static const char scrambler_label[28] = "wendle/scrambler           ";

static struct {
    int seeded;
    uint32_t seed;
    int checksum_ready;
    uint8_t checksum_key[WENDLE_SIPHASH_KEY_SIZE];
    uint8_t file_key[WENDLE_SIPHASH_KEY_SIZE];
    int have_path;
    char path[PATH_MAX];
    uintptr_t caller; /* return address seen by Security_SetSeed */
    int have_code;
    wendle_code_region code;
} state;

static void store_le32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

static void store_le64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

static void make_key(uint32_t secret, const char label[12], uint8_t key[WENDLE_SIPHASH_KEY_SIZE])
{
    store_le32(key, secret);
    memcpy(key + 4, label, 12);
}

static uint32_t fold(uint64_t h) { return (uint32_t)(h ^ (h >> 32)); }

static uint32_t checksum(const uint8_t key[WENDLE_SIPHASH_KEY_SIZE], const void* data, size_t len)
{
    return fold(wendle_siphash24(key, data, len));
}

WENDLE_EXPORT int32_t Security_SetSeed(uint32_t seed, const char* exe_path)
{
    const uintptr_t caller = (uintptr_t)__builtin_extract_return_addr(__builtin_return_address(0));
    memset(&state, 0, sizeof state);
    state.seeded = 1;
    state.seed = seed;
    state.caller = caller;
    state.have_path = wendle_resolve_exe_path(exe_path, state.path);
    state.have_code = wendle_find_code_region(caller, &state.code);
    return state.have_path && state.have_code;
}

WENDLE_EXPORT int32_t Security_InitCRC(void)
{
    if (!state.seeded)
        return 0;
    make_key(state.seed, checksum_label, state.checksum_key);
    make_key(state.seed, file_label, state.file_key);
    state.checksum_ready = 1;
    return 1;
}

WENDLE_EXPORT uint32_t Security_CRC(const void* data, int32_t length)
{
    if (!state.checksum_ready || length < 0 || (!data && length > 0))
        return 0;
    return checksum(state.checksum_key, data, (size_t)length);
}

/* Streams the whole file into the hash; 0 on any read failure or when the path names
 * anything but a regular file. The open does not block, so a FIFO without a writer
 * fails at once (and a device is refused before it is read). */
static int hash_file(const char* path, wendle_siphash* h, uint64_t* size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return 0;
    struct stat st;
    int ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    uint8_t buf[16384];
    *size = 0;
    while (ok) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        wendle_siphash_update(h, buf, (size_t)n);
        *size += (uint64_t)n;
    }
    close(fd);
    return ok;
}

WENDLE_EXPORT uint32_t Security_CRC_File(const char* exe_path)
{
    if (!state.checksum_ready || !state.have_path || !state.have_code)
        return 0;
    char path[PATH_MAX];
    if (!wendle_resolve_exe_path(exe_path, path) || strcmp(path, state.path) != 0)
        return 0;
    /* The caller's module may have been unloaded since it gave the seed. */
    wendle_code_region now;
    if (!wendle_find_code_region(state.caller, &now) || !wendle_same_code_region(&now, &state.code))
        return 0;

    /* Message: segment count, each segment as size then bytes, the file's bytes, and the
     * file's size; the sizes make the split between the parts unambiguous. Addresses stay
     * out so that identical programs agree wherever they were loaded. */
    wendle_siphash h;
    uint8_t word[8];
    wendle_siphash_init(&h, state.file_key);
    store_le32(word, (uint32_t)now.count);
    wendle_siphash_update(&h, word, 4);
    for (int i = 0; i < now.count; ++i) {
        store_le64(word, (uint64_t)now.segment[i].size);
        wendle_siphash_update(&h, word, 8);
        wendle_siphash_update(&h, (const void*)now.segment[i].start, now.segment[i].size);
    }
    uint64_t file_size;
    if (!hash_file(state.path, &h, &file_size))
        return 0;
    store_le64(word, file_size);
    wendle_siphash_update(&h, word, 8);

    const uint32_t print = fold(wendle_siphash_final(&h));
    return print ? print : 1; /* 0 means failure */
}

static int32_t scramble(const void* source, void* destination, int32_t length, uint32_t key)
{
    if (!source || !destination || length <= 0)
        return 0;
    uint8_t k[WENDLE_CHACHA20_KEY_SIZE];
    static const uint8_t nonce[WENDLE_CHACHA20_NONCE_SIZE] = {0};
    store_le32(k, key);
    memcpy(k + 4, scrambler_label, sizeof scrambler_label);
    uint8_t* dst = (uint8_t*)destination;
    wendle_chacha20_xor(k, nonce, 0, (const uint8_t*)source, dst, (size_t)length);
    return dst[length - 1];
}

WENDLE_EXPORT int32_t Security_Encode(const void* source, void* destination, int32_t length, uint32_t key)
{
    return scramble(source, destination, length, key);
}

WENDLE_EXPORT int32_t Security_Decode(const void* source, void* destination, int32_t length, uint32_t key)
{
    return scramble(source, destination, length, key);
}

WENDLE_EXPORT int32_t Security_Verify(int32_t answer, uint32_t challenge)
{
    if (!state.seeded)
        return 0;
    uint8_t key[WENDLE_SIPHASH_KEY_SIZE];
    uint8_t message[4];
    make_key(state.seed, checksum_label, key);
    store_le32(message, challenge);
    return (uint32_t)answer == checksum(key, message, sizeof message);
}
