#define _POSIX_C_SOURCE 200809L
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "load.h"

void *consumer_load(const char *path) {
  void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) fprintf(stderr, "consumer: %s\n", dlerror());
  return library;
}

consumer_function consumer_find(void *library, const char *name) {
  /* POSIX guarantees that dlsym's object pointer converts back to the
   * function it names; memcpy says so without a cast that ISO C forbids. */
  void *symbol = dlsym(library, name);
  consumer_function function;
  memcpy(&function, &symbol, sizeof function);
  return function;
}
