/* libwendle: lets a game engine prove to its peers that its program is intact.
 *
 * One global state serves the one program that loaded the library; call from one thread.
 * Order: Security_SetSeed, then Security_InitCRC, then the checksum functions.
 *
 *  Security_SetSeed   remembers the seed, the executable's path (".exe" appended unless
 *                     present; resolved to the real file) and the code of the module that
 *                     called it. 1 when path and code were both found, else 0 (the seed
 *                     is taken either way). Clears the checksum state.
 *  Security_InitCRC   prepares the checksum state from the seed. 1, or 0 before a seed.
 *  Security_CRC       keyed checksum (SipHash-2-4 under a key made from the seed) of
 *                     length bytes. 0 before Security_InitCRC, for a negative length, or
 *                     for a null pointer with a positive length.
 *  Security_CRC_File  fingerprint of the remembered executable file together with the
 *                     caller's code in memory, keyed by the seed; never 0 on success.
 *                     0 when the text does not name the remembered file, when the file
 *                     cannot be read, when the caller's module is gone, or before
 *                     Security_InitCRC.
 *  Security_Encode    XORs length bytes with a ChaCha20 keystream chosen by key alone;
 *                     returns the last output byte (0 when nothing was written). Source
 *                     and destination may be the same buffer.
 *  Security_Decode    the same transform, so it undoes Security_Encode for the same key.
 *  Security_Verify    1 when answer is the answer that belongs to challenge under the
 *                     seed, else 0 (always 0 before a seed). The answer that belongs to a
 *                     challenge is Security_CRC of the challenge's four little-endian
 *                     bytes, so a peer holding the library and the seed can both ask and
 *                     answer.
 */
#ifndef WENDLE_H
#define WENDLE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t Security_SetSeed(uint32_t seed, const char* exe_path);
int32_t Security_InitCRC(void);
uint32_t Security_CRC(const void* data, int32_t length);
uint32_t Security_CRC_File(const char* exe_path);
int32_t Security_Encode(const void* source, void* destination, int32_t length, uint32_t key);
int32_t Security_Decode(const void* source, void* destination, int32_t length, uint32_t key);
int32_t Security_Verify(int32_t answer, uint32_t challenge);

#ifdef __cplusplus
}
#endif

#endif
