/* mavrelon: the WAN-optimization configuration module.
 *
 * The module moves the wan_optimization section of the host's XML
 * configuration file (root element quorvane_configuration) between that file
 * and the host's settings store. It is a dynamic library: libmavrelon.so on
 * Linux, mavrelon.dll on Windows. A host loads it by its full path (dlopen,
 * LoadLibraryW) and looks the three entry points up by name (dlsym,
 * GetProcAddress); the typedefs below are their exact types. Installed on
 * POSIX, it is a plugin in a folder of its own, LIBDIR/mavrelon, which the
 * linker does not search: the CMake package gives its path as the
 * TARGET_FILE of mavrelon::module, pkg-config as the variable "module" of
 * mavrelon. On Windows a host may instead link the import library. Every
 * entry point has C linkage and the platform's default calling convention.
 *
 * The host library. The module needs the host's utility library by its plain
 * name, libtarnexa.so (tarnexa.dll), and finds the settings store and the log
 * through it (see tarnexa.h). A host that supplies its own tarnexa loads it
 * before the module (linking it and calling it is enough), and the module
 * uses that one. Otherwise the installed libmavrelon.so finds the
 * libtarnexa.so installed in LIBDIR through its run path, after any that
 * LD_LIBRARY_PATH names. On Windows tarnexa.dll goes where the loader looks
 * for a DLL's dependencies: beside the host's executable, as the zip lays
 * out bin/.
 *
 * Paths. A path is a zero-terminated wide string: wchar_t is UTF-32 on Linux
 * and UTF-16 on Windows (never assume its size). Any Unicode path is
 * accepted, and the file is opened by exactly that name: on Windows by its
 * UTF-16 name, never through the ANSI code page; on POSIX by the path's UTF-8
 * form, so that a path holding a code point with no UTF-8 form (a lone
 * surrogate, a value past U+10FFFF) counts as a file that cannot be opened.
 *
 * Threads. The calls are made on the host's threads; the module starts none.
 * Imports (ImportFromXml, and AdvancedOp with MAVRELON_OP_TEMP_IMPORT) share
 * module-wide state: the host must never run two of them at the same time, on
 * any threads. An export keeps no state of its own between or during calls.
 *
 * Unloading. The host must not free the library (FreeLibrary, dlclose) while
 * any thread is inside one of its entry points: that thread would go on
 * running code that is gone. On Windows, each host thread that called in
 * and is still alive when the DLL is freed keeps what the DLL's runtime made
 * for it (about 1.3 KiB and two handles in mavrelon.dll and as much in
 * tarnexa.dll) until the process ends; a host that loads and frees the DLL
 * for every job of a thread pool gives that up with each load.
 *
 * Errors. No C++ exception leaves an entry point. The results are the
 * MAVRELON_* constants below. The last-error value carries one fact only, and
 * only right after an import: read it on the same thread before any other
 * call, and ask only whether it is MAVRELON_ERROR_VALUE_WARNINGS (87) or
 * not. It is GetLastError() on Windows (ERROR_INVALID_PARAMETER) and errno on
 * POSIX, where 87 after an import is only this module's signal, whatever the
 * system's errno names call it. Any other value means no warning: the import
 * does not clear it, and the file functions it calls may leave their own.
 * After an export, or after AdvancedOp with another operation, the value
 * means nothing. */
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

/* Results of the entry points. */
#define MAVRELON_OK 0           /* every entry point: done */
#define MAVRELON_NOT_LOADED 2   /* import: the file could not be loaded */
#define MAVRELON_NOT_SAVED (-1) /* export: the file was not saved, unchanged */

/* The last-error value right after an import that logged a value warning. */
#define MAVRELON_ERROR_VALUE_WARNINGS 87

/* AdvancedOp's one operation: the temporary import. */
#define MAVRELON_OP_TEMP_IMPORT L"mxq_temp_import"

/* The entry points' names, for dlsym and GetProcAddress. */
#define MAVRELON_EXPORT_TO_XML_NAME "ExportToXml"
#define MAVRELON_IMPORT_FROM_XML_NAME "ImportFromXml"
#define MAVRELON_ADVANCED_OP_NAME "AdvancedOp"

#ifdef __cplusplus
extern "C" {
#endif

/* The entry points' types, for a host that looks them up by name. */
typedef int (*mavrelon_export_to_xml_fn)(const wchar_t *path);
typedef int (*mavrelon_import_from_xml_fn)(const wchar_t *path);
typedef int (*mavrelon_advanced_op_fn)(const wchar_t *path, const wchar_t *operation);

/* Reads the stored settings and adds a wan_optimization section with them as
 * the last child of the file's root element, then saves the whole file (a new
 * file in the same folder, moved over the original in one step).
 * MAVRELON_OK: saved; also when the host could not give the settings, and
 * then nothing is written. A missing or blank file gets the section alone.
 * MAVRELON_NOT_SAVED: the file was not saved and is byte for byte as it was:
 * it exists but cannot be loaded, or the save failed. A null path gives
 * MAVRELON_NOT_SAVED (MAVRELON_OK if the host could not give the settings).
 * May run beside an import: it touches none of the import's state. */
MAVRELON_API int ExportToXml(const wchar_t *path);

/* Applies the file's wan_optimization section to the settings store, logging
 * through the host's log session "QV_CONFIGD". MAVRELON_OK: the file was
 * loaded, with or without a section; MAVRELON_NOT_LOADED: it could not be
 * loaded (a null path gives this too) and the store is untouched. When a
 * value warning was logged, the last-error value is
 * MAVRELON_ERROR_VALUE_WARNINGS afterwards. Not with another import at the
 * same time. */
MAVRELON_API int ImportFromXml(const wchar_t *path);

/* With MAVRELON_OP_TEMP_IMPORT: an import that neither resets nor changes the
 * settings, with ImportFromXml's results, last-error value and null-path
 * result. Any other operation, or a null one, gives MAVRELON_OK and does
 * nothing (the path is not looked at). */
MAVRELON_API int AdvancedOp(const wchar_t *path, const wchar_t *operation);

#ifdef __cplusplus
}
#endif

#endif /* MAVRELON_H_ */
