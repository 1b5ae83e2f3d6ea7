/* Loading the module: dlopen on POSIX, LoadLibraryW on Windows. */
#ifndef CONSUMER_LOAD_H_
#define CONSUMER_LOAD_H_

typedef void (*consumer_function)(void);

/* Null when the library cannot be loaded; prints why. */
void *consumer_load(const char *path);
consumer_function consumer_find(void *library, const char *name);

#endif
