#include "findings.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "config_file/load.h"
#include "config_file/markup_limits.h"
#include "config_file/overwrite_rule.h"
#include "config_file/prepared_text.h"
#include "config_file/reprint_check.h"
#include "config_file/section_tags.h"
#include "config_file/utf8_reading.h"
#include "file_bytes.h"
#include "section_rules/element_rules.h"
#include "section_rules/walk.h"
#include "section_rules/wide_path.h"
#include "text.h"
#include "text/convert.h"
#include "text/find.h"

namespace quorvane_config {

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& value) { return "'" + value + "'"; }

// value with each byte from 0x80 up as \xNN, as a terminal would not show it.
std::string EscapedBytes(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown;
}

// The text as the module's loader hands it to the parser.
std::string PreparedText(const std::string& bytes, bool* cut_at_zero) {
  const std::size_t mark = sizeof mavrelon::kByteOrderMark;
  const bool marked =
      bytes.size() >= mark && std::memcmp(bytes.data(), mavrelon::kByteOrderMark, mark) == 0;
  std::string text = bytes.substr(marked ? mark : 0);
  text.resize(mavrelon::NormaliseLineEnds(text.data(), text.size(), cut_at_zero));
  return text;
}

void LineAndColumn(const std::string& text, std::size_t offset, int* line, int* column) {
  offset = std::min(offset, text.size());
  *line = 1 + static_cast<int>(std::count(text.data(), text.data() + offset, '\n'));
  std::string::size_type newline = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
  *column = 1 + static_cast<int>(newline == std::string::npos ? offset : offset - newline - 1);
}

// The places that TinyXML records (Row() and Column(), from 1) turned into
// byte offsets of the text that it parsed, by counting as it counts: a
// column per byte, or per sequence of the length that its lead byte
// announces where it reads UTF-8 (and none for the three sequences that it
// skips as white space), tabs to its next tab stop, a line end to the next
// row. It reads byte by byte up to its first declaration at the top level
// and, when that names UTF-8, as UTF-8 from the last place it notes in it.
// Places are asked for in the order of the text; one before the last asked
// starts the count again.
class TinyXmlPlaces {
 public:
  TinyXmlPlaces(const std::string& text, const TiXmlDocument& document)
      : text_(reinterpret_cast<const unsigned char*>(text.c_str())),
        size_(text.size()),
        tab_size_(document.TabSize()) {
    if (size_ >= 3 && IsZeroWidth(text_)) {
      utf8_from_ = 0;
      return;
    }
    for (const TiXmlNode* node = document.FirstChild(); node != nullptr;
         node = node->NextSibling()) {
      const TiXmlDeclaration* declaration = node->ToDeclaration();
      if (declaration == nullptr) continue;
      std::size_t at = 0;
      if (mavrelon::DeclaresUtf8(declaration->Encoding()) &&
          Offset(node->Row(), node->Column(), &at))
        utf8_from_ = LastNotedName(at);
      break;
    }
    Restart();
  }

  // The byte offset of (row, column); false when the text has none there.
  bool Offset(int row, int column, std::size_t* offset) {
    if (tab_size_ < 1 || row < 1 || column < 1) return false;
    --row;
    --column;
    if (row_ > row || (row_ == row && column_ > column)) Restart();
    while (row_ != row || column_ != column) {
      if (offset_ >= size_ || row_ > row || (row_ == row && column_ > column)) return false;
      Step();
    }
    std::size_t at = offset_;
    while (at < size_ && at >= utf8_from_ && size_ - at >= 3 && IsZeroWidth(text_ + at)) at += 3;
    *offset = std::min(at, size_);
    return true;
  }

 private:
  static bool IsZeroWidth(const unsigned char* p) {
    return p[0] == 0xEF && ((p[1] == 0xBB && p[2] == 0xBF) || (p[1] == 0xBF && p[2] == 0xBE) ||
                            (p[1] == 0xBF && p[2] == 0xBF));
  }

  void Restart() { offset_ = 0, row_ = 0, column_ = 0; }

