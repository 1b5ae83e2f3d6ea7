/*
 * Loads a DLL by its UTF-8 path and finds its functions by name.
 */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "load.h"

void *consumer_load(const char *path) {
  wchar_t wide[MAX_PATH];
  HMODULE library;
  /* A length of -1 converts the terminator too; 0 also comes back when the path does not fit. */
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, MAX_PATH) == 0) return NULL;
  library = LoadLibraryW(wide);
  if (library == NULL) fprintf(stderr, "consumer: LoadLibraryW failed: %lu\n", GetLastError());
  return (void *)library;
}

consumer_function consumer_find(void *library, const char *name) {
  return (consumer_function)(void (*)(void))GetProcAddress((HMODULE)library, name);
}
