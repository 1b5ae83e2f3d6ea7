/* mavrelon: the WAN-optimization configuration module.
 *
 * A host loads the library and calls these on its own thread, each with the
 * path of its XML configuration file. Imports share module-wide state: the
 * host must not run two at the same time. */
#ifndef MAVRELON_H_
#define MAVRELON_H_

#include <wchar.h>

#if defined(_WIN32)
#  if defined(MAVRELON_BUILDING)
#    define MAVRELON_API __declspec(dllexport)
#  else
#    define MAVRELON_API __declspec(dllimport)
#  endif
#else
#  define MAVRELON_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Adds a wan_optimization section with the stored settings under the file's
 * root element and saves the file. 0: saved, or the host could not give the
 * settings (nothing written); -1: the file was not saved and is unchanged. */
MAVRELON_API int ExportToXml(const wchar_t *path);

/* Applies the file's wan_optimization section to the settings store.
 * 0: the file was loaded (section or not); 2: it could not be loaded.
 * After an import that logged a value warning the calling thread's last-error
 * value is 87 (errno on POSIX). */
MAVRELON_API int ImportFromXml(const wchar_t *path);

/* "mxq_temp_import": an import that neither resets nor changes the settings.
 * Any other operation, or none, gives 0 and does nothing. */
MAVRELON_API int AdvancedOp(const wchar_t *path, const wchar_t *operation);

#ifdef __cplusplus
}
#endif

#endif /* MAVRELON_H_ */