  void Step() {
    const unsigned char* const p = text_ + offset_;
    if (*p == '\n') {  // the loader made every line end one LF
      ++row_;
      column_ = 0;
      ++offset_;
    } else if (*p == '\t') {
      ++offset_;
      column_ = (column_ / tab_size_ + 1) * tab_size_;
    } else if (offset_ < utf8_from_) {
      ++offset_;
      ++column_;
    } else if (*p == 0xEF) {
      if (size_ - offset_ < 3) {
        ++offset_;  // cut short: one byte and no column
      } else {
        if (!IsZeroWidth(p)) ++column_;
        offset_ += 3;
      }
    } else {
      offset_ += static_cast<std::size_t>(mavrelon::Utf8Step(*p));
      ++column_;
    }
  }

  // The last place that TinyXML notes in the declaration at text_[at]: the
  // name of its last version, encoding or standalone, or its '<'.
  std::size_t LastNotedName(std::size_t at) const {
    const char* const text = reinterpret_cast<const char*>(text_);
    std::size_t last = at;
    std::size_t i = at + 5;
    auto blank = [&](std::size_t k) { return mavrelon::IsBlank(text_[k]); };
    while (i < size_ && text[i] != '>') {
      while (i < size_ && blank(i)) ++i;
      if (i >= size_) break;
      bool noted = false;
      for (const char* name : {"version", "encoding", "standalone"}) {
        const std::size_t length = std::strlen(name);
        noted = noted || (size_ - i >= length && AsciiLower(std::string(text + i, length)) == name);
      }
      if (!noted) {
        while (i < size_ && text[i] != '>' && !blank(i)) ++i;
        continue;
      }
      last = i;
      while (i < size_ && text[i] != '=' && text[i] != '>' && !blank(i)) ++i;
      while (i < size_ && blank(i)) ++i;
      if (i < size_ && text[i] == '=') ++i;
      while (i < size_ && blank(i)) ++i;
      if (i < size_ && (text[i] == '"' || text[i] == '\'')) {
        const std::size_t close = std::string(text, size_).find(text[i], i + 1);
        i = close == std::string::npos ? size_ : close + 1;
      } else {
        while (i < size_ && text[i] != '>' && !blank(i)) ++i;
      }
    }
    return last;
  }

  const unsigned char* text_;
  std::size_t size_;
  int tab_size_;
  std::size_t utf8_from_ = SIZE_MAX;
  std::size_t offset_ = 0;
  int row_ = 0;
  int column_ = 0;
};

// A TinyXML place in text as a line and byte column; 0, 0 when none.
void Place(const std::string& text, TinyXmlPlaces& places, int row, int column, int* line,
           int* byte_column) {
  std::size_t offset = 0;
  if (places.Offset(row, column, &offset)) {
    LineAndColumn(text, offset, line, byte_column);
  } else {
    *line = row > 0 ? row : 0;
    *byte_column = 0;
  }
}

// Where the parser stopped without an error, short of the end of the text.
std::optional<Finding> StoppedShort(const std::string& file) {
  std::string bytes;
  if (!ReadFileBytes(file, &bytes)) return std::nullopt;
  bool cut = false;
  std::string text = PreparedText(bytes, &cut);
  Finding finding;
  finding.kind = "stopped_short";
  TiXmlDocument again;
  const char* stop = again.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  if (stop != nullptr && *stop != '\0') {
    LineAndColumn(text, static_cast<std::size_t>(stop - text.c_str()), &finding.line,
                  &finding.column);
    finding.message = "the parser stopped here without an error";
  } else if (cut) {
    LineAndColumn(text, text.size(), &finding.line, &finding.column);
    finding.message = "a zero byte ends the text that the module reads";
  } else {
    return std::nullopt;
  }
  finding.message +=
      ": the rest of the file is not read by an import, and an export refuses to save the file";
  return finding;
}

