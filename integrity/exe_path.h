/* Finding the executable a caller names. */
#ifndef WENDLE_EXE_PATH_H
#define WENDLE_EXE_PATH_H

#include <limits.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Turns the caller's text into the canonical path of an existing file, or returns 0.
 * ".exe" is appended unless the text already ends with it (in any case). The name is
 * then looked up exactly, then case-insensitively component by component (exact match
 * first), the way the engines' home platform finds files; when ".exe" was appended and
 * nothing matches, the text as given is tried the same way, since native builds carry
 * no extension. The result is the symlink-free absolute path in out[PATH_MAX]. */
int wendle_resolve_exe_path(const char* text, char out[PATH_MAX]);

#ifdef __cplusplus
}
#endif

#endif
