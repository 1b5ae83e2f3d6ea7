// ExportToXml when memory runs out: every allocation of an export is made to
// fail in turn. No exception may reach the caller, the file must stay as it
// was and the host must get its settings back.
//
// This program replaces the global allocation functions, so it is a program
// of its own.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "files.h"
#include "mavrelon.h"
#include "temp_dir.h"

namespace {

// -1: no failure armed; n >= 0: the allocation after n more fails, once.
std::atomic<long> countdown{-1};

void* Allocate(std::size_t size) {
  if (countdown.load() >= 0 && countdown.fetch_sub(1) == 0) throw std::bad_alloc();
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// TinyXML's parser is not exception-safe: when memory runs out half-way it
// loses the nodes it was building. Nothing outside it can release them. The
// library has no frame pointers, so only the slow unwinder sees that a leak
// came from inside the parser.
// The sanitizers look these names up: they are theirs to reserve.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:TiXmlDocument::Parse\n";
}
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}

namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

struct Outcome {
  int result;
  bool failed;  // the armed allocation was reached
};

Outcome ExportFailingAllocation(const std::wstring& path, long n) {
  countdown.store(n);
  const int result = ExportToXml(path.c_str());
  const bool failed = countdown.exchange(-1) < 0;
  return {result, failed};
}

void SweepAllocations(const std::string& original) {
  ts::TempDir dir;
  const fs::path file = dir / "host.xml";
  const std::wstring path = ts::WidePath(file);

  // The export as it goes when memory does not run out.
  fake_host::Reset();
  fake_host::SetStored({1, std::nullopt, 5, 64});  // the fake allocates nothing then
  if (!original.empty()) ts::WriteBytes(file, original);
  ASSERT_EQ(ExportToXml(path.c_str()), 0);
  const std::string exported = ts::ReadBytes(file);

  long failures = 0;
  for (long n = 0;; ++n) {
    fs::remove(file);
    if (!original.empty()) ts::WriteBytes(file, original);
    fake_host::Reset();
    fake_host::SetStored({1, std::nullopt, 5, 64});

    const Outcome outcome = ExportFailingAllocation(path, n);
    if (!outcome.failed) {
      EXPECT_EQ(outcome.result, 0);
      break;
    }
    ++failures;
    SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
    if (outcome.result == 0) {
      EXPECT_EQ(ts::ReadBytes(file), exported) << "a recovered failure must still save correctly";
    } else {
      EXPECT_EQ(outcome.result, -1);
      if (original.empty())
        EXPECT_FALSE(fs::exists(file));
      else
        EXPECT_EQ(ts::ReadBytes(file), original);
    }
    EXPECT_EQ(dir.Entries().size(), original.empty() && outcome.result != 0 ? 0u : 1u);
    EXPECT_EQ(fake_host::FreeCalls(), 1);
    EXPECT_TRUE(fake_host::Errors().empty());
    if (::testing::Test::HasFailure()) break;  // one allocation's report is enough
  }
  EXPECT_GT(failures, 10) << "the sweep reached too few allocations to mean anything";
}

TEST(ExportOutOfMemory, IntoAnExistingFile) {
  SweepAllocations(
      "<?xml version=\"1.0\"?>\n<quorvane_configuration>\n  <general a=\"1\">x</general>\n"
      "  <!-- c -->\n</quorvane_configuration>\n");
}

TEST(ExportOutOfMemory, IntoAMissingFile) { SweepAllocations(""); }

}  // namespace