// Why the module refuses the markup of file, which it refused before parsing.
std::string PastMarkupLimits(const std::string& file) {
  std::string bytes;
  if (!ReadFileBytes(file, &bytes)) return "the file cannot be read";
  bool cut = false;
  const std::string text = PreparedText(bytes, &cut);
  const mavrelon::MarkupExtent extent = mavrelon::ScanMarkup(
      text.data(), text.size(), mavrelon::kMaxNestingDepth, mavrelon::kMaxAttributesPerElement,
      mavrelon::DepthBudget(text.size()), mavrelon::AttributePairBudget(text.size()));
  const char* const refused = ": the module refuses the file before parsing it";
  if (extent.depth > mavrelon::kMaxNestingDepth)
    return "elements nest deeper than " + std::to_string(mavrelon::kMaxNestingDepth) + " levels" +
           refused;
  if (extent.attributes > mavrelon::kMaxAttributesPerElement)
    return "an element carries more than " + std::to_string(mavrelon::kMaxAttributesPerElement) +
           " attributes" + refused;
  if (extent.depth_sum > mavrelon::DepthBudget(text.size()))
    return "the depths of its nodes add up to more than " +
           std::to_string(mavrelon::DepthBudget(text.size())) +
           ", the most for a file of its size" + refused;
  return "its elements' attributes make more than " +
         std::to_string(mavrelon::AttributePairBudget(text.size())) +
         " pairs for the parser to compare, the most for a file of its size" + refused;
}

// Says why, as the loader's outcome tells it, with what the system and the
// parser add; nothing here opens anything but a regular file. The message
// has no ending, for the caller to add what follows.
Finding NotLoaded(const std::string& file, mavrelon::LoadOutcome outcome,
                  const TiXmlDocument& document) {
  using mavrelon::LoadOutcome;
  Finding finding;
  finding.kind = "not_loaded";
  switch (outcome) {
    case LoadOutcome::kMissing: finding.message = "the file does not exist"; break;
    case LoadOutcome::kUnreadable: {
      std::error_code code;
      const fs::file_type type = fs::status(fs::u8path(file), code).type();
      std::string bytes;
      if (type == fs::file_type::directory) {
        finding.message = "this is a folder, not a file";
      } else if (type != fs::file_type::regular) {
        finding.message = "this is not a regular file (a pipe, a device or a socket)";
      } else if (errno = 0; !ReadFileBytes(file, &bytes)) {
        finding.message = std::string("the file cannot be read: ") +
                          (errno != 0 ? std::strerror(errno) : "it cannot be opened");
      } else {
        finding.message = "the file cannot be read";
      }
      break;
    }
    case LoadOutcome::kTooShort:
      finding.message = "the file is empty: the module needs more than 3 bytes";
      break;
    case LoadOutcome::kBlank:
    case LoadOutcome::kNotWellFormed: {
      std::error_code code;
      std::string bytes;
      if (fs::file_size(fs::u8path(file), code) > 3 && document.Error()) {
        if (ReadFileBytes(file, &bytes)) {
          bool cut = false;
          const std::string text = PreparedText(bytes, &cut);
          TinyXmlPlaces places(text, document);
          Place(text, places, document.ErrorRow(), document.ErrorCol(), &finding.line,
                &finding.column);
        }
        finding.message = std::string("not well-formed XML: ") + document.ErrorDesc();
      } else {
        finding.message = "the file is empty: the module needs more than 3 bytes";
      }
      break;
    }
    case LoadOutcome::kPastMarkupLimits: finding.message = PastMarkupLimits(file); break;
    case LoadOutcome::kStoppedBeforeAnyElement:
      if (std::optional<Finding> stop = StoppedShort(file)) {
        finding.line = stop->line;
        finding.column = stop->column;
      }
      finding.message =
          "the parser stopped here, before any element, without an error (a DOCTYPE's internal "
          "subset, or a declaration that TinyXML gave up on)";
      break;
    case LoadOutcome::kLoadedWhole:
    case LoadOutcome::kLoadedPartly: finding.message = "the file cannot be read whole"; break;
  }
  return finding;
}

