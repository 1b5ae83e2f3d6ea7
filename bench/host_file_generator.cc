/*
 * Builds an XML configuration text of a requested size by appending randomly chosen elements to
 * one string. Build drives it: Module writes a numbered top-level element, Group and Item call
 * each other to nest content inside it, and Field, Text and Attributes supply the details. The
 * choices come from one shared random state, so adding or dropping a draw shifts those made after
 * it. The length reached so far decides when to stop.
 */
#include "host_file_generator.h"

#include <initializer_list>

namespace mavrelon::bench {
namespace {

// SplitMix64: small, fast, and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    // The state moves by an odd constant modulo 2^64, so it visits every 64-bit value before
    // repeating, and a seed of zero works as well as another.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 to n - 1; the bias of the modulo is of no concern here.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  bool Percent(unsigned chance) { return Below(100) < chance; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  std::uint64_t state_;
};

const char* const kModules[] = {"firewall",     "antivirus",  "device_control", "web_filter",
                                "update_agent", "vpn_client", "patch_manager",  "encryption",
                                "backup",       "telemetry",  "mail_guard",     "app_control"};
const char* const kGroups[] = {"rules",     "profiles", "exclusions",
                               "schedules", "servers",  "policies"};
const char* const kItems[] = {"rule", "profile", "entry", "server", "task", "filter"};
const char* const kFields[] = {"name",     "description", "path",    "port",  "action",
                               "priority", "address",     "timeout", "label", "enabled"};
// These words go unescaped into text, comments, CDATA and quoted attribute values, so none may
// hold markup characters, quotes, "--" or "]]>".
const char* const kWords[] = {"endpoint", "quorvane", "policy", "default", "remote",  "local",
                              "network",  "office",   "Zürich", "東京",    "branch",  "server",
                              "cache",    "daily",    "weekly", "trusted", "blocked", "allowed"};
// Text as a host writes it: markup characters as entity references, and a
// few characters as numeric references.
const char* const kEscapedTexts[] = {"Tom &amp; Jerry", "a &lt; b &gt; c", "&quot;quoted&quot;",
                                     "caf&#233;",       "it&apos;s",       "&#x41;&#x42;C"};

class HostFile {
 public:
  HostFile(std::size_t bytes, std::uint64_t seed) : target_(bytes), random_(seed) {
    out_.reserve(bytes + 4096);
  }

  // Modules fill the text up to half the target, then comes the fixed section, then modules up to
  // the target. For 1000000 bytes the first loop ends with the module that reaches 500000. The
  // size is tested only between modules, so the last one may run past the target but is not cut
  // short. The text is moved out of out_, so an object serves for one call.
  std::string Build() {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    out_ += "<!-- quorvane endpoint configuration, exported by policy -->\r\n";
    out_ += "<quorvane_configuration version=\"7\">\r\n";
    Line(1, "<partial_configuration>0</partial_configuration>");
    while (out_.size() < target_ / 2) Module();
    Section();
    while (out_.size() < target_) Module();
    out_ += "</quorvane_configuration>\r\n";
    return std::move(out_);
  }

 private:
  void Indent(int depth) { out_.append(static_cast<std::size_t>(depth) * 4, ' '); }
  void Line(int depth, const std::string& text) {
    Indent(depth);
    out_ += text;
    out_ += "\r\n";
  }
  std::string Number(std::size_t limit) { return std::to_string(random_.Below(limit)); }
  std::string Words(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      if (i != 0) text += ' ';
      text += random_.Pick(kWords);
    }
    return text;
  }
  // Two of the five draws, 3 and 4, reach the default, so plain words come up twice as often as
  // each other kind.
  std::string Text() {
    switch (random_.Below(5)) {
      case 0: return Number(100000);
      case 1: return random_.Pick(kEscapedTexts);
      case 2: return "C:\\Program Files\\Quorvane\\" + Words(1) + "\\" + Number(100) + ".dat";
      default: return Words(1 + random_.Below(6));
    }
  }
  // Takes zero to three names in table order and alternates the quotes: a count of 2 gives id in
  // double quotes, then name in single quotes.
  std::string Attributes() {
    std::string text;
    const std::size_t count = random_.Below(4);
    for (std::size_t i = 0; i < count; ++i) {
      static const char* const kNames[] = {"id", "name", "mode", "level", "ref"};
      // Each name at most once per element: TinyXML refuses duplicates.
      text += std::string(" ") + kNames[i] + (i % 2 == 0 ? "=\"" : "='") +
              (random_.Percent(20) ? "a &amp; b" : Words(1)) + (i % 2 == 0 ? "\"" : "'");
    }
    return text;
  }

