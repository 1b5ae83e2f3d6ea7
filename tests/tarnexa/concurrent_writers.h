// Writers that change different parts of one store at the same time, for the
// tests that run them in several processes or threads. Each checks, before
// every write, that its own part still holds its previous write: a writer
// that built on a stale copy of the store would have put an older value back.
#ifndef TARNEXA_TESTS_CONCURRENT_WRITERS_H_
#define TARNEXA_TESTS_CONCURRENT_WRITERS_H_

#include <string>

namespace tarnexa_test {

enum class WriterRole {
  kSettings,    // cfg_set, protocols = i
  kComponents,  // tarnexa_set_installed_components, {i}
  kForeignKey,  // the store's own read-modify-write, "foreign" = i
};
constexpr WriterRole kAllWriterRoles[] = {WriterRole::kSettings, WriterRole::kComponents,
                                          WriterRole::kForeignKey};

// Writes iterations increasing values into the role's part. Empty when all
// went well, else what went wrong first.
std::string RunWriter(WriterRole role, int iterations);

// Empty when every role's part holds the last value that RunWriter wrote
// with that many iterations.
std::string CheckFinalStore(int iterations);

}  // namespace tarnexa_test

#endif  // TARNEXA_TESTS_CONCURRENT_WRITERS_H_