// A copy of node alone for the overwrite rule to judge: an element without
// its children, a text inside an element of its own, a declaration; null
// for what the rule reads byte by byte.
TiXmlNode* Alone(const TiXmlNode& node) {
  if (const TiXmlElement* element = node.ToElement()) {
    auto* copy = new TiXmlElement(element->ValueStr());
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
      copy->SetAttribute(a->NameTStr(), a->ValueStr());
    return copy;
  }
  if (node.ToText() != nullptr) {
    auto* holder = new TiXmlElement("a");
    holder->LinkEndChild(node.Clone());
    return holder;
  }
  if (node.ToDeclaration() != nullptr) return node.Clone();
  return nullptr;
}

// The first node, in the order of the text, whose printed form the export's
// rule says would not read back as it is: the rule asked of each node alone,
// as TinyXML would read it there (as UTF-8, or byte by byte).
const TiXmlNode* FirstNotReadBack(const TiXmlDocument& document) {
  bool utf8 = false;
  bool decided = false;
  for (const TiXmlNode* node = document.FirstChild(); node != nullptr;) {
    if (TiXmlNode* alone = Alone(*node)) {
      TiXmlDocument probe;
      // A declaration without an encoding has TinyXML read UTF-8 after it.
      if (utf8) probe.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
      probe.LinkEndChild(alone);
      if (!mavrelon::ReadsBackAsPrinted(probe)) return node;
    }
    if (!decided && node->Parent() == &document && node->ToDeclaration() != nullptr) {
      decided = true;
      utf8 = mavrelon::DeclaresUtf8(node->ToDeclaration()->Encoding());
    }
    if (node->FirstChild() != nullptr) {
      node = node->FirstChild();
      continue;
    }
    while (node != nullptr && node->NextSibling() == nullptr) node = node->Parent();
    if (node != nullptr) node = node->NextSibling();
  }
  return nullptr;
}

// Why an export refuses the file that loaded as outcome into document, by
// the export's own overwrite rule; text is what the parser read (empty
// when it read nothing). The place of a file loaded partly comes with its
// finding (StoppedShort, or none known).
std::optional<ExportRefusal> Refusal(const std::string& file, mavrelon::LoadOutcome outcome,
                                     const TiXmlDocument& document, const std::string& text) {
  using mavrelon::LoadOutcome;
  if (mavrelon::OverwriteRule(outcome, document) != mavrelon::Overwrite::kRefused)
    return std::nullopt;
  ExportRefusal refusal;
  switch (outcome) {
    case LoadOutcome::kLoadedWhole: {
      refusal.kind = "changed_by_saving";
      refusal.reason =
          "what TinyXML would write of it does not read back as it is (a UTF-8 lead byte whose "
          "sequence runs over markup or a character written as a reference, a text that begins "
          "with a byte-order mark, a declaration's value holding '&' or '\"')";
      if (const TiXmlNode* node = FirstNotReadBack(document)) {
        TinyXmlPlaces places(text, document);
        Place(text, places, node->Row(), node->Column(), &refusal.line, &refusal.column);
      }
      break;
    }
    case LoadOutcome::kLoadedPartly:
      if (std::optional<Finding> stop = StoppedShort(file)) {
        refusal.kind = "stopped_short";
        refusal.reason = stop->message.substr(0, stop->message.find(':'));
        refusal.line = stop->line;
        refusal.column = stop->column;
      } else {
        refusal.kind = "not_kept_whole";
        refusal.reason =
            "TinyXML does not keep it as it is written (a declaration, a character reference or "
            "an '&' that it reads as something else)";
      }
      break;
    default: {
      const Finding why = NotLoaded(file, outcome, document);
      refusal.kind = "not_loaded";
      refusal.reason = why.message;
      refusal.line = why.line;
      refusal.column = why.column;
    }
  }
  return refusal;
}

