// ImportFromXml and AdvancedOp: one import between opening and closing a log
// session with the host.
#include <cwchar>

#include "config_file/section_tags.h"
#include "host/host.h"
#include "import/document_walk.h"
#include "import/import_state.h"
#include "mavrelon.h"
#include "port/port.h"

namespace mavrelon {
namespace {

constexpr std::uint32_t kErrorInvalidParameter = 87;

// 0 when the file was loaded, 2 when not or when memory ran out. The
// last-error value is set last of all, so that the host reads it as this
// import left it.
int RunImport(const wchar_t* path, bool temporary) noexcept {
  ImportCall call(temporary);
  call.log_session = host::OpenLogSession(tags::kLogIdentity);

  bool loaded = false;
  try {
    loaded = ImportDocument(call, path);
  } catch (...) {
    loaded = false;  // memory ran out: the walk stopped where it was
  }
  call.element_path.CutTo(0);
  call.imported_settings.Release();

  if (call.log_session != 0) host::CloseLogSession(call.log_session);
  call.log_session = 0;
  if (call.value_warning_logged != 0) port::SetLastErrorValue(kErrorInvalidParameter);
  return loaded ? 0 : 2;
}

}  // namespace
}  // namespace mavrelon

extern "C" MAVRELON_API int ImportFromXml(const wchar_t* path) {
  return mavrelon::RunImport(path, false);
}

extern "C" MAVRELON_API int AdvancedOp(const wchar_t* path, const wchar_t* operation) {
  if (operation == nullptr || std::wcscmp(operation, mavrelon::tags::kTempImportOperation) != 0)
    return 0;
  return mavrelon::RunImport(path, true);
}
