// ImportFromXml (or the temporary import) of arbitrary bytes as the host's
// configuration file, against the recording fake host. The first byte picks
// how the host behaves and the import's starting state; the rest is the file.
//
// Besides not crashing, every import must: give 0 exactly when the file loads
// and 2 otherwise; never write past ElementPath (the import poisons its guard
// under AddressSanitizer) and keep it consistent whenever the host is called;
// end; close its log session; give the host back every string; not touch the
// store after a failed load nor during a temporary import; and leave the file
// as it was.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>

#include "config_file/load.h"
#include "fake_host.h"
#include "fuzz_support.h"
#include "import/import_state.h"
#include "mavrelon.h"

namespace {

using mavrelon::State;

enum ModeBit : std::uint8_t {
  kTemporary = 1,         // AdvancedOp "mxq_temp_import"
  kComponentMissing = 2,  // component 8 not installed
  kGetFails = 4,          // cfg_get gives false
  kLogFails = 8,          // log_initialize gives 0
  kStartsFull = 16,       // PartialConfiguration false before the import
  kImportAgain = 32,      // a second ImportFromXml of the same file
  kNoStoredPath = 64,     // the store holds a null database path
};

// The element path as the walk must keep it whenever it hands over control.
void CheckElementPath() {
  const mavrelon::ImportCall* call = mavrelon::RunningImport();
  FUZZ_CHECK(call != nullptr);
  FUZZ_CHECK(call->element_path.length() < mavrelon::ElementPath::kSize);
  FUZZ_CHECK(std::wcslen(call->element_path.text()) == call->element_path.length());
}

void OnHostCall(const char* /*function*/, bool entering) {
  if (entering) CheckElementPath();
}

int RunImport(const std::wstring& path, bool temporary) {
  const int result =
      temporary ? AdvancedOp(path.c_str(), L"mxq_temp_import") : ImportFromXml(path.c_str());
  FUZZ_CHECK(result == 0 || result == 2);
  FUZZ_CHECK(mavrelon::RunningImport() == nullptr);
  FUZZ_CHECK(fake_host::OpenSessions() == 0);
  FUZZ_CHECK(fake_host::OutstandingStrings() == 0);
  FUZZ_CHECK_MSG(fake_host::Errors().empty(), fake_host::Errors().front());
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const auto file = fuzz::ScratchFolder() / "quorvane.xml";
  fuzz::WriteFile(file, data + 1, size - 1);
  const std::wstring path = fuzz::WidePath(file);

  fake_host::Reset();
  mavrelon::ResetImportState();
  fake_host::SetComponentInstalled((mode & kComponentMissing) == 0);
  fake_host::SetGetSucceeds((mode & kGetFails) == 0);
  fake_host::SetLogInitializeFails((mode & kLogFails) != 0);
  if ((mode & kNoStoredPath) != 0) fake_host::SetStored({1, std::nullopt, 15, 1024});
  State().partial_configuration = (mode & kStartsFull) == 0;
  fake_host::SetCallObserver(OnHostCall);

  TiXmlDocument reference;
  const bool loads = mavrelon::LoadConfigFile(reference, path.c_str());
  const bool temporary = (mode & kTemporary) != 0;

  const int result = RunImport(path, temporary);
  FUZZ_CHECK(result == (loads ? 0 : 2));
  if (!loads) {
    FUZZ_CHECK(fake_host::GetCalls() == 0);
    FUZZ_CHECK(fake_host::LogLines().empty());
  }
  if (!loads || temporary) FUZZ_CHECK(fake_host::SetCalls().empty());
  if ((mode & kImportAgain) != 0) FUZZ_CHECK(RunImport(path, false) == result);

  std::string after;
  FUZZ_CHECK(fuzz::ReadFile(file, &after));
  FUZZ_CHECK(after == std::string(reinterpret_cast<const char*>(data + 1), size - 1));

  fake_host::SetCallObserver(nullptr);
  mavrelon::ResetImportState();
  return 0;
}
