/* host: the smallest host of the module on Linux, as docs/design.md builds it
 * with pkg-config. It loads the module by the path that MODULE_PATH names,
 * looks the three entry points up by name and calls one of them:
 *
 *   host export FILE        ExportToXml(FILE)
 *   host import FILE        ImportFromXml(FILE), and whether it logged value warnings
 *   host temp-import FILE   AdvancedOp(FILE, "mxq_temp_import")
 *
 * It exits 0 when the entry point gave MAVRELON_OK, 3 after an import with
 * value warnings, 2 when the entry point failed, 1 when it could not call
 * it. The store and the log are the host library's: TARNEXA_STORE and
 * TARNEXA_LOG, or the user's configuration folder. A Windows host differs
 * in loading (LoadLibraryW, GetProcAddress) and in its UTF-16 paths: see
 * docs/windows.md. */
#include <dlfcn.h>
#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "mavrelon.h"

#ifndef MODULE_PATH
#  error "build with -DMODULE_PATH=\"PATH\", PATH from pkg-config --variable=module mavrelon"
#endif

static int fail(const char *what) {
  fprintf(stderr, "host: %s\n", what);
  return 1;
}

/* The file's name as the module takes it: a wide string of the locale's
 * reading of the bytes (UTF-8 under a UTF-8 locale). Whatever wchar_t's
 * size, mbstowcs gives the count first. Freed by the caller. */
static wchar_t *wide_path(const char *path) {
  size_t length = mbstowcs(NULL, path, 0);
  wchar_t *wide;
  if (length == (size_t)-1) return NULL;
  wide = calloc(length + 1, sizeof *wide);
  if (wide != NULL) mbstowcs(wide, path, length + 1);
  return wide;
}

int main(int argc, char **argv) {
  void *module;
  wchar_t *path;
  int result, status;

  setlocale(LC_CTYPE, "");
  if (argc != 3) return fail("usage: host export|import|temp-import FILE");
  path = wide_path(argv[2]);
  if (path == NULL) return fail("the file's name is not text of this locale");

  /* RTLD_NOW: a module that lacks a symbol fails here, not in the middle of a call. */
  module = dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  if (module == NULL) return fail(dlerror());

  if (strcmp(argv[1], "export") == 0) {
    mavrelon_export_to_xml_fn export_to_xml =
        (mavrelon_export_to_xml_fn)dlsym(module, MAVRELON_EXPORT_TO_XML_NAME);
    if (export_to_xml == NULL) return fail("the module has no ExportToXml");
    result = export_to_xml(path);
    printf("ExportToXml: %d (%s)\n", result, result == MAVRELON_OK ? "saved" : "not saved");
    status = result == MAVRELON_OK ? 0 : 2;
  } else if (strcmp(argv[1], "import") == 0) {
    mavrelon_import_from_xml_fn import_from_xml =
        (mavrelon_import_from_xml_fn)dlsym(module, MAVRELON_IMPORT_FROM_XML_NAME);
    int warnings;
    if (import_from_xml == NULL) return fail("the module has no ImportFromXml");
    /* The import does not clear errno; only 87 right after it means anything. */
    errno = 0;
    result = import_from_xml(path);
    warnings = errno == MAVRELON_ERROR_VALUE_WARNINGS;
    printf("ImportFromXml: %d (%s%s)\n", result, result == MAVRELON_OK ? "loaded" : "not loaded",
           warnings ? ", with value warnings" : "");
    status = result != MAVRELON_OK ? 2 : warnings ? 3 : 0;
  } else if (strcmp(argv[1], "temp-import") == 0) {
    mavrelon_advanced_op_fn advanced_op =
        (mavrelon_advanced_op_fn)dlsym(module, MAVRELON_ADVANCED_OP_NAME);
    if (advanced_op == NULL) return fail("the module has no AdvancedOp");
    result = advanced_op(path, MAVRELON_OP_TEMP_IMPORT);
    printf("AdvancedOp: %d\n", result);
    status = result == MAVRELON_OK ? 0 : 2;
  } else {
    return fail("usage: host export|import|temp-import FILE");
  }

  /* No thread is inside the module any more, so it may go. */
  dlclose(module);
  free(path);
  return status;
}
