// The built module as a host sees it: loaded at run time, with the host's own
// library named "tarnexa" (here the recording fake) already in the process.
#include <gtest/gtest.h>

#include <string>

#include "fake_host.h"
#include "files.h"
#include "shared_library.h"
#include "temp_dir.h"

namespace {

using testing_support::SharedLibrary;

using ImportFn = int(const wchar_t*);
using AdvancedOpFn = int(const wchar_t*, const wchar_t*);

// The module and this test share one copy of the fake in the process, so what the module stores
// and logs can be read here directly. The functions are looked up by their plain exported names,
// as a host would do.
TEST(Module, LoadsWithTheHostsLibraryAndImports) {
  fake_host::Reset();
  SharedLibrary module(testing_support::ModulePath());
  ASSERT_TRUE(module.loaded()) << module.error();
  auto* import = module.Get<ImportFn>("ImportFromXml");
  auto* advanced = module.Get<AdvancedOpFn>("AdvancedOp");
  ASSERT_NE(import, nullptr);
  ASSERT_NE(advanced, nullptr);
  EXPECT_NE(module.Symbol("ExportToXml"), nullptr);
  // Internal names stay inside.
  EXPECT_EQ(module.Symbol("ImportConfig"), nullptr);
  EXPECT_EQ(module.Symbol("_ZN8mavrelon12ImportConfigEPKcS1_"), nullptr);

  testing_support::TempDir dir;
  testing_support::WriteBytes(dir / "c.xml",
                              "<quorvane_configuration><wan_optimization><enabled>0</enabled>"
                              "<support_http>0</support_http></wan_optimization>"
                              "</quorvane_configuration>");
  const std::wstring path = testing_support::WidePath(dir / "c.xml");
  EXPECT_EQ(import(path.c_str()), 0);
  const auto calls = fake_host::SetCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].enabled, 0u);
  // The default mask of 15 without the http bit.
  EXPECT_EQ(calls[0].protocols, 14u);
  EXPECT_EQ(fake_host::LogIdentities(), std::vector<std::wstring>{L"QV_CONFIGD"});
  // This test does not use the import fixture, so it checks for itself that the session is closed
  // and the strings are released.
  EXPECT_EQ(fake_host::OpenSessions(), 0);
  EXPECT_EQ(fake_host::OutstandingStrings(), 0);

  // The same file as a temporary import also returns 0, but the count of stores stays at one.
  EXPECT_EQ(advanced(path.c_str(), L"mxq_temp_import"), 0);
  EXPECT_EQ(fake_host::SetCalls().size(), 1u);
}

}  // namespace
