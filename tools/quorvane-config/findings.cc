/*
 * Turns what the loader, the import's rules and the export's overwrite rule decide about a
 * configuration file into findings in words. CheckConfigFile loads the file once and asks Refusal
 * for the export's verdict; it then either words the failed load through NotLoaded or has
 * Explainer walk the tree, playing the import over a copy of the stored settings. The walk's
 * findings carry TinyXML's places until it ends; they are then sorted and converted to the file's
 * places, and after that the refusal, whose place is already final, is added and sorted in. The
 * remaining entry points word a single failure with the same helpers, so a check and an export
 * give the same reasons.
 */
#include "findings.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "config_file/load.h"
#include "config_file/overwrite_rule.h"
#include "config_file/reprint_check.h"
#include "config_file/section_tags.h"
#include "config_file/tinyxml_places.h"
#include "config_file/utf8_reading.h"
#include "file_bytes.h"
#include "port/port.h"
#include "section_rules/element_rules.h"
#include "section_rules/walk.h"
#include "section_rules/wide_path.h"
#include "text.h"
#include "text/find.h"

namespace quorvane_config {

namespace port = mavrelon::port;

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& value) { return "'" + value + "'"; }

// value with each byte from 0x80 up as \xNN, as a terminal would not show it.
std::string EscapedBytes(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : value) {
    // Where char is signed, a byte from 0x80 up is negative: without the cast it would pass the
    // test below as if it were ASCII.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      shown += c;
    } else {
      shown += "\\x";
      // The high half comes first: 0xE9 gives 14 and 9, so it is shown as \xE9.
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown;
}

// Why the module refuses the markup that it refused before parsing.
std::string PastMarkupLimits(mavrelon::MarkupFactKind limit, std::size_t size) {
  using mavrelon::MarkupFactKind;
  const char* const refused = ": the module refuses the file before parsing it";
  switch (limit) {
    case MarkupFactKind::kTooDeep:
      return "elements nest deeper than " + std::to_string(mavrelon::kMaxNestingDepth) + " levels" +
             refused;
    case MarkupFactKind::kTooManyAttributes:
      return "an element carries more than " + std::to_string(mavrelon::kMaxAttributesPerElement) +
             " attributes" + refused;
    // The budget grows out of the file's size, so size has to be the length of the text that was
    // loaded, not a constant of the module.
    case MarkupFactKind::kDepthsPastBudget:
      return "the depths of its nodes add up to more than " +
             std::to_string(mavrelon::DepthBudget(size)) + ", the most for a file of its size" +
             refused;
    // Whatever kind has no case above is worded as too many attribute pairs, so a new limit needs
    // a case of its own.
    default:
      return "its elements' attributes make more than " +
             std::to_string(mavrelon::AttributePairBudget(size)) +
             " pairs for the parser to compare, the most for a file of its size" + refused;
  }
}

