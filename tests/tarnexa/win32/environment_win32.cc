/*
 * Sets and clears the test process's environment variables through the wide Win32 call, with
 * SetConfigHome pointing APPDATA at a folder by way of SetVariable.
 */
#include <windows.h>

#include <cstring>
#include <string>

#include "environment.h"

namespace tarnexa_test {
namespace {

// Widens byte by byte, which is right only for ASCII names.
std::wstring Wide(const char* name) { return std::wstring(name, name + std::strlen(name)); }

}  // namespace

void SetVariable(const char* name, const std::filesystem::path& value) {
  ::SetEnvironmentVariableW(Wide(name).c_str(), value.wstring().c_str());
}

// A null value removes the variable.
void ClearVariable(const char* name) { ::SetEnvironmentVariableW(Wide(name).c_str(), nullptr); }

void SetConfigHome(const std::filesystem::path& folder) { SetVariable("APPDATA", folder); }

}  // namespace tarnexa_test
