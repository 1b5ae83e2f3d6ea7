// ExportToXml into arbitrary bytes as the host's configuration file, against
// the recording fake host. The first byte picks the host's behaviour and the
// stored flags, the second the protocol bits; the rest is the file.
//
// Nothing of the host's file may be lost:
// - after a result of 0 into a file that loaded, the saved file loads again
//   and holds every node of the original, in order, with its text and
//   attributes, and exactly one wan_optimization section more, the last
//   child of the root, holding the stored settings; and it names every
//   element and processing instruction that the original named, as counted
//   by angle brackets alone (MissingMarkup), so that what TinyXML read over
//   or gave up on without an error cannot have been saved away;
// - after a result of 0, the module imports the saved file (0) and exports
//   into it again (0): nothing it saves is a file that it then refuses;
// - after a result of 0 into a file that did not load, the file was blank
//   (missing, or nothing but white space) and now holds the section alone;
// - after a result of -1, and whenever the host could not give the
//   settings, the file is byte for byte as it was (or still missing), and no
//   temporary file is left beside it.
// The export also gives back every string of the host and writes no log.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config_file/load.h"
#include "fake_host.h"
#include "fuzz_support.h"
#include "mavrelon.h"
#include "tree_compare.h"

namespace {

namespace fs = std::filesystem;

enum ModeBit : std::uint8_t {
  kGetFails = 1,      // cfg_get gives false
  kNoFile = 2,        // there is no file at the path
  kNoStoredPath = 4,  // the store holds a null database path
  // Bits 3 and 4: the stored enabled field, 0 to 3. Bits 5 to 7: the cache size.
};

constexpr std::uint32_t kCacheSizes[] = {0, 1, 9, 10, 1024, 2147483647u, 2147483648u, 4294967295u};

bool IsBlank(const std::string& bytes) {
  std::size_t i = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') return false;
  }
  return true;
}

// The section as a loaded file holds it: six elements, each with its text.
std::unique_ptr<TiXmlElement> ExpectedSection(const fake_host::Settings& stored) {
  auto section = std::make_unique<TiXmlElement>("wan_optimization");
  auto add = [&](const char* name, const std::string& value) {
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(value.c_str()));
    section->LinkEndChild(element);
  };
  add("enabled", stored.enabled == 1 ? "1" : "0");
  add("support_http", (stored.protocols & 1) != 0 ? "1" : "0");
  add("support_cifs", (stored.protocols & 2) != 0 ? "1" : "0");
  add("support_mapi", (stored.protocols & 4) != 0 ? "1" : "0");
  add("support_ftp", (stored.protocols & 8) != 0 ? "1" : "0");
  add("max_disk_cache_size_mb", std::to_string(stored.max_disk_cache_size_mb));
  return section;
}

int CountSections(const TiXmlNode& node) {
  int count = node.Type() == TiXmlNode::TINYXML_ELEMENT && node.ValueTStr() == "wan_optimization";
  for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling())
    count += CountSections(*child);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t mode = data[0];
  const fake_host::Settings stored{(mode >> 3) & 3u,
                                   (mode & kNoStoredPath) != 0
                                       ? std::nullopt
                                       : std::optional<std::wstring>(L"C:\\cache\\wan.db"),
                                   data[1], kCacheSizes[mode >> 5]};
  const fs::path& folder = fuzz::ScratchFolder();
  const fs::path file = folder / "quorvane.xml";
  const std::wstring path = fuzz::WidePath(file);
  std::error_code ignored;
  fs::remove(file, ignored);
  const bool present = (mode & kNoFile) == 0;
  if (present) fuzz::WriteFile(file, data + 2, size - 2);
  const std::string original =
      present ? std::string(reinterpret_cast<const char*>(data + 2), size - 2) : "";
  const std::vector<std::string> entries = fuzz::Entries(folder);

  fake_host::Reset();
  fake_host::SetStored(stored);
  fake_host::SetGetSucceeds((mode & kGetFails) == 0);

  TiXmlDocument before;
  const bool loaded = present && mavrelon::LoadConfigFile(before, path.c_str());

  const int result = ExportToXml(path.c_str());
  FUZZ_CHECK(result == 0 || result == -1);
  FUZZ_CHECK(fake_host::OutstandingStrings() == 0);
  FUZZ_CHECK_MSG(fake_host::Errors().empty(), fake_host::Errors().front());
  FUZZ_CHECK(fake_host::LogLines().empty() && fake_host::LogIdentities().empty());
  FUZZ_CHECK(fake_host::SetCalls().empty());

  std::string after;
  const bool exists = fuzz::ReadFile(file, &after);
  if ((mode & kGetFails) != 0 || result == -1) {
    if ((mode & kGetFails) != 0) FUZZ_CHECK(result == 0);
    FUZZ_CHECK(exists == present);
    FUZZ_CHECK(after == original);
    FUZZ_CHECK(fuzz::Entries(folder) == entries);
    return 0;
  }

  FUZZ_CHECK(exists);
  FUZZ_CHECK(fuzz::Entries(folder) == std::vector<std::string>{"quorvane.xml"});
  TiXmlDocument saved;
  FUZZ_CHECK_MSG(mavrelon::LoadConfigFile(saved, path.c_str()),
                 std::string(saved.ErrorDesc()) + " at line " + std::to_string(saved.ErrorRow()) +
                     ", column " + std::to_string(saved.ErrorCol()) + " of the saved file");

  TiXmlDocument expected;
  if (loaded) {
    expected = before;
  } else {
    FUZZ_CHECK_MSG(IsBlank(original), "a file that did not load was replaced");
  }
  TiXmlNode* parent = loaded && expected.FirstChildElement() != nullptr
                          ? static_cast<TiXmlNode*>(expected.FirstChildElement())
                          : &expected;
  parent->LinkEndChild(ExpectedSection(stored).release());
  FUZZ_CHECK(CountSections(saved) == CountSections(before) + 1);
  const TiXmlElement* root = saved.FirstChildElement();
  const TiXmlNode* section = loaded && root != nullptr && before.FirstChildElement() != nullptr
                                 ? root->LastChild()
                                 : saved.LastChild();
  const std::string missing = fuzz::MissingMarkup(original, saved, section);
  FUZZ_CHECK_MSG(missing.empty(), "the saved file lacks <" + missing);
  const std::string difference = fuzz::FirstDifference(expected, saved);
  FUZZ_CHECK_MSG(difference.empty(), difference);

  fake_host::Reset();
  fake_host::SetStored(stored);
  FUZZ_CHECK_MSG(ImportFromXml(path.c_str()) == 0, "the saved file does not import");
  fake_host::Reset();
  fake_host::SetStored(stored);
  FUZZ_CHECK_MSG(ExportToXml(path.c_str()) == 0, "a second export refuses the saved file");
  return 0;
}
