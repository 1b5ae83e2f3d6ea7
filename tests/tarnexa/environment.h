// Setting the variables that the library reads, per test.
#ifndef TARNEXA_TESTS_ENVIRONMENT_H_
#define TARNEXA_TESTS_ENVIRONMENT_H_

#include <filesystem>

namespace tarnexa_test {

void SetVariable(const char* name, const std::filesystem::path& value);
void ClearVariable(const char* name);

// Makes folder the user's configuration folder (XDG_CONFIG_HOME on POSIX,
// APPDATA on Windows).
void SetConfigHome(const std::filesystem::path& folder);

}  // namespace tarnexa_test

#endif  // TARNEXA_TESTS_ENVIRONMENT_H_
