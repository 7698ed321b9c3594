/* The machine code of one loaded object, found from an address inside it. */
#ifndef WENDLE_CODE_REGION_H
#define WENDLE_CODE_REGION_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { WENDLE_MAX_CODE_SEGMENTS = 8 };

typedef struct wendle_code_region {
    int count;
    struct {
        uintptr_t start;
        size_t size;
    } segment[WENDLE_MAX_CODE_SEGMENTS];
} wendle_code_region;

/* Fills out with the readable executable segments of the loaded object whose mapped
 * segments contain address; 0 when no loaded object contains it or it has no such
 * segment (or more than we keep). */
int wendle_find_code_region(uintptr_t address, wendle_code_region* out);

int wendle_same_code_region(const wendle_code_region* a, const wendle_code_region* b);

#ifdef __cplusplus
}
#endif

#endif
