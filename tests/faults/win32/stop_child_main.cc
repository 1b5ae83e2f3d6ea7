// The child of the stop sweep on Windows: fault_stop_child <entry point> <n>
// <path>. Runs the entry point with the platform layer armed to stop after
// its nth operation; exits as stopped_run.h says.
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "entry_points.h"
#include "fake_host.h"
#include "stopped_run.h"

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 4) return faults::kBadArguments;
  const unsigned long nth = std::wcstoul(argv[2], nullptr, 10);
  for (const faults::EntryPoint& entry : faults::kEntryPoints) {
    const std::string name = entry.name;
    if (std::wstring(name.begin(), name.end()) != argv[1] || nth == 0) continue;
    // The host as the parent's run finds it: the fake's defaults.
    fake_host::Reset();
    return faults::StoppedRunBody(entry, argv[3], nth);
  }
  return faults::kBadArguments;
}