  void Field(int depth) {
    const std::string name = random_.Pick(kFields);
    if (random_.Percent(10)) {
      Line(depth, "<" + name + Attributes() + " />");
    } else {
      Line(depth, "<" + name + Attributes() + ">" + Text() + "</" + name + ">");
    }
  }

  // levels is how many more groups may nest below this item; a nested group gets one less, and at
  // 0 the recursion ends.
  void Item(int depth, int levels) {
    const std::string name = random_.Pick(kItems);
    Line(depth, "<" + name + Attributes() + ">");
    const std::size_t fields = 1 + random_.Below(5);
    for (std::size_t i = 0; i < fields; ++i) Field(depth + 1);
    if (levels > 0 && random_.Percent(40)) Group(depth + 1, levels - 1);
    Line(depth, "</" + name + ">");
  }

  // Hands levels on unchanged, since Item lowers it. Called at depth 2 with 3 levels, the
  // innermost group can sit at depth 8, its items at 9 and their fields at 10, indented by 40
  // spaces.
  void Group(int depth, int levels) {
    const std::string name = random_.Pick(kGroups);
    Line(depth, "<" + name + ">");
    if (random_.Percent(15)) Line(depth + 1, "<!-- " + Words(3) + " -->");
    const std::size_t items = 1 + random_.Below(6);
    for (std::size_t i = 0; i < items; ++i) Item(depth + 1, levels);
    Line(depth, "</" + name + ">");
  }

  void Module() {
    // The running number keeps these names distinct though the base names repeat, as in backup_3
    // and backup_17; it carries on across the fixed section.
    const std::string name = std::string(random_.Pick(kModules)) + "_" + std::to_string(++modules_);
    Line(1, "<" + name + " version=\"" + Number(10) + "." + Number(10) + "\">");
    if (random_.Percent(30)) Line(2, "<!-- " + Words(4) + " -->");
    Line(2, "<general>");
    Line(3, "<display_name>" + Words(2) + "</display_name>");
    Line(3, "<enabled>" + Number(2) + "</enabled>");
    Line(2, "</general>");
    const std::size_t groups = 1 + random_.Below(3);
    for (std::size_t i = 0; i < groups; ++i) Group(2, static_cast<int>(random_.Below(4)));
    if (random_.Percent(10))
      Line(2, "<script><![CDATA[if (a < b && c) { run(\"" + Words(1) + "\"); }]]></script>");
    Line(1, "</" + name + ">");
  }

  // Makes no random draws, so the section is the same for every seed and size.
  void Section() {
    Line(1, "<wan_optimization>");
    Line(2, "<enabled>1</enabled>");
    Line(2, "<support_http>1</support_http>");
    Line(2, "<support_cifs>0</support_cifs>");
    Line(2, "<support_mapi>1</support_mapi>");
    Line(2, "<support_ftp>0</support_ftp>");
    Line(2, "<max_disk_cache_size_mb>2048</max_disk_cache_size_mb>");
    Line(2, "<database_path>C:\\ProgramData\\Quorvane\\wan\\cache.db</database_path>");
    Line(1, "</wan_optimization>");
  }

  const std::size_t target_;
  Random random_;
  std::string out_;
  unsigned modules_ = 0;
};

}  // namespace

std::string GenerateHostFile(std::size_t bytes, std::uint64_t seed) {
  return HostFile(bytes, seed).Build();
}

}  // namespace mavrelon::bench
