/* module_only EXAMPLE WORK: a host that loads the module and calls nothing
 * of the host library itself, so that the linker keeps no dependency on it:
 * the module must find tarnexa on its own. Exports the stored settings into
 * WORK (a copy of EXAMPLE) and imports WORK back. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "load.h"
#include "mavrelon.h"

static int fail(const char *what) {
  fprintf(stderr, "module_only: %s\n", what);
  return 1;
}

static int holds_section(const char *path) {
  char text[65536];
  size_t length;
  FILE *file = fopen(path, "rb");
  if (file == NULL) return 0;
  length = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  text[length] = 0;
  return strstr(text, "<wan_optimization>") != NULL;
}

int main(int argc, char **argv) {
  wchar_t work[1024];
  size_t length;
  mavrelon_import_from_xml_fn import_from_xml;
  mavrelon_export_to_xml_fn export_to_xml;
  void *module;

  if (argc != 3) return fail("usage: module_only EXAMPLE WORK");
  length = mbstowcs(work, argv[2], 1024);
  if (length == (size_t)-1 || length >= 1024) return fail("bad path");
  if (holds_section(argv[2])) return fail("WORK holds a section already");

  module = consumer_load(CONSUMER_MODULE_PATH);
  if (module == NULL) return fail("cannot load " CONSUMER_MODULE_PATH);
  import_from_xml =
      (mavrelon_import_from_xml_fn)consumer_find(module, MAVRELON_IMPORT_FROM_XML_NAME);
  export_to_xml = (mavrelon_export_to_xml_fn)consumer_find(module, MAVRELON_EXPORT_TO_XML_NAME);
  if (import_from_xml == NULL || export_to_xml == NULL) return fail("missing entry point");

  if (export_to_xml(work) != MAVRELON_OK) return fail("export failed");
  if (!holds_section(argv[2])) return fail("the export wrote no section");
  if (import_from_xml(work) != MAVRELON_OK) return fail("import of the export failed");
  printf("module_only: %s round trip through %s\n", argv[2], CONSUMER_MODULE_PATH);
  return 0;
}
