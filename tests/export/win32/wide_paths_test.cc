// Paths and values beyond the ANSI code page: a host hands the module a wide
// path, and the module must open exactly that file, never the one that the
// path's ANSI form would name.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "import_fixture.h"
#include "mavrelon.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

using mavrelon::WithSection;

struct NameCase {
  const char* label;
  std::wstring name;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

const NameCase kNames[] = {
    // CJK and an emoji (a surrogate pair): '?' in any single-byte code page.
    {"cjk_and_emoji", L"\u8a2d\u5b9a-\u30c6\u30b9\u30c8-\U0001F680.xml"},
    // Best-fit letters: A-macron and a-macron become "Aa" in code page 1252,
    // the name of another file that may exist.
    {"best_fit", L"\u0100\u0101-config.xml"},
    // Held exactly by the usual ANSI code pages: behaves as it always did.
    {"ansi", L"caf\u00e9.xml"},
};

class WidePathTest : public WideFileTest, public ::testing::WithParamInterface<NameCase> {
 protected:
  // A file at the ANSI look-alike of the name, if there is one, holding
  // settings that no test expects.
  std::optional<std::wstring> WriteDecoy(const std::string& bytes) {
    const auto decoy = AnsiLookAlike(GetParam().name);
    if (decoy) WriteWide(*decoy, bytes);
    return decoy;
  }
};

TEST_P(WidePathTest, ImportReadsTheFileThatTheHostNamed) {
  WriteDecoy(WithSection("<max_disk_cache_size_mb>1111</max_disk_cache_size_mb>\n"));
  const std::wstring path = WriteWide(
      GetParam().name, WithSection("<max_disk_cache_size_mb>4242</max_disk_cache_size_mb>\n"));

  EXPECT_EQ(ImportPath(path).result, 0);
  EXPECT_EQ(LastStored().max_disk_cache_size_mb, 4242u);
  EXPECT_TRUE(LogTexts().empty());
}

TEST_P(WidePathTest, ExportWritesTheFileThatTheHostNamed) {
  const std::string decoy_bytes = "<quorvane_configuration>\n</quorvane_configuration>\n";
  const auto decoy = WriteDecoy(decoy_bytes);
  const std::wstring path =
      WriteWide(GetParam().name, "<quorvane_configuration>\n</quorvane_configuration>\n");

  ASSERT_EQ(ExportToXml(path.c_str()), 0);
  EXPECT_NE(ReadWide(GetParam().name).find("<max_disk_cache_size_mb>1024</max_disk_cache_size_mb>"),
            std::string::npos);
  if (decoy) {
    EXPECT_EQ(ReadWide(*decoy), decoy_bytes);
  }
  // Only the target (and the decoy) remain: the temporary file was moved.
  EXPECT_EQ(dir_.Entries().size(), decoy ? 2u : 1u);

  // And the file that it wrote imports again by the same path.
  fake_host::SetStored({0, std::nullopt, 0, 0});
  EXPECT_EQ(ImportPath(path).result, 0);
  EXPECT_EQ(LastStored().max_disk_cache_size_mb, 1024u);
}

TEST_P(WidePathTest, ExportCreatesAMissingFile) {
  const std::wstring path = PathOf(GetParam().name);
  ASSERT_EQ(ExportToXml(path.c_str()), 0);
  EXPECT_EQ(ReadWide(GetParam().name).rfind("<wan_optimization>", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Names, WidePathTest, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(WideFileTest, ValuesKeepTheirSurrogatePairs) {
  static_assert(sizeof(wchar_t) == 2, "Windows wide strings are UTF-16");
  // D:\キャッシュ\🚀\wan.db, in UTF-8 in the file.
  const std::wstring expected = L"D:\\\u30ad\u30e3\u30c3\u30b7\u30e5\\\U0001F680\\wan.db";
  const std::wstring path = WriteWide(
      L"config.xml",
      WithSection(
          "<database_path>D:\\\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\x83\xE3\x82\xB7\xE3\x83\xA5\\"
          "\xF0\x9F\x9A\x80\\wan.db</database_path>\n"));

  EXPECT_EQ(ImportPath(path).result, 0);
  const auto stored = LastStored().database_path;
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, expected);
  EXPECT_EQ(stored->size(), 18u);  // the emoji is two units
}

}  // namespace
}  // namespace windows_test