// Says why, as the loader's outcome tells it, with what the system and the
// parser add; nothing here opens anything but a regular file. The message
// has no ending, for the caller to add what follows.
Finding NotLoaded(const std::string& file, const mavrelon::LoadResult& loaded,
                  const TiXmlDocument& document, const std::string& text) {
  using mavrelon::LoadOutcome;
  Finding finding;
  finding.kind = "not_loaded";
  switch (loaded.outcome) {
    case LoadOutcome::kMissing: finding.message = "the file does not exist"; break;
    case LoadOutcome::kUnreadable: {
      // Looks by name only to word the message: the loader's own open found
      // the file unreadable, and nothing is opened or changed on this look.
      std::error_code code;
      // With an error code this overload reports a failure instead of throwing. It follows links,
      // so the type is that of a link's target.
      const fs::file_type type = fs::status(fs::u8path(file), code).type();
      std::string bytes;
      // Asked before the type: a refused link may well lead to a regular file, and the tests below
      // would then miss the real reason.
      if (const std::string link = LinkNotFollowed(file); !link.empty()) {
        finding.message = link;
      } else if (type == fs::file_type::directory) {
        finding.message = "this is a folder, not a file";
      } else if (type != fs::file_type::regular) {
        finding.message = "this is not a regular file (a pipe, a device or a socket)";
      } else if (errno = 0; !ReadFileBytes(file, &bytes)) {
        // ReadFileBytes leaves in errno the system's code, or 0 for a failure the system gave no
        // code for; the fixed words are for that second case, where strerror would speak of
        // success.
        finding.message = std::string("the file cannot be read: ") +
                          (errno != 0 ? std::strerror(errno) : "it cannot be opened");
      } else {
        // Reached when the file can be read on this second look although the loader could not read
        // it, so no closer reason is left to give.
        finding.message = "the file cannot be read";
      }
      break;
    }
    case LoadOutcome::kTooShort:
      finding.message = "the file is empty: the module needs more than 3 bytes";
      break;
    case LoadOutcome::kBlank:
    case LoadOutcome::kNotWellFormed: {
      // The size by name, as above, only to word the message.
      std::error_code code;
      // On an error file_size gives the largest value of its type, which passes the test for more
      // than 3 bytes; the parser's own error then decides the wording.
      if (fs::file_size(fs::u8path(file), code) > 3 && document.Error()) {
        mavrelon::TinyXmlPlaces places(text.data(), text.size(), document);
        // The parser's row and column are converted to the place in the file with the help of the
        // text it read; the results go straight into the finding.
        places.LineAndColumnOf(document.ErrorRow(), document.ErrorCol(), &finding.line,
                               &finding.column);
        // Text without any element, such as /etc/passwd, is no XML at all.
        finding.message =
            document.ErrorId() != TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY
                ? std::string("not well-formed XML: ") + document.ErrorDesc()
            : loaded.outcome == LoadOutcome::kBlank
                ? std::string("the file holds nothing but white space, no element")
                : std::string("not XML: the file holds no element (no '<' that opens one)");
      } else {
        finding.message = "the file is empty: the module needs more than 3 bytes";
      }
      break;
    }
    case LoadOutcome::kPastMarkupLimits:
      finding.line = loaded.line;
      finding.column = loaded.column;
      finding.message = PastMarkupLimits(loaded.fact.kind, text.size());
      break;
    case LoadOutcome::kStoppedBeforeAnyElement:
      finding.line = loaded.line;
      finding.column = loaded.column;
      finding.message =
          "the parser stopped here, before any element, without an error (a DOCTYPE's internal "
          "subset, or a declaration that TinyXML gave up on)";
      break;
    // The callers deal with the loaded outcomes before they come here. The two cases complete the
    // switch, which has no default, so that a new outcome stands out as one without words.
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
    // Children are left out because the walk in FirstNotReadBack visits them on their own; copied
    // along, a bad child would put the blame on its parent. The caller links the copy into a
    // document, which then owns it.
    auto* copy = new TiXmlElement(element->ValueStr());
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
      copy->SetAttribute(a->NameTStr(), a->ValueStr());
    return copy;
  }
  if (node.ToText() != nullptr) {
    // The holder's name does not matter: it gives the text a parent, as XML allows no text at the
    // top level of a document.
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
  // Whether TinyXML would be reading UTF-8 at the node in hand. It starts as false and is decided
  // at one declaration, so nodes before that one are probed byte by byte.
  bool utf8 = false;
  // May be null when no declaration decides; the comparison with node further down then never
  // holds, and the null pointer is not followed.
  const TiXmlDeclaration* decider = mavrelon::DecidingDeclaration(document);
  for (const TiXmlNode* node = document.FirstChild(); node != nullptr;) {
    if (TiXmlNode* alone = Alone(*node)) {
      TiXmlDocument probe;
      // A declaration without an encoding has TinyXML read UTF-8 after it.
      if (utf8) probe.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
      // probe takes ownership of the copy and frees it at the end of this block. What is returned
      // is the node of document, valid as long as document is.
      probe.LinkEndChild(alone);
      if (!mavrelon::ReadsBackAsPrinted(probe)) return node;
    }
    // Set after the node was judged, because a declaration's encoding governs what follows it and
    // not the declaration itself.
    if (node == decider) utf8 = mavrelon::DeclaresUtf8(decider->Encoding());
    // Children come before siblings, which is the order of the text.
    if (node->FirstChild() != nullptr) {
      node = node->FirstChild();
      continue;
    }
    while (node != nullptr && node->NextSibling() == nullptr) node = node->Parent();
    // The climb above stopped either at a node with a next sibling, which is visited now, or past
    // the document, which has no parent; node is then null and the loop ends.
    if (node != nullptr) node = node->NextSibling();
  }
  // No single node is to blame when judged alone; Refusal then gives its reason without looking up
  // a place.
  return nullptr;
}

// Why an export refuses the file that loaded into document as the loader's
// result tells, by the export's own overwrite rule; text is what the parser
// read (empty when it read nothing).
std::optional<ExportRefusal> Refusal(const std::string& file, const mavrelon::LoadResult& loaded,
                                     const TiXmlDocument& document, const std::string& text) {
  using mavrelon::LoadOutcome;
  // The same rule, asked with the same outcome and tree, decides in RunExportReplacing, so the
  // check and the export cannot disagree on one load. No value means that the export would go
  // ahead.
  if (mavrelon::OverwriteRule(loaded.outcome, document) != mavrelon::Overwrite::kRefused)
    return std::nullopt;
  ExportRefusal refusal;
  switch (loaded.outcome) {
    case LoadOutcome::kLoadedWhole: {
      // A file that loaded whole can be refused for two reasons. The limits are named only if the
      // printed form would read back as it is; if it would not, that is the graver reason and is
      // given below, even where the limits are passed too.
      const mavrelon::MarkupFact past = mavrelon::PrintedPastLimits(document);
      if (past.kind != mavrelon::MarkupFactKind::kNone && mavrelon::ReadsBackAsPrinted(document)) {
        refusal.kind = "saved_past_limits";
        refusal.reason = std::string(
                             "the file that the export would write of it would be past "
                             "the module's limits for its length (") +
                         mavrelon::Describe(past.kind) +
                         ": the export lays the file out anew, without the blanks between "
                         "elements that count towards the budgets here), and the module could "
                         "not load it again";
        break;
      }
      refusal.kind = "changed_by_saving";
      refusal.reason =
          "what TinyXML would write of it does not read back as it is (a UTF-8 lead byte whose "
          "sequence runs over markup or a character written as a reference, a text that begins "
          "with a byte-order mark, a declaration's value holding '&' or '\"')";
      if (const TiXmlNode* node = FirstNotReadBack(document)) {
        // Row and Column are TinyXML's count; text is needed to find the same place in the file.
        mavrelon::TinyXmlPlaces places(text.data(), text.size(), document);
        places.LineAndColumnOf(node->Row(), node->Column(), &refusal.line, &refusal.column);
      }
      break;
    }
    case LoadOutcome::kLoadedPartly:
      // The loader's place is taken over as it stands, without the conversion that a node's row
      // and column need.
      refusal.line = loaded.line;
      refusal.column = loaded.column;
      if (loaded.fact.kind == mavrelon::MarkupFactKind::kNone) {
        refusal.kind = "stopped_short";
        // The zero byte is named only if the stop lies at or past the end of the text that was
        // read. A stop before that end is the parser's own, even in a file that was cut at a zero
        // byte.
        refusal.reason = loaded.cut_at_zero && loaded.fact.offset >= text.size()
                             ? "a zero byte ends the text that the module reads"
                             : "the parser stopped here without an error";
      } else {
        refusal.kind = "not_kept_whole";
        refusal.reason = std::string("TinyXML does not keep it as it is written (") +
                         mavrelon::Describe(loaded.fact.kind) +
                         (loaded.fact.element.empty() ? "" : " in <" + loaded.fact.element + ">") +
                         ")";
      }
      break;
    // The outcomes that loaded nothing share NotLoaded's words, so a refused export and a check
    // name the same cause and place.
    default: {
      const Finding why = NotLoaded(file, loaded, document, text);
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
  // A value of blanks alone, such as three spaces, ends up with i at 3: it is reported as having
  // blanks around it and no digits. An empty value leaves i at 0 and gets its own message below.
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
  // Held in 64 bits and cut back to 2^31 after each digit that passes it, so the next step is at
  // most 2^31 * 10 + 9 and a long run of digits cannot overflow.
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
  // The loop lets 2^31 itself through, since -2147483648 fits a signed 32-bit integer. Without the
  // minus sign it does not: 2147483648 is out of range, 2147483647 is not.
  if (!negative && magnitude > INT32_MAX) overflow = true;
  std::string rest = value.substr(i);
  // Blanks up to the end are told apart from other text, so "512 " is reported for its blanks and
  // not for ignored text.
  bool trailing_blank_only = !rest.empty() && rest.find_first_not_of(blanks) == std::string::npos;

  if (value.empty()) {
    problems.emplace_back("it is empty");
    return problems;
  }
  if (leading_blank || trailing_blank_only) problems.emplace_back("blanks around it");
  if (sign) problems.emplace_back("a sign");
  // For 0x10 the digits are the single 0 and the rest is x10. The return keeps the same rest from
  // being reported again as text after the number. 00x10 does not match, as its digits are 00, and
  // is reported that way.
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
    // A character other than a blank is sure to be found, since rest is neither empty nor all
    // blanks here.
    std::string unit = AsciiLower(rest.substr(rest.find_first_not_of(blanks)));
    std::string problem = "text after the number (" + Quoted(rest) + ") is ignored";
    // For "10 GB" the rest is " GB", the unit gb and the advice 10 * 1024 = 10240. With a sign or
    // a number out of range the multiplied figure would mislead, so no advice is given.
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

std::string Utf8(const wchar_t* text) { return port::Utf8FromWide(text); }

// The tags are wide strings while TinyXML gives names in UTF-8; converted once here, they can be
// compared and printed directly.
const std::string kSection = Utf8(mavrelon::tags::kSection);
const std::string kPartial = Utf8(mavrelon::tags::kPartialConfiguration);

// Compares whole names without regard to case. A name that merely begins with the tag does not
// match, unlike in the import's own reading of tags.
bool NameIs(const std::string& name, const std::string& tag) {
  return mavrelon::EqualsNoCase(port::WideFromUtf8(name.c_str()).c_str(),
                                port::WideFromUtf8(tag.c_str()).c_str());
}

// Walks the document as the import walks it and takes each element's effect
// from the import's own rules; what it adds is why, in words.
class Explainer {
 public:
  // Keeps a reference to context and the pointer to findings, so both must outlive the object. The
  // pending settings start from the stored ones: what a partial configuration does not mention
  // keeps its stored value.
  Explainer(const CheckContext& context, std::vector<Finding>* findings)
      : context_(context), pending_(context.stored), findings_(findings) {}

  // Empty when the walk met neither a stored section nor a reset, which means that an import would
  // store nothing.
  const std::optional<Settings>& would_store() const { return would_store_; }

  void WalkDocument(const TiXmlDocument& document) {
    // The walk works on path_ and calls back Handle and PassOver, which read from it where they
    // are.
    mavrelon::rules::WalkDocument(document, path_, *this);
  }

  // Judges one element. A null text means that the module reads no text there, which differs from
  // an empty one: value is empty in both cases, so has_text is passed on beside it. The result is
  // false for partial_configuration and for an element that is not taken in, and true for the
  // others.
  bool Handle(const TiXmlElement& element, const char* text, int depth) {
    namespace rules = mavrelon::rules;
    // A freshly loaded module, as the dry run and an ordinary import use it.
    rules::Effect effect = rules::ElementEffect(path_, element.Value(), text, {partial_, false});
    const std::string value = text != nullptr ? text : "";
    const std::string& name = element.ValueStr();
    // Comes before the element's own action, because Reset clears the pending settings; done
    // afterwards it would wipe out the value that this element sets. With partial_ back at true,
    // the rules judge the elements that follow as part of a partial configuration.
    if (effect.reset) {
      partial_ = true;
      Reset(element);
    }
    if (effect.action == rules::Action::kSetPartialConfiguration) {
      // Takes effect from the next element on, since the rules were given the earlier value for
      // this one.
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
        // The reset happens later, at the element that triggers it, so the place and text to
        // report then have to be kept now.
        partial_line_ = element.Row();
        partial_column_ = element.Column();
        partial_value_ = value;
      }
      return false;
    }
    if (!effect.taken_in) {
      // An element that is not taken in has no effect on the settings. It is worth a finding only
      // where its name shows that the user expected one; others are passed over in silence.
      if (mavrelon::rules::IsSectionName(name.c_str())) {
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

    // Storing is tested first, then the elements with a rule of their own. What is left was taken
    // in but sets nothing, and its depth tells a section-like name under the root from an unknown
    // element inside a section.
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
      // Built from the import's own table, so a tag added there is suggested without a change
      // here.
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
    // Put together in a string without a length limit, because path_ cannot hold the longer path;
    // it still ends at the parent.
    const std::wstring longer =
        std::wstring(path_.text()) + L"\\" + port::WideFromUtf8(element.ValueStr().c_str());
    // Reported only if the path runs through the section or partial_configuration. Elsewhere the
    // module would not have used the element even with a shorter path, so nothing is lost.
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
    // TinyXML's row and column, which CheckConfigFile converts once the walk is over. Code that
    // uses them earlier must not take them for the file's.
    finding.line = element.Row();
    finding.column = element.Column();
    finding.kind = kind;
    finding.path = Utf8(path_.text());
    finding.value = std::move(value);
    finding.message = message;
    findings_->push_back(std::move(finding));
  }

  static std::string Tag(const TiXmlElement& element) { return "<" + element.ValueStr() + ">"; }

  // The order matters, as an equal name also begins with the tag. Read for the tag enabled:
  // Enabled differs in case alone, enabled2 begins with it, and any other name got here through
  // the enclosing element. lower_name must be in lower case already.
  static std::string MatchReason(const std::string& lower_name, const std::string& tag) {
    if (lower_name == tag) return " (the module ignores letter case)";
    if (lower_name.compare(0, tag.size(), tag) == 0)
      return " (the module takes a name that begins with a known tag as that tag)";
    return " (it is inside <" + tag + ">, and the module reads it by the enclosing tag)";
  }

  // Notes how the element was matched and read, then carries its effect over to pending_. Nothing
  // is stored here: Store does that for the section. effect.rule must not be null, which Handle
  // has tested.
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
    // A comment before the text is enough: in an enabled element that holds a comment and then 1,
    // the 1 is not read. One finding is given however many texts follow.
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
        // The early return also skips the warnings at the end: a value such as yes is then
        // reported as ignored and not, besides, as no boolean.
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
        // Gives reasons only. The number that counts is the rule's, which is taken over whether or
        // not there is anything to report.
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
        // Each flag changes its own bits and leaves the others: from 15, a flag with number 2
        // turned off gives 13, and turned on again gives 15.
        pending_.protocols = effect.on ? (pending_.protocols | effect.number)
                                       : (pending_.protocols & ~effect.number);
        break;
      // Handle deals with partial_configuration and with a section before it gets here, so these
      // cases have nothing to change.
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
    // An exact comparison: the element was accepted without regard to case, so a difference here
    // is one of case.
    if (element.ValueStr() != kSection) {
      Add(element, "case_or_prefix",
          Tag(element) + " is read as wan_optimization (the module ignores letter case)");
    }
    if (has_text && depth > 1) {
      Add(element, "text_beside_elements",
          "the section begins with text: the module reads none of the elements in it");
    }
    ++sections_;
    // The first section's line is kept so that each later one can point back to it.
    if (sections_ == 1) {
      first_section_line_ = element.Row();
    } else {
      Add(element, "more_than_one_section",
          "another wan_optimization section (the first is at line " +
              std::to_string(first_section_line_) +
              "): the module applies the sections in order, each on top of the one before, "
              "and the last wins");
    }
    // Tested before StoredProtocols below, which turns 0 into 15 and would hide the case.
    if (pending_.protocols == 0) {
      Add(element, "all_protocols_off",
          "no protocol is on when the section is stored (all four support_* are off): the "
          "module stores all four on (protocols 15)");
    }
    // Put back into pending_ and not just into the copy, so a further section builds on what was
    // really stored: after 0 it starts from 15.
    pending_.protocols = mavrelon::rules::StoredProtocols(pending_.protocols);
    // A copy taken at this moment. Changes to pending_ after the last section are not in it, just
    // as the import would not store them.
    would_store_ = pending_;
  }

  // Drops what was pending, the stored settings included, so the sections that follow start from
  // nothing. trigger is named in the message, while the finding stands at the
  // partial_configuration that caused the reset.
  void Reset(const TiXmlElement& trigger) {
    pending_ = Settings{};
    would_store_ = pending_;  // the reset stores the all-zero record itself
    Finding finding;
    finding.line = partial_line_;
    finding.column = partial_column_;
    finding.kind = "full_reset";
    // Written out because path_ is at the triggering element by now.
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
  // The settings as the elements so far have left them; they count for nothing until a section
  // stores them.
  Settings pending_;
  // What the last store or reset left behind.
  std::optional<Settings> would_store_;
  std::vector<Finding>* findings_;
  // Shared with the walk, which is handed it by WalkDocument.
  mavrelon::rules::WidePath path_;
  bool partial_ = true;  // a freshly loaded module counts a file without the element as partial
  // Place and text of the latest partial_configuration that asked for a full configuration, for
  // the finding that Reset makes.
  int partial_line_ = 0;
  int partial_column_ = 0;
  std::string partial_value_;
  // Sections stored so far. Above 0, a partial_configuration comes too late for this file, and a
  // further section is reported as one too many.
  int sections_ = 0;
  int first_section_line_ = 0;
};

}  // namespace

// Loads the file again by name, so the answer is about the file as it is now. A file that loads in
// part counts as loaded and gives no value.
std::optional<Finding> WhyNotLoaded(const std::string& file) {
  TiXmlDocument document;
  std::string text;
  const mavrelon::LoadResult result =
      mavrelon::LoadConfigFileResult(document, port::ExactWidePathOrEmpty(file).c_str(), &text);
  if (result.outcome == mavrelon::LoadOutcome::kLoadedWhole ||
      result.outcome == mavrelon::LoadOutcome::kLoadedPartly)
    return std::nullopt;
  return NotLoaded(file, result, document, text);
}

// file is what gets loaded and shown is what the user knows it by; the two differ for standard
// input, where the advice has to be check - and not a file name.
std::string CouldNotLoad(const std::string& file, const std::string& shown) {
  const std::string check = shown == "<stdin>" ? "check -" : "check " + shown;
  std::optional<Finding> why = WhyNotLoaded(file);
  // The module and its loader agree; a file that loads now changed since.
  if (!why) return "could not load " + shown + " (it loads now: " + check + " says more)";
  return "could not load " + FindingLine(shown, *why) + " (" + check + " says more)";
}

FileCheck CheckConfigFile(const std::string& file, const CheckContext& context) {
  FileCheck check;
  TiXmlDocument document;
  // The text that the parser read, for the places in it.
  std::string text;
  const mavrelon::LoadResult result =
      mavrelon::LoadConfigFileResult(document, port::ExactWidePathOrEmpty(file).c_str(), &text);
  const mavrelon::LoadOutcome outcome = result.outcome;
  const bool loaded = outcome == mavrelon::LoadOutcome::kLoadedWhole ||
                      outcome == mavrelon::LoadOutcome::kLoadedPartly;
  // Asked before the split on loaded, because an export may well write over a file that does not
  // load, and the finding below has to say which it is.
  check.export_refusal = Refusal(file, result, document, text);
  if (!loaded) {
    Finding finding = NotLoaded(file, result, document, text);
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
  // Writes into check.findings directly, which is why the list is sorted only after the walk.
  Explainer explainer(context, &check.findings);
  explainer.WalkDocument(document);
  check.would_store = explainer.would_store();
  // The walk noted TinyXML's places; in the order of the text they are
  // turned into the file's, in one count through it.
  std::stable_sort(check.findings.begin(), check.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     // Needed because the walk's order is not the text's: a full_reset is found at
                     // its trigger but stands at the earlier partial_configuration. The sort is
                     // stable, so findings on one element stay in the order they were made.
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  mavrelon::TinyXmlPlaces places(text.data(), text.size(), document);
  for (Finding& finding : check.findings)
    places.LineAndColumnOf(finding.line, finding.column, &finding.line, &finding.column);
  // Added after the conversion above because its place is already the file's; put in earlier, it
  // would be converted a second time.
  if (check.export_refusal) {
    const ExportRefusal& refusal = *check.export_refusal;
    Finding refused;
    // The two reasons that lie in what the export would write share one kind here. The other kinds
    // describe the file itself and keep their names.
    refused.kind = refusal.kind == "changed_by_saving" || refusal.kind == "saved_past_limits"
                       ? "export_refused"
                       : refusal.kind;
    refused.line = refusal.line;
    refused.column = refusal.column;
    refused.message = refusal.reason;
    if (refusal.kind == "stopped_short")
      refused.message += ": the rest of the file is not read by an import";
    refused.message += ", and the export would refuse to save over the file";
    check.findings.push_back(std::move(refused));
  }
  // Brings the refusal to its place among the others, now that all of them are counted in the same
  // way. A finding without a line, at 0, comes first.
  std::stable_sort(check.findings.begin(), check.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  return check;
}

// For a caller that has loaded nothing yet; it loads the file by name to find out.
std::optional<ExportRefusal> WhyTheExportRefuses(const std::string& file) {
  TiXmlDocument document;
  std::string text;
  const mavrelon::LoadResult result =
      mavrelon::LoadConfigFileResult(document, port::ExactWidePathOrEmpty(file).c_str(), &text);
  return Refusal(file, result, document, text);
}

// For a caller that has loaded the file itself, as RunExportReplacing has: the reason is then
// about the very bytes it loaded, even if the file has changed since.
std::optional<ExportRefusal> WhyTheExportRefuses(const std::string& file,
                                                 const mavrelon::LoadResult& result,
                                                 const TiXmlDocument& document,
                                                 const std::string& text) {
  return Refusal(file, result, document, text);
}

// Empty when no link stands in the way. The links on the way are tested before the file is opened,
// since the second test alone would not tell who owns them.
std::string LinkNotFollowed(const std::string& file) {
  const std::wstring path = port::ExactWidePathOrEmpty(file);
  if (port::MeetsRefusedLink(path.c_str()))
    return "a symbolic link on the way belongs to another user and is in a folder that everyone "
           "may write (sticky, as /tmp): it is not followed";
  const port::OpenedFile found(path.c_str());
  // A file that is missing when opened, while a companion beside it is unreachable, gives away a
  // link that leads nowhere; a plain missing file passes both tests and gets the empty answer.
  if (found.state() == port::PathState::kMissing &&
      port::OpenCompanion(path.c_str(), found).state() == port::PathState::kUnreachable)
    return "a symbolic link there leads to no file, and no new file is made through a link";
  return std::string();
}

// Gives name:line:column: message, such as host.xml:12:5: and the text. A place of 0 is left out,
// and a column is not shown without a line.
std::string FindingLine(const std::string& shown_name, const Finding& finding) {
  std::string line = shown_name;
  if (finding.line > 0) {
    line += ":" + std::to_string(finding.line);
    if (finding.column > 0) line += ":" + std::to_string(finding.column);
  }
  return line + ": " + finding.message;
}

std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates) {
  // The candidates are compared as they are, so they should be in lower case; a capital in one
  // counts as a difference.
  const std::string lower = AsciiLower(word);
  std::string best;
  std::size_t best_distance = SIZE_MAX;
  for (const std::string& candidate : candidates) {
    // Levenshtein distance, one row at a time.
    std::vector<std::size_t> row(candidate.size() + 1);
    // Row 0: turning an empty word into the first j letters takes j insertions.
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= lower.size(); ++i) {
      // The value up and to the left is about to be overwritten, so it is carried along in
      // diagonal; above saves the next one before row[j] changes.
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= candidate.size(); ++j) {
        std::size_t above = row[j];
        // The cheapest of dropping a letter, adding one, or replacing one, which is free where the
        // letters agree. For enabeld against enabled the last cell comes to 2, as two letters have
        // to be replaced.
        row[j] = std::min(
            {row[j] + 1, row[j - 1] + 1, diagonal + (lower[i - 1] == candidate[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    // Strictly less, so of two equally near candidates the first one stays.
    if (row.back() < best_distance) {
      best_distance = row.back();
      best = candidate;
    }
  }
  // Two slips are allowed, and more for a long word: max_disk_cache_size_mb has 22 letters, so 4.
  // Without candidates the distance is still SIZE_MAX and the answer is empty.
  std::size_t allowed = std::max<std::size_t>(2, best.size() / 5);
  return best_distance <= allowed ? best : std::string();
}

}  // namespace quorvane_config