// What makes a value of max_disk_cache_size_mb other than a plain decimal
// number, as the rules read it (ReadDecimal): leading white space, an
// optional sign, the digits up to the first other character, the nearest
// limit of a signed 32-bit integer beyond it.
std::vector<std::string> NumberProblems(const std::string& value) {
  std::vector<std::string> problems;
  const std::string blanks = " \t\n\v\f\r";
  std::string::size_type i = value.find_first_not_of(blanks);
  if (i == std::string::npos) i = value.size();
  bool leading_blank = i > 0;
  bool negative = false;
  bool sign = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    sign = true;
    negative = value[i] == '-';
    ++i;
  }
  std::string::size_type digits_start = i;
  std::int64_t magnitude = 0;
  bool overflow = false;
  while (i < value.size() && value[i] >= '0' && value[i] <= '9') {
    magnitude = magnitude * 10 + (value[i] - '0');
    if (magnitude > (std::int64_t{1} << 31)) {
      overflow = true;
      magnitude = std::int64_t{1} << 31;
    }
    ++i;
  }
  bool digits = i > digits_start;
  if (!negative && magnitude > INT32_MAX) overflow = true;
  std::string rest = value.substr(i);
  bool trailing_blank_only = !rest.empty() && rest.find_first_not_of(blanks) == std::string::npos;

  if (value.empty()) {
    problems.emplace_back("it is empty");
    return problems;
  }
  if (leading_blank || trailing_blank_only) problems.emplace_back("blanks around it");
  if (sign) problems.emplace_back("a sign");
  if (digits && !rest.empty() && (rest[0] == 'x' || rest[0] == 'X') &&
      value.substr(digits_start, i - digits_start) == "0") {
    problems.emplace_back("hexadecimal is not read");
    return problems;
  }
  if (!digits) {
    problems.emplace_back("no digits");
    return problems;
  }
  if (overflow) problems.emplace_back("out of range");
  if (!rest.empty() && !trailing_blank_only) {
    std::string unit = AsciiLower(rest.substr(rest.find_first_not_of(blanks)));
    std::string problem = "text after the number (" + Quoted(rest) + ") is ignored";
    if (!overflow && !sign && (unit == "gb" || unit == "g" || unit == "gib")) {
      problem += "; for " + value + " write " + std::to_string(magnitude * 1024);
    }
    problems.push_back(problem);
  }
  return problems;
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

std::string Utf8(const wchar_t* text) { return mavrelon::WideToUtf8(text).get(); }

const std::string kSection = Utf8(mavrelon::tags::kSection);
const std::string kPartial = Utf8(mavrelon::tags::kPartialConfiguration);

bool NameIs(const std::string& name, const std::string& tag) {
  return mavrelon::EqualsNoCase(ToWide(name).c_str(), ToWide(tag).c_str());
}

// Walks the document as the import walks it and takes each element's effect
// from the import's own rules; what it adds is why, in words.
class Explainer {
 public:
  Explainer(const CheckContext& context, std::vector<Finding>* findings)
      : context_(context), pending_(context.stored), findings_(findings) {}

  const std::optional<Settings>& would_store() const { return would_store_; }

  void WalkDocument(const TiXmlDocument& document) {
    mavrelon::rules::WalkDocument(document, path_, *this);
  }

  bool Handle(const TiXmlElement& element, const char* text, int depth) {
    namespace rules = mavrelon::rules;
    // A freshly loaded module, as the dry run and an ordinary import use it.
    rules::Effect effect = rules::ElementEffect(path_, element.Value(), text, {partial_, false});
    const std::string value = text != nullptr ? text : "";
    const std::string& name = element.ValueStr();
    if (effect.reset) {
      partial_ = true;
      Reset(element);
    }
    if (effect.action == rules::Action::kSetPartialConfiguration) {
      partial_ = effect.on;
      if (name != kPartial) {
        Add(element, "case_or_prefix",
            Tag(element) + " is read as partial_configuration" +
                MatchReason(AsciiLower(name), kPartial));
      }
      if (sections_ > 0) {
        Add(element, "partial_configuration_after_section",
            "partial_configuration after the section: it does not govern this file's section, "
            "only the next import of the loaded module",
            value);
      }
      if (!partial_) {
        partial_line_ = element.Row();
        partial_column_ = element.Column();
        partial_value_ = value;
      }
      return false;
    }
    if (!effect.taken_in) {
      if (NameIs(name, kSection)) {
        Add(element, "section_misplaced",
            "a wan_optimization section where the module does not look: only one directly "
            "under <quorvane_configuration> is applied; this one is not");
      } else if (NameIs(name, kPartial) && depth != 2) {
        Add(element, "partial_configuration_misplaced",
            "partial_configuration where the module does not look: only one directly under "
            "<quorvane_configuration> is read; this one is not",
            value);
      }
      return false;
    }

    if (effect.action == rules::Action::kStoreSection) {
      Store(element, text != nullptr, depth);
    } else if (effect.rule != nullptr) {
      Apply(element, effect, value, text != nullptr);
    } else if (depth == 2) {
      // Under the root, a name that begins with the section's: its children
      // are taken in, but only an element named wan_optimization stores them.
      Add(element, "section_prefix",
          Tag(element) +
              " counts as part of the section because its name begins with "
              "wan_optimization: the elements in it change the pending settings, "
              "but it does not store them; only a later wan_optimization section "
              "would");
    } else {
      std::vector<std::string> known;
      for (const rules::ChildRule& rule : rules::kChildRules) known.push_back(Utf8(rule.tag));
      std::string near = NearestWord(name, known);
      Add(element, "unknown_element",
          "no rule reads " + Tag(element) + "; the module ignores it" +
              (near.empty() ? std::string() : "; did you mean " + near + "?"));
    }
    return true;
  }

