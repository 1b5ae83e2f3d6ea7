/* A host that finds the entry points by name. */
#include "mavrelon.h"

typedef void (*any_function)(void);
typedef any_function (*lookup_function)(void *library, const char *name);

/* The constants are the values a host checks. */
typedef char ok_is_0[MAVRELON_OK == 0 ? 1 : -1];
typedef char not_loaded_is_2[MAVRELON_NOT_LOADED == 2 ? 1 : -1];
typedef char not_saved_is_minus_1[MAVRELON_NOT_SAVED == -1 ? 1 : -1];
typedef char warnings_is_87[MAVRELON_ERROR_VALUE_WARNINGS == 87 ? 1 : -1];

int host_describe(int result);
int host_round_trip(void *library, lookup_function lookup, const wchar_t *path);
int host_direct(const wchar_t *path);

/* 1 for a result that an entry point gives, 0 for anything else. */
int host_describe(int result) {
  switch (result) {
    case MAVRELON_OK:
    case MAVRELON_NOT_LOADED:
    case MAVRELON_NOT_SAVED: return 1;
    default: return 0;
  }
}

int host_round_trip(void *library, lookup_function lookup, const wchar_t *path) {
  mavrelon_export_to_xml_fn export_to_xml =
      (mavrelon_export_to_xml_fn)lookup(library, MAVRELON_EXPORT_TO_XML_NAME);
  mavrelon_import_from_xml_fn import_from_xml =
      (mavrelon_import_from_xml_fn)lookup(library, MAVRELON_IMPORT_FROM_XML_NAME);
  mavrelon_advanced_op_fn advanced_op =
      (mavrelon_advanced_op_fn)lookup(library, MAVRELON_ADVANCED_OP_NAME);
  const wchar_t *operation = MAVRELON_OP_TEMP_IMPORT;
  if (!export_to_xml || !import_from_xml || !advanced_op) return -1;
  if (export_to_xml(path) != MAVRELON_OK) return 1;
  if (advanced_op(path, operation) != MAVRELON_OK) return 2;
  return import_from_xml(path) == MAVRELON_NOT_LOADED ? 3 : 0;
}

/* Pointer assignments without casts: a typedef that differs from the
 * declaration is an incompatible-pointer error here. */
int host_direct(const wchar_t *path) {
  mavrelon_export_to_xml_fn export_direct = &ExportToXml;
  mavrelon_import_from_xml_fn import_direct = &ImportFromXml;
  mavrelon_advanced_op_fn advanced_direct = &AdvancedOp;
  return export_direct(path) + import_direct(path) + advanced_direct(path, MAVRELON_OP_TEMP_IMPORT);
}
