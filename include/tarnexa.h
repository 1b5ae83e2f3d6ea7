/* tarnexa: the host's utility library (settings store, log, component queries).
 *
 * The module imports these functions by name; a host may ship its own library
 * called "tarnexa" with the same entry points. */
#ifndef TARNEXA_H_
#define TARNEXA_H_

#include <stdint.h>
#include <wchar.h>

#if defined(_WIN32)
#  if defined(TARNEXA_BUILDING)
#    define TARNEXA_API __declspec(dllexport)
#  else
#    define TARNEXA_API __declspec(dllimport)
#  endif
#else
#  define TARNEXA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* After a get, database_path belongs to the library until
 * cfg_free_wan_acceleration_settings releases it. A string that a caller puts
 * into a record stays the caller's. */
typedef struct wan_acceleration_settings {
  uint32_t enabled;       /* 1 on, 0 off */
  wchar_t *database_path; /* may be null */
  uint32_t protocols;     /* 1 HTTP, 2 CIFS, 4 MAPI, 8 FTP */
  uint32_t max_disk_cache_size_mb;
} wan_acceleration_settings;

typedef intptr_t log_handle; /* 0: no session */

/* Non-zero when the record was filled. Does not release what it held. */
TARNEXA_API int cfg_get_wan_acceleration_settings(wan_acceleration_settings *settings);
/* Stores all four fields; only reads the record. */
TARNEXA_API int cfg_set_wan_acceleration_settings(const wan_acceleration_settings *settings);
/* Releases what a get put into the record. */
TARNEXA_API int cfg_free_wan_acceleration_settings(wan_acceleration_settings *settings);

/* Non-zero when the component is installed. */
TARNEXA_API int IsComponentInstalled(int component);

TARNEXA_API log_handle log_initialize(const wchar_t *identity);
TARNEXA_API int log_deinitialize(log_handle handle);
/* Writes one line. "%s" takes a wide string. Accepts the handle 0. */
TARNEXA_API int log_debug_fmt(log_handle handle, const wchar_t *format, ...);

#ifdef __cplusplus
}
#endif

#endif /* TARNEXA_H_ */
