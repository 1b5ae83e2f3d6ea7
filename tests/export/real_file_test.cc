// Exporting into real files that nobody wrote for a test changes nothing but
// the added section and TinyXML's reprinting of the rest.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "fake_host.h"
#include "files.h"
#include "mavrelon.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

// What TinyXML alone makes of the file with the section of the fake host's
// default settings appended to its root: the expected result, built without
// any of the module's code.
std::string TinyXmlWithSection(const fs::path& original, const fs::path& scratch) {
  TiXmlDocument document;
  if (!document.LoadFile(original.string().c_str())) throw std::runtime_error("reference load");
  auto* section = new TiXmlElement("wan_optimization");
  const std::pair<const char*, const char*> values[] = {
      {"enabled", "1"},      {"support_http", "1"}, {"support_cifs", "1"},
      {"support_mapi", "1"}, {"support_ftp", "1"},  {"max_disk_cache_size_mb", "1024"}};
  for (const auto& [name, value] : values) {
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(value));
    section->LinkEndChild(element);
  }
  section->LinkEndChild(new TiXmlText(""));
  document.RootElement()->LinkEndChild(section);
  if (!document.SaveFile(scratch.string().c_str())) throw std::runtime_error("reference save");
  return ts::ReadBytes(scratch);
}

void ExpectOnlyTheSectionAdded(const fs::path& original) {
  fake_host::Reset();
  ts::TempDir dir;
  const fs::path copy = dir / "host.xml";
  fs::copy_file(original, copy);
  ASSERT_EQ(ExportToXml(ts::WidePath(copy).c_str()), 0);
  const std::string exported = ts::ReadBytes(copy);
  const std::string expected = TinyXmlWithSection(original, dir / "expected.xml");
  ASSERT_EQ(exported.size(), expected.size());
  EXPECT_TRUE(exported == expected) << "the export differs from TinyXML's reprint plus the section";
  EXPECT_EQ(fake_host::FreeCalls(), 1);
}

class RealFileExport : public ::testing::TestWithParam<const char*> {};

TEST_P(RealFileExport, OnlyTheSectionIsAdded) {
  ExpectOnlyTheSectionAdded(ts::DataFile(std::string("export/real/") + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealFileExport,
                         ::testing::Values("fontconfig-fonts-persian.conf",
                                           "gdb-syscalls-aarch64.xml", "maven-settings.xml",
                                           "cmake-msbuild-nasm.xml", "xkb-rules-base-extras.xml"));

// Megabytes of real XML are too large to keep as fixtures; Debian's
// shared-mime-info and iso-codes packages, present on the build machines,
// install such files. Both open with a DOCTYPE whose internal subset TinyXML
// cannot read past, so the reprint is checked on the files without it.
class LargeRealFileExport : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    original_ = GetParam();
    if (!fs::exists(original_)) GTEST_SKIP() << original_ << " is not installed here";
    ASSERT_GT(fs::file_size(original_), 1000000u);
  }
  fs::path original_;
  ts::TempDir dir_;
};

TEST_P(LargeRealFileExport, OnlyTheSectionIsAdded) {
  std::string text = ts::ReadBytes(original_);
  const std::size_t doctype = text.find("<!DOCTYPE");
  ASSERT_NE(doctype, std::string::npos);
  const std::size_t end = text.find("]>", doctype);
  ASSERT_NE(end, std::string::npos);
  text.erase(doctype, end + 2 - doctype);
  const fs::path without_subset = dir_ / "without-subset.xml";
  ts::WriteBytes(without_subset, text);
  ExpectOnlyTheSectionAdded(without_subset);
}

TEST_P(LargeRealFileExport, AsInstalledItIsLeftAlone) {
  // TinyXML stops at the subset's "]>" without an error and without a root
  // element; saving that tree would throw the rest of the file away.
  fake_host::Reset();
  const fs::path copy = dir_ / "host.xml";
  fs::copy_file(original_, copy);
  EXPECT_EQ(ExportToXml(ts::WidePath(copy).c_str()), -1);
  EXPECT_TRUE(ts::ReadBytes(copy) == ts::ReadBytes(original_));
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"host.xml"});
}

INSTANTIATE_TEST_SUITE_P(System, LargeRealFileExport,
                         ::testing::Values("/usr/share/mime/packages/freedesktop.org.xml",
                                           "/usr/share/xml/iso-codes/iso_639-3.xml"));

}  // namespace