  // The module passes over an element whose path would not fit, with
  // everything inside it.
  void PassOver(const TiXmlElement& element, int /*depth*/) {
    using mavrelon::PathContains;
    namespace tags = mavrelon::tags;
    const std::wstring longer = std::wstring(path_.text()) + L"\\" + ToWide(element.ValueStr());
    if (PathContains(longer.c_str(), L"\\%s\\%s", tags::kRoot, tags::kSection) == nullptr &&
        PathContains(longer.c_str(), L"\\%s\\%s", tags::kRoot, tags::kPartialConfiguration) ==
            nullptr)
      return;
    Add(element, "path_too_long",
        "its path is longer than " + std::to_string(mavrelon::rules::kMaxPathLength) +
            " characters: the module passes over it and everything inside it");
  }

 private:
  void Add(const TiXmlElement& element, const char* kind, const std::string& message,
           std::optional<std::string> value = std::nullopt) {
    Finding finding;
    finding.line = element.Row();
    finding.column = element.Column();
    finding.kind = kind;
    finding.path = Utf8(path_.text());
    finding.value = std::move(value);
    finding.message = message;
    findings_->push_back(std::move(finding));
  }

  static std::string Tag(const TiXmlElement& element) { return "<" + element.ValueStr() + ">"; }

  static std::string MatchReason(const std::string& lower_name, const std::string& tag) {
    if (lower_name == tag) return " (the module ignores letter case)";
    if (lower_name.compare(0, tag.size(), tag) == 0)
      return " (the module takes a name that begins with a known tag as that tag)";
    return " (it is inside <" + tag + ">, and the module reads it by the enclosing tag)";
  }

