#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "integrity/code_region.h"

#include <link.h>
#include <string.h>

struct search {
    uintptr_t address;
    wendle_code_region* out;
    int found;
};

static int contains_address(const struct dl_phdr_info* info, uintptr_t address)
{
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* ph = &info->dlpi_phdr[i];
        if (ph->p_type != PT_LOAD)
            continue;
        const uintptr_t lo = (uintptr_t)(info->dlpi_addr + ph->p_vaddr);
        if (address >= lo && address - lo < ph->p_memsz)
            return 1;
    }
    return 0;
}

static int visit(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    struct search* s = (struct search*)data;
    if (!contains_address(info, s->address))
        return 0;

    wendle_code_region* r = s->out;
    r->count = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* ph = &info->dlpi_phdr[i];
        if (ph->p_type != PT_LOAD || (ph->p_flags & (PF_R | PF_X)) != (PF_R | PF_X) || ph->p_memsz == 0)
            continue;
        if (r->count == WENDLE_MAX_CODE_SEGMENTS) {
            r->count = 0;
            return 1;
        }
        r->segment[r->count].start = (uintptr_t)(info->dlpi_addr + ph->p_vaddr);
        r->segment[r->count].size = ph->p_memsz;
        ++r->count;
    }
    s->found = r->count > 0;
    return 1;
}

int wendle_find_code_region(uintptr_t address, wendle_code_region* out)
{
    struct search s = {address, out, 0};
    memset(out, 0, sizeof *out);
    dl_iterate_phdr(visit, &s);
    return s.found;
}

int wendle_same_code_region(const wendle_code_region* a, const wendle_code_region* b)
{
    if (a->count != b->count)
        return 0;
    for (int i = 0; i < a->count; ++i)
        if (a->segment[i].start != b->segment[i].start || a->segment[i].size != b->segment[i].size)
            return 0;
    return 1;
}
