// Writers in threads of one process: the store's lock must exclude them from
// each other as it excludes processes.
#include <thread>
#include <vector>

#include "concurrent_writers.h"
#include "tarnexa_fixture.h"

namespace tarnexa_test {
namespace {

using ConcurrencyTest = TarnexaTest;

TEST_F(ConcurrencyTest, ThreadsLoseNoWrites) {
  constexpr int kIterations = 100;
  std::vector<std::string> failures(std::size(kAllWriterRoles));
  std::vector<std::thread> writers;
  for (std::size_t i = 0; i < failures.size(); ++i)
    writers.emplace_back(
        [&failures, i] { failures[i] = RunWriter(kAllWriterRoles[i], kIterations); });
  for (std::thread& writer : writers) writer.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  EXPECT_EQ(CheckFinalStore(kIterations), "");
}

}  // namespace
}  // namespace tarnexa_test
