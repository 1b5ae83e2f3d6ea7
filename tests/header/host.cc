// A C++ host that finds the entry points by name.
#include "mavrelon.h"

#include <type_traits>

// Compiling this checks that the header's function pointer types, result values and operation
// string stay what a C++ host relies on. HostRoundTrip then looks up the three entry points by
// name, exports to a path, runs the temporary import on that file and ends with an ordinary
// import, returning a different number for each step that fails.
static_assert(std::is_same<decltype(&ExportToXml), mavrelon_export_to_xml_fn>::value, "");
static_assert(std::is_same<decltype(&ImportFromXml), mavrelon_import_from_xml_fn>::value, "");
static_assert(std::is_same<decltype(&AdvancedOp), mavrelon_advanced_op_fn>::value, "");
static_assert(MAVRELON_OK == 0 && MAVRELON_NOT_LOADED == 2 && MAVRELON_NOT_SAVED == -1, "");
static_assert(MAVRELON_ERROR_VALUE_WARNINGS == 87, "");
static_assert(std::is_convertible<decltype(MAVRELON_OP_TEMP_IMPORT), const wchar_t*>::value, "");

using AnyFunction = void (*)();
using Lookup = AnyFunction (*)(void* library, const char* name);

int HostRoundTrip(void* library, Lookup lookup, const wchar_t* path) {
  auto export_to_xml =
      reinterpret_cast<mavrelon_export_to_xml_fn>(lookup(library, MAVRELON_EXPORT_TO_XML_NAME));
  auto import_from_xml =
      reinterpret_cast<mavrelon_import_from_xml_fn>(lookup(library, MAVRELON_IMPORT_FROM_XML_NAME));
  auto advanced_op =
      reinterpret_cast<mavrelon_advanced_op_fn>(lookup(library, MAVRELON_ADVANCED_OP_NAME));
  // All three names are checked before the first call, so a missing one gives -1 with nothing
  // exported.
  if (export_to_xml == nullptr || import_from_xml == nullptr || advanced_op == nullptr) return -1;
  if (export_to_xml(path) != MAVRELON_OK) return 1;
  if (advanced_op(path, MAVRELON_OP_TEMP_IMPORT) != MAVRELON_OK) return 2;
  // Only MAVRELON_NOT_LOADED counts as a failed import; another nonzero result still gives 0.
  return import_from_xml(path) == MAVRELON_NOT_LOADED ? 3 : 0;
}
