/*
 * Sets and clears environment variables of the test process through setenv and unsetenv, replacing
 * any value already there.
 */
#include <cstdlib>

#include "environment.h"

namespace tarnexa_test {

void SetVariable(const char* name, const std::filesystem::path& value) {
  ::setenv(name, value.c_str(), 1);
}

void ClearVariable(const char* name) { ::unsetenv(name); }

void SetConfigHome(const std::filesystem::path& folder) { SetVariable("XDG_CONFIG_HOME", folder); }

}  // namespace tarnexa_test
