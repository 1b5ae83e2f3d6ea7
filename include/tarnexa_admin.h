/* tarnexa: functions for tools that look after the host's store and logs,
 * beside the ones in tarnexa.h that the module imports. */
#ifndef TARNEXA_ADMIN_H_
#define TARNEXA_ADMIN_H_

#include <stddef.h>

#include "tarnexa.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Where the store and a log session's file are, as the current environment says.
   Both return the number of wide characters needed including the terminator,
   and copy the path when size is large enough; 0 on failure. */
TARNEXA_API size_t tarnexa_store_location(wchar_t *buffer, size_t size);
TARNEXA_API size_t tarnexa_log_location(const wchar_t *identity, wchar_t *buffer, size_t size);
/* Installed components. get: the count (copies at most capacity of them into
   components); -1 when the store cannot be read. When the store has no list,
   the default list {8}. set: non-zero on success; replaces the list atomically. */
TARNEXA_API int tarnexa_get_installed_components(int *components, int capacity);
TARNEXA_API int tarnexa_set_installed_components(const int *components, int count);

#ifdef __cplusplus
}
#endif

#endif /* TARNEXA_ADMIN_H_ */