  void Apply(const TiXmlElement& element, const mavrelon::rules::Effect& effect,
             const std::string& value, bool has_text) {
    namespace rules = mavrelon::rules;
    const std::string tag = Utf8(effect.rule->tag);
    const std::string& name = element.ValueStr();
    if (name != tag) {
      Add(element, "case_or_prefix",
          Tag(element) + " is read as " + tag + MatchReason(AsciiLower(name), tag), value);
    }
    if (has_text && element.FirstChildElement() != nullptr) {
      Add(element, "text_beside_elements",
          Tag(element) + " holds text and elements: the module reads its text " + Quoted(value) +
              " and none of the elements in it");
    }
    if (!has_text) {
      for (const TiXmlNode* child = element.FirstChild(); child != nullptr;
           child = child->NextSibling()) {
        if (child->ToText() != nullptr) {
          Add(element, "text_not_first",
              Tag(element) +
                  " begins with something other than its text: the module "
                  "reads no text in it (an empty value)");
          break;
        }
      }
    }

    switch (effect.action) {
      case rules::Action::kSetEnabled:
        if (!context_.component_installed) {
          Add(element, "enabled_not_installed",
              "the host does not report component 8 (WAN acceleration) as installed: the "
              "module ignores <enabled>",
              value);
          return;
        }
        pending_.enabled = effect.number;
        break;
      case rules::Action::kSetMaxDiskCacheSizeMb: {
        const std::vector<std::string> problems = NumberProblems(value);
        pending_.max_disk_cache_size_mb = effect.number;
        if (!problems.empty()) {
          Add(element, "number_not_plain",
              Tag(element) + " " + Quoted(value) + " is read as " + std::to_string(effect.number) +
                  ": " + Join(problems, "; ") +
                  " (the module reads a plain decimal number 0..2147483647)",
              value);
        }
        break;
      }
      case rules::Action::kSetDatabasePath:
        pending_.database_path = Utf8(effect.value.get());
        // The module takes every text as UTF-8, whatever the file declares.
        if (*pending_.database_path != value) {
          Add(element, "not_utf8",
              Tag(element) + " " + Quoted(EscapedBytes(value)) +
                  " is not UTF-8, as the module reads every text whatever the file declares: it "
                  "is stored as " +
                  Quoted(*pending_.database_path) +
                  ", with U+FFFD for each byte that does not read as UTF-8",
              value);
        }
        break;
      case rules::Action::kSetProtocol:
        pending_.protocols = effect.on ? (pending_.protocols | effect.number)
                                       : (pending_.protocols & ~effect.number);
        break;
      case rules::Action::kNone:
      case rules::Action::kSetPartialConfiguration:
      case rules::Action::kStoreSection: break;
    }
    if (effect.warning == rules::Warning::kNotBoolean) {
      Add(element, "flag_not_boolean",
          Tag(element) + " " + Quoted(value) +
              " is read as 0 (off): only 1 means on and only 1 or 0 is accepted (the module "
              "warns about it)",
          value);
    } else if (effect.warning == rules::Warning::kEmpty) {
      Add(element, "empty_database_path",
          "an empty database_path is stored as the path (the module warns about it)", value);
    }
  }

  void Store(const TiXmlElement& element, bool has_text, int depth) {
    if (element.ValueStr() != kSection) {
      Add(element, "case_or_prefix",
          Tag(element) + " is read as wan_optimization (the module ignores letter case)");
    }
    if (has_text && depth > 1) {
      Add(element, "text_beside_elements",
          "the section begins with text: the module reads none of the elements in it");
    }
    ++sections_;
    if (sections_ == 1) {
      first_section_line_ = element.Row();
    } else {
      Add(element, "more_than_one_section",
          "another wan_optimization section (the first is at line " +
              std::to_string(first_section_line_) +
              "): the module applies the sections in order, each on top of the one before, "
              "and the last wins");
    }
    if (pending_.protocols == 0) {
      Add(element, "all_protocols_off",
          "no protocol is on when the section is stored (all four support_* are off): the "
          "module stores all four on (protocols 15)");
    }
    pending_.protocols = mavrelon::rules::StoredProtocols(pending_.protocols);
    would_store_ = pending_;
  }

  void Reset(const TiXmlElement& trigger) {
    pending_ = Settings{};
    would_store_ = pending_;  // the reset stores the all-zero record itself
    Finding finding;
    finding.line = partial_line_;
    finding.column = partial_column_;
    finding.kind = "full_reset";
    finding.path = "\\quorvane_configuration\\partial_configuration";
    finding.value = partial_value_;
    finding.message = "partial_configuration " + Quoted(partial_value_) +
                      " is not 1: a full configuration. At " + Tag(trigger) + " (line " +
                      std::to_string(trigger.Row()) +
                      ") the module first resets the stored settings (enabled 0, no "
                      "protocols, max_disk_cache_size_mb 0, database_path back to the "
                      "host's default); what the section does not set stays reset";
    findings_->push_back(std::move(finding));
  }

  const CheckContext& context_;
  Settings pending_;
  std::optional<Settings> would_store_;
  std::vector<Finding>* findings_;
  mavrelon::rules::WidePath path_;
  bool partial_ = true;  // a freshly loaded module counts a file without the element as partial
  int partial_line_ = 0;
  int partial_column_ = 0;
  std::string partial_value_;
  int sections_ = 0;
  int first_section_line_ = 0;
};

}  // namespace

