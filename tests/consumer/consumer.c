/* consumer EXAMPLE WORK: imports the host file EXAMPLE, then exports known
 * settings into WORK (a copy of it), changes the store and imports WORK
 * back, which must give the exported settings again. */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "load.h"
#include "mavrelon.h"
#include "tarnexa.h"

/* Returns 1 so that main can report and end with a failing exit status in one statement. */
static int fail(const char *what) {
  fprintf(stderr, "consumer: %s\n", what);
  return 1;
}

/* mbstowcs returns (size_t)-1 for a sequence it cannot convert, and size when no room was left for
   the terminator. For 1024 elements the longest accepted path is therefore 1023 wide characters. */
static int widen(const char *text, wchar_t *wide, size_t size) {
  size_t length = mbstowcs(wide, text, size);
  return length != (size_t)-1 && length < size;
}

int main(int argc, char **argv) {
  wchar_t example[1024], work[1024];
  wan_acceleration_settings exported = {1, NULL, TARNEXA_PROTOCOL_HTTP | TARNEXA_PROTOCOL_FTP, 512};
  wan_acceleration_settings cleared = {0, NULL, 0, 0};
  wan_acceleration_settings stored = {0, NULL, 0, 0};
  mavrelon_import_from_xml_fn import_from_xml;
  mavrelon_export_to_xml_fn export_to_xml;
  void *module;
  int same;

  if (argc != 3) return fail("usage: consumer EXAMPLE WORK");
  if (!widen(argv[1], example, 1024) || !widen(argv[2], work, 1024)) return fail("bad path");

  module = consumer_load(CONSUMER_MODULE_PATH);
  if (module == NULL) return fail("cannot load " CONSUMER_MODULE_PATH);
  import_from_xml =
      (mavrelon_import_from_xml_fn)consumer_find(module, MAVRELON_IMPORT_FROM_XML_NAME);
  export_to_xml = (mavrelon_export_to_xml_fn)consumer_find(module, MAVRELON_EXPORT_TO_XML_NAME);
  if (import_from_xml == NULL || export_to_xml == NULL) return fail("missing entry point");

  if (import_from_xml(example) != MAVRELON_OK) return fail("import of the example failed");
  /* Replaces whatever the example brought in, so that the values to expect later are known. */
  if (!cfg_set_wan_acceleration_settings(&exported)) return fail("cannot store the settings");
  if (export_to_xml(work) != MAVRELON_OK) return fail("export failed");
  /* Without this step the store would still hold the exported values, and the comparison would
     pass even if the second import did nothing. */
  if (!cfg_set_wan_acceleration_settings(&cleared)) return fail("cannot clear the settings");
  if (import_from_xml(work) != MAVRELON_OK) return fail("import of the export failed");
  if (!cfg_get_wan_acceleration_settings(&stored)) return fail("cannot read the settings");
  /* The second field, NULL in all three initialisers, is left out of the comparison. */
  same = stored.enabled == exported.enabled && stored.protocols == exported.protocols &&
         stored.max_disk_cache_size_mb == exported.max_disk_cache_size_mb;
  /* The result is already in same, so stored can be released before either return. */
  cfg_free_wan_acceleration_settings(&stored);
  if (!same) return fail("the import did not give back the exported settings");
  printf("consumer: %s round trip through %s\n", argv[2], CONSUMER_MODULE_PATH);
  return 0;
}
