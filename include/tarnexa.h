/* tarnexa: the host's utility library (settings store, log, component queries).
 *
 * The module imports these functions by name from libtarnexa.so (tarnexa.dll);
 * a host may ship its own library of that name with the same entry points.
 * This one is a working stand-in. Wide strings are zero-terminated, wchar_t
 * being UTF-32 on Linux and UTF-16 on Windows. Every function may be called
 * from any thread; the store is one file that every write replaces
 * atomically under a lock.
 *
 * Who owns the strings: a string that a caller passes in stays the caller's
 * and is only read during the call (log_initialize copies the identity). The
 * one string handed out, the database_path of a record that a get filled,
 * belongs to the library until cfg_free_wan_acceleration_settings gives it
 * back; the caller never frees it any other way. */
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

/* The bits of wan_acceleration_settings.protocols. */
#define TARNEXA_PROTOCOL_HTTP 1u
#define TARNEXA_PROTOCOL_CIFS 2u
#define TARNEXA_PROTOCOL_MAPI 4u
#define TARNEXA_PROTOCOL_FTP 8u

/* After a get, database_path belongs to the library until
 * cfg_free_wan_acceleration_settings releases it. A string that a caller puts
 * into a record stays the caller's. */
typedef struct wan_acceleration_settings {
  uint32_t enabled;       /* 1 on, 0 off */
  wchar_t *database_path; /* may be null: no path stored, the default applies */
  uint32_t protocols;     /* TARNEXA_PROTOCOL_* bits */
  uint32_t max_disk_cache_size_mb;
} wan_acceleration_settings;

typedef intptr_t log_handle; /* 0: no session */

/* Non-zero when the record was filled, with a database_path that is never
 * null (the default path when none is stored); 0 leaves the record as it
 * was. Does not release what it held. */
TARNEXA_API int cfg_get_wan_acceleration_settings(wan_acceleration_settings *settings);
/* Stores all four fields; only reads the record. Non-zero when stored. */
TARNEXA_API int cfg_set_wan_acceleration_settings(const wan_acceleration_settings *settings);
/* Releases what a get put into the record and sets database_path to null. */
TARNEXA_API int cfg_free_wan_acceleration_settings(wan_acceleration_settings *settings);

/* Non-zero when the component is installed. */
TARNEXA_API int IsComponentInstalled(int component);

/* Opens a log session under identity (the module's is "QV_CONFIGD"); 0 when
 * it could not. */
TARNEXA_API log_handle log_initialize(const wchar_t *identity);
/* Closes a session; non-zero when it was open. */
TARNEXA_API int log_deinitialize(log_handle handle);
/* Writes one line; non-zero when written. "%s" takes a wide string. The
 * handle 0 writes nothing and gives 0. */
TARNEXA_API int log_debug_fmt(log_handle handle, const wchar_t *format, ...);

#ifdef __cplusplus
}
#endif

#endif /* TARNEXA_H_ */