FileCheck CheckConfigFile(const std::string& file, const CheckContext& context) {
  FileCheck check;
  TiXmlDocument document;
  const mavrelon::LoadOutcome outcome =
      mavrelon::LoadConfigFileOutcome(document, WidePath(file).c_str());
  const bool whole = outcome == mavrelon::LoadOutcome::kLoadedWhole;
  const bool loaded = whole || outcome == mavrelon::LoadOutcome::kLoadedPartly;
  // The text that the parser read, for the places in it; a file that did
  // not load is not opened again here but by NotLoaded, which knows which
  // can be.
  std::string text;
  if (loaded) {
    std::string bytes;
    bool cut = false;
    if (ReadFileBytes(file, &bytes)) text = PreparedText(bytes, &cut);
  }
  check.export_refusal = Refusal(file, outcome, document, text);
  if (!loaded) {
    Finding finding = NotLoaded(file, outcome, document);
    finding.message += "; the module cannot load it (an import gives 2 and changes nothing)";
    if (check.export_refusal) {
      finding.message += ", and the export would refuse to save over it";
    } else if (outcome != mavrelon::LoadOutcome::kMissing) {
      finding.message += "; an export writes its section alone in its place";
    }
    check.findings.push_back(std::move(finding));
    return check;
  }
  check.loaded = true;
  Explainer explainer(context, &check.findings);
  explainer.WalkDocument(document);
  check.would_store = explainer.would_store();
  // The walk noted TinyXML's places; in the order of the text they are
  // turned into the file's, in one count through it.
  std::stable_sort(check.findings.begin(), check.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  TinyXmlPlaces places(text, document);
  for (Finding& finding : check.findings)
    Place(text, places, finding.line, finding.column, &finding.line, &finding.column);
  if (check.export_refusal) {
    const ExportRefusal& refusal = *check.export_refusal;
    Finding refused;
    refused.kind = refusal.kind == "changed_by_saving" ? "export_refused" : refusal.kind;
    refused.line = refusal.line;
    refused.column = refusal.column;
    refused.message = refusal.reason;
    if (refusal.kind == "stopped_short")
      refused.message += ": the rest of the file is not read by an import";
    refused.message += ", and the export would refuse to save over the file";
    check.findings.push_back(std::move(refused));
  }
  std::stable_sort(check.findings.begin(), check.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  return check;
}

std::optional<ExportRefusal> WhyTheExportRefuses(const std::string& file) {
  TiXmlDocument document;
  const mavrelon::LoadOutcome outcome =
      mavrelon::LoadConfigFileOutcome(document, WidePath(file).c_str());
  std::string text;
  if (outcome == mavrelon::LoadOutcome::kLoadedWhole) {
    std::string bytes;
    bool cut = false;
    if (ReadFileBytes(file, &bytes)) text = PreparedText(bytes, &cut);
  }
  return Refusal(file, outcome, document, text);
}

std::string FindingLine(const std::string& shown_name, const Finding& finding) {
  std::string line = shown_name;
  if (finding.line > 0) {
    line += ":" + std::to_string(finding.line);
    if (finding.column > 0) line += ":" + std::to_string(finding.column);
  }
  return line + ": " + finding.message;
}

std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string lower = AsciiLower(word);
  std::string best;
  std::size_t best_distance = SIZE_MAX;
  for (const std::string& candidate : candidates) {
    // Levenshtein distance, one row at a time.
    std::vector<std::size_t> row(candidate.size() + 1);
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= lower.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= candidate.size(); ++j) {
        std::size_t above = row[j];
        row[j] = std::min(
            {row[j] + 1, row[j - 1] + 1, diagonal + (lower[i - 1] == candidate[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    if (row.back() < best_distance) {
      best_distance = row.back();
      best = candidate;
    }
  }
  std::size_t allowed = std::max<std::size_t>(2, best.size() / 5);
  return best_distance <= allowed ? best : std::string();
}

}  // namespace quorvane_config
