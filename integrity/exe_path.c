#include "integrity/exe_path.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

static char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

static int same_ignoring_case(const char* a, const char* b, size_t blen)
{
    size_t i = 0;
    for (; i < blen; ++i)
        if (a[i] == '\0' || ascii_lower(a[i]) != ascii_lower(b[i]))
            return 0;
    return a[i] == '\0';
}

static int entry_exists(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

/* Appends "/name" (or "name" to an empty or root prefix) to buf; 0 when it would not fit. */
static int append_component(char buf[PATH_MAX], size_t* len, const char* name, size_t nlen)
{
    const int need_slash = *len > 0 && buf[*len - 1] != '/';
    if (*len + (size_t)need_slash + nlen + 1 > PATH_MAX)
        return 0;
    if (need_slash)
        buf[(*len)++] = '/';
    memcpy(buf + *len, name, nlen);
    *len += nlen;
    buf[*len] = '\0';
    return 1;
}

/* Looks in dir for an entry equal to name ignoring ASCII case; takes the smallest such
 * name so that the result does not depend on directory order. */
static int find_in_dir(const char* dir, const char* name, size_t nlen, char found[NAME_MAX + 1])
{
    DIR* d = opendir(dir[0] ? dir : ".");
    if (!d)
        return 0;
    int have = 0;
    struct dirent* e;
    while ((e = readdir(d)) != NULL) {
        if (!same_ignoring_case(e->d_name, name, nlen))
            continue;
        if (!have || strcmp(e->d_name, found) < 0) {
            const size_t n = strnlen(e->d_name, NAME_MAX);
            memcpy(found, e->d_name, n);
            found[n] = '\0';
            have = 1;
        }
    }
    closedir(d);
    return have;
}

static int find_entry(const char* path, char out[PATH_MAX])
{
    if (entry_exists(path)) {
        if (strlen(path) >= PATH_MAX)
            return 0;
        strcpy(out, path);
        return 1;
    }

    size_t len = 0;
    out[0] = '\0';
    if (path[0] == '/') {
        out[0] = '/';
        out[1] = '\0';
        len = 1;
    }
    const char* p = path;
    while (*p) {
        while (*p == '/')
            ++p;
        if (!*p)
            break;
        const char* end = strchr(p, '/');
        const size_t nlen = end ? (size_t)(end - p) : strlen(p);
        if (nlen > NAME_MAX)
            return 0;
        const size_t before = len;
        if (!append_component(out, &len, p, nlen))
            return 0;
        if (!entry_exists(out)) {
            char found[NAME_MAX + 1];
            out[before] = '\0';
            const int ok = find_in_dir(out, p, nlen, found);
            len = before;
            if (!ok || !append_component(out, &len, found, strlen(found)))
                return 0;
        }
        p += nlen;
    }
    return len > 0;
}

static int resolve(const char* path, char out[PATH_MAX])
{
    char found[PATH_MAX];
    if (!find_entry(path, found))
        return 0;
    return realpath(found, out) != NULL;
}

int wendle_resolve_exe_path(const char* text, char out[PATH_MAX])
{
    static const char ext[] = ".exe";
    const size_t ext_len = sizeof ext - 1;
    if (!text || !text[0])
        return 0;
    const size_t len = strnlen(text, PATH_MAX);
    if (len + ext_len >= PATH_MAX || text[len - 1] == '/')
        return 0;

    if (len >= ext_len && same_ignoring_case(text + len - ext_len, ext, ext_len))
        return resolve(text, out);

    char with_ext[PATH_MAX];
    memcpy(with_ext, text, len);
    memcpy(with_ext + len, ext, ext_len + 1);
    return resolve(with_ext, out) || resolve(text, out);
}
