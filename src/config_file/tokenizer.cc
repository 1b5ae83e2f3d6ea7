// The scan walks the text as TinyXML 2.6's parser does, byte for byte: the
// same tokens from the same places (where a comment's "-->" is looked for,
// what ends an unquoted value, which "&#...;" swallows the markup before its
// ';'), and the same encoding, chosen by the first top-level declaration and
// used from then on, since in UTF-8 a lead byte steps over the bytes it
// announces, quotes and '<' included. The parser's recursion is the depth
// counter here. Everything the parser gives up on ends the scan; the end tags
// are not matched to their start tags, so a wrong one closes a level here
// where the parser stops. Characters are classified by the same C library
// calls on the same values as the parser makes, so that both read them
// alike in whatever locale the host runs. Whether a declaration is kept as
// written is judged on its bytes as TinyXML's printer will write them back,
// by the C locale's blanks and ASCII letter case.
#include "config_file/tokenizer.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "config_file/prepared_text.h"
#include "config_file/utf8_reading.h"

namespace mavrelon {
namespace {

enum class Encoding { kUnknown, kUtf8, kLegacy };

// The parser's character classes in the current locale, asked once a scan.
class Classes {
 public:
  Classes() {
    for (int u = 0; u < 256; ++u) {
      const char c = static_cast<char>(u);
      int bits = 0;
      if (std::isspace(u) != 0 || c == '\n' || c == '\r') bits |= kSpace;
      // TinyXML takes every byte from 127 up for a letter.
      if (u >= 127 || std::isalpha(u) != 0 || c == '_') bits |= kNameStart;
      if (u >= 127 || std::isalnum(u) != 0 || c == '_' || c == '-' || c == '.' || c == ':')
        bits |= kName;
      bits_[u] = static_cast<unsigned char>(bits);
      // The parser lowers a plain char (negative from 128 where char is
      // signed), and in UTF-8 only values below 128.
      const int v = c;
      lower_[0][u] = std::tolower(v);
      lower_[1][u] = v >= 128 ? v : std::tolower(v);
    }
  }
  bool Space(char c) const { return (bits_[Byte(c)] & kSpace) != 0; }
  bool StartsName(char c) const { return (bits_[Byte(c)] & kNameStart) != 0; }
  bool InName(char c) const { return (bits_[Byte(c)] & kName) != 0; }
  int Lower(char c, bool utf8) const { return lower_[utf8 ? 1 : 0][Byte(c)]; }

 private:
  enum : unsigned char { kSpace = 1, kNameStart = 2, kName = 4 };
  static unsigned char Byte(char c) { return static_cast<unsigned char>(c); }
  unsigned char bits_[256];
  int lower_[2][256];
};

// Where a text's character-by-character reading has to look closer: a
// reference, a character that may end it, and in UTF-8 a lead byte.
struct Stops {
  bool at[256];
};
constexpr Stops MakeStops(bool utf8) {
  Stops stops{};
  stops.at[static_cast<unsigned char>('&')] = true;
  stops.at[static_cast<unsigned char>('<')] = true;
  stops.at[static_cast<unsigned char>('"')] = true;
  stops.at[static_cast<unsigned char>('\'')] = true;
  for (int u = 0xC2; utf8 && u <= 0xF4; ++u) stops.at[u] = true;
  return stops;
}
constexpr Stops kStops[2] = {MakeStops(false), MakeStops(true)};

int Utf8Step(char c) { return mavrelon::Utf8Step(static_cast<unsigned char>(c)); }

// A declaration's encoding value as the parser's choice reads it: a C string,
// so a decoded zero byte ends it; empty, or beginning with "UTF-8" or "UTF8"
// in any letter case, selects UTF-8.
class EncodingName {
 public:
  explicit EncodingName(const Classes& classes) : classes_(&classes) {}
  void Add(char c) {
    if (ended_) return;
    if (c == '\0') {
      ended_ = true;
      return;
    }
    if (whole_ < static_cast<int>(sizeof ascii_lower_))
      ascii_lower_[whole_] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    ++whole_;
    if (length_ == 5) return;
    const int lower = classes_->Lower(c, false);
    if (lower != classes_->Lower("UTF-8"[length_], false)) dash_ = false;
    if (length_ < 4 && lower != classes_->Lower("UTF8"[length_], false)) plain_ = false;
    ++length_;
  }
  bool SelectsUtf8() const {
    return length_ == 0 || (dash_ && length_ == 5) || (plain_ && length_ >= 4);
  }
  // The references above U+007F whose low byte, which TinyXML keeps, is
  // the character they name under this encoding.
  void LowBytesKept(unsigned* from, unsigned* to) const {
    *from = 0x80;
    *to = 0x7F;  // none
    if (Is("iso-8859-1")) *to = 0xFF;
    if (Is("windows-1252")) *from = 0xA0, *to = 0xFF;
  }

 private:
  bool Is(const char* name) const {
    const std::size_t n = std::strlen(name);
    return static_cast<std::size_t>(whole_) == n && std::memcmp(ascii_lower_, name, n) == 0;
  }
  const Classes* classes_;
  int length_ = 0;  // counted up to 5, all the choice looks at
  int whole_ = 0;   // the whole length
  char ascii_lower_[12] = {};
  bool ended_ = false;
  bool dash_ = true;   // still a prefix of "utf-8"
  bool plain_ = true;  // still a prefix of "utf8"
};

bool AsciiEqualIgnoringCase(const char* text, const char* word, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[i]) return false;
  }
  return true;
}

// A byte that TinyXML's reading of a name takes in after the first, in the
// C locale.
bool IsNameByte(unsigned char c) {
  const unsigned char lower = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
  return c >= 127 || (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'z') || c == '_' ||
         c == '-' || c == '.' || c == ':';
}

bool BeginsAnEntity(const char* p, const char* end) {
  for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
    const std::size_t n = std::strlen(entity);
    if (static_cast<std::size_t>(end - p) >= n && std::memcmp(p, entity, n) == 0) return true;
  }
  return false;
}

class Scanner {
 public:
  Scanner(const char* text, std::size_t length, const MarkupLimits& limits)
      : text_(text),
        p_(text),
        end_(text + length),
        max_depth_(limits.max_depth),
        max_attributes_(limits.max_attributes),
        max_depth_sum_(limits.max_depth_sum),
        max_attribute_pairs_(limits.max_attribute_pairs) {
    if (const void* zero = std::memchr(text, '\0', length)) end_ = static_cast<const char*>(zero);
  }

  MarkupFacts Run() {
    if (StartsWith("\xEF\xBB\xBF", false)) encoding_ = Encoding::kUtf8;
    for (;;) {
      SkipSpace();
      if (p_ == end_) break;
      if (*p_ != '<') {
        // The document parser stops at text.
        if (depth_ == 0 || !CountNode() || !SkipText('<')) break;
        --p_;  // back to the '<' that ended it
      } else if (depth_ > 0 && Peek(1) == '/') {
        if (!SkipPast(">")) break;
        --depth_;
        open_.pop_back();
      } else if (!SkipNode()) {
        break;
      }
    }
    facts_.extent = extent_;
    return std::move(facts_);
  }

 private:
  bool utf8() const { return encoding_ == Encoding::kUtf8; }
  char Peek(std::size_t offset) const {
    return static_cast<std::size_t>(end_ - p_) > offset ? p_[offset] : '\0';
  }
  bool StartsWith(const char* literal, bool ignore_case) const {
    const std::size_t n = std::strlen(literal);
    if (static_cast<std::size_t>(end_ - p_) < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (ignore_case ? classes_.Lower(p_[i], utf8()) != classes_.Lower(literal[i], utf8())
                      : p_[i] != literal[i])
        return false;
    return true;
  }
  void Advance(std::size_t n) { p_ = static_cast<std::size_t>(end_ - p_) > n ? p_ + n : end_; }
  // To just past the next literal; false (at the end) when there is none.
  bool SkipPast(const char* literal) {
    const std::size_t n = std::strlen(literal);
    for (;;) {
      const void* hit = std::memchr(p_, literal[0], static_cast<std::size_t>(end_ - p_));
      if (hit == nullptr) {
        p_ = end_;
        return false;
      }
      p_ = static_cast<const char*>(hit);
      if (StartsWith(literal, false)) {
        p_ += n;
        return true;
      }
      ++p_;
    }
  }
  // In UTF-8 the parser also skips the byte-order mark and the two
  // non-characters EF BF BE and EF BF BF as white space.
  void SkipSpace() {
    for (;;) {
      p_ = SkipWhile(p_, [this](char c) { return classes_.Space(c); });
      if (encoding_ == Encoding::kUtf8 && end_ - p_ >= 3 && p_[0] == '\xEF' &&
          ((p_[1] == '\xBB' && p_[2] == '\xBF') ||
           (p_[1] == '\xBF' && (p_[2] == '\xBE' || p_[2] == '\xBF')))) {
        p_ += 3;
      } else {
        return;
      }
    }
  }
  // The first byte from p on that is not in the class, or the end. On a
  // copy of the position: the hot loops of the scan.
  template <typename InClass>
  const char* SkipWhile(const char* p, InClass in_class) const {
    const char* const end = end_;
    while (p != end && in_class(*p)) ++p;
    return p;
  }

  std::string OpenElement() const {
    if (open_.empty()) return std::string();
    const char* const name = open_.back();
    return std::string(name, SkipWhile(name, [this](char c) { return classes_.InName(c); }));
  }
  bool Fact(MarkupFact* fact, MarkupFactKind kind, const char* at) const {
    if (fact->kind == MarkupFactKind::kNone) {
      fact->kind = kind;
      fact->offset = static_cast<std::size_t>(at - text_);
      fact->element = OpenElement();
    }
    return false;
  }
  bool PastLimit(MarkupFactKind kind, const char* at) { return Fact(&facts_.past_limit, kind, at); }
  void NotKept(MarkupFactKind kind, const char* at) { Fact(&facts_.not_kept, kind, at); }

  // A node about to be read at depth_ + 1; false past the depth sum allowed.
  // Blank texts, which the parser drops, are counted too.
  bool CountNode() {
    const std::uint64_t depth = static_cast<std::uint64_t>(depth_) + 1;
    std::uint64_t& sum = extent_.depth_sum;
    sum = sum > UINT64_MAX - depth ? UINT64_MAX : sum + depth;
    return sum <= max_depth_sum_ || PastLimit(MarkupFactKind::kDepthsPastBudget, p_);
  }

  // p_ at a '<' that is not an end tag inside an element.
  bool SkipNode() {
    if (!CountNode()) return false;
    const char next = Peek(1);
    // In the parser's order; the second character tells most apart at once.
    if (classes_.Lower(next, utf8()) == classes_.Lower('?', utf8()) && StartsWith("<?xml", true)) {
      if (!DeclarationKeptWhole()) NotKept(MarkupFactKind::kDeclarationNotKept, p_);
      const bool top = depth_ == 0;
      if (SkipDeclaration()) return true;
      facts_.gave_up_on_declaration = top;
      return false;
    }
    if (next == '!') {
      if (StartsWith("<!--", false)) {
        p_ += 4;
        return SkipPast("-->");
      }
      if (StartsWith("<![CDATA[", false)) {
        p_ += 9;
        return SkipPast("]]>") && p_ != end_;
      }
    } else if (classes_.StartsName(next)) {
      return SkipStartTag();
    }
    return SkipPast(">");  // <!DOCTYPE, <!x, <?pi, "< x", a top-level end tag: unknown nodes
  }

  // From the '<' to past the tag's '>'; the depth stays raised when the
  // element has content to follow.
  bool SkipStartTag() {
    const char* const start = p_++;
    // In UTF-8 a byte-order mark (a "letter" by the look of its first byte)
    // may come before the name.
    SkipSpace();
    open_.push_back(p_);
    if (++depth_ > extent_.depth) {
      extent_.depth = depth_;
      if (depth_ > max_depth_) return PastLimit(MarkupFactKind::kTooDeep, start);
    }
    if (p_ == end_ || !classes_.StartsName(*p_)) return false;
    p_ = SkipWhile(p_, [this](char c) { return classes_.InName(c); });
    int attributes = 0;
    for (;;) {
      SkipSpace();
      if (p_ == end_) return false;
      if (*p_ == '/') {
        if (Peek(1) != '>') return false;
        p_ += 2;
        --depth_;
        open_.pop_back();
        return true;
      }
      if (*p_ == '>') {
        ++p_;
        return true;
      }
      if (!classes_.StartsName(*p_)) return false;
      if (++attributes > extent_.attributes) {
        extent_.attributes = attributes;
        if (attributes > max_attributes_) return PastLimit(MarkupFactKind::kTooManyAttributes, p_);
      }
      // The new attribute is compared with each earlier one.
      std::uint64_t& pairs = extent_.attribute_pairs;
      const auto earlier = static_cast<std::uint64_t>(attributes - 1);
      pairs = pairs > UINT64_MAX - earlier ? UINT64_MAX : pairs + earlier;
      if (pairs > max_attribute_pairs_)
        return PastLimit(MarkupFactKind::kAttributePairsPastBudget, p_);
      if (!SkipAttribute(nullptr) || p_ == end_) return false;
    }
  }

  // name = value, the value quoted (read as text up to the same quote) or
  // not (up to white space, '/' or '>'; a quote in it is an error).
  bool SkipAttribute(EncodingName* value) {
    if (p_ == end_ || !classes_.StartsName(*p_)) return false;
    p_ = SkipWhile(p_, [this](char c) { return classes_.InName(c); });
    if (p_ == end_) return false;
    SkipSpace();
    if (p_ == end_ || *p_ != '=') return false;
    ++p_;
    SkipSpace();
    if (p_ == end_) return false;
    if (*p_ == '"' || *p_ == '\'') {
      const char quote = *p_++;
      return SkipText(quote, value);
    }
    for (; p_ != end_ && !classes_.Space(*p_) && *p_ != '/' && *p_ != '>'; ++p_) {
      if (*p_ == '"' || *p_ == '\'') return false;
      // Kept as it is, and escaped by the printer: an '&' here is judged as
      // if TinyXML decoded it, as the file's other readers would.
      if (*p_ == '&') JudgeReference(p_);
      if (value != nullptr) value->Add(*p_);
    }
    return true;
  }

  // Text up to and past the end character, character by character as the
  // parser reads it. False where the parser gives up: at the end of the
  // text (also right after the end character) or at a bad reference.
  bool SkipText(char end, EncodingName* value = nullptr) {
    const bool* const stops = kStops[utf8() ? 1 : 0].at;
    for (;;) {
      if (value == nullptr) {
        p_ = SkipWhile(p_, [stops](char c) { return !stops[static_cast<unsigned char>(c)]; });
      }
      if (p_ == end_) return false;
      const char c = *p_;
      if (c == end) {
        ++p_;
        return p_ != end_;
      }
      const int step = encoding_ == Encoding::kUtf8 ? Utf8Step(c) : 1;
      if (step > 1) {
        Advance(static_cast<std::size_t>(step));
      } else if (c == '&') {
        if (!SkipReference(value)) return false;
      } else {
        if (value != nullptr) value->Add(c);
        ++p_;
      }
    }
  }

  // Whether TinyXML reads the reference or '&' at p as what it names.
  void JudgeReference(const char* p) {
    const std::size_t left = static_cast<std::size_t>(end_ - p);
    if (left < 3 || p[1] != '#') {
      if (!BeginsAnEntity(p, end_)) NotKept(MarkupFactKind::kAmpersandDropped, p);
      return;
    }
    const bool hex = p[2] == 'x';
    const char* const digits = p + (hex ? 3 : 2);
    const void* hit = std::memchr(digits, ';', static_cast<std::size_t>(end_ - digits));
    // TinyXML fails on it where it decodes it.
    if (hit == nullptr) return;
    const char* const semicolon = static_cast<const char*>(hit);
    // Anything but digits up to the ';' reads as a zero byte, or up to the
    // last '#' or 'x' before it, markup in between and all.
    constexpr unsigned long kBeyond = 0x110000;
    unsigned long value = 0;
    bool number = digits != semicolon;
    for (const char* q = digits; number && q != semicolon; ++q) {
      int digit = -1;
      if (*q >= '0' && *q <= '9') digit = *q - '0';
      if (hex && *q >= 'a' && *q <= 'f') digit = *q - 'a' + 10;
      if (hex && *q >= 'A' && *q <= 'F') digit = *q - 'A' + 10;
      number = digit >= 0;
      value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
      if (value > kBeyond) value = kBeyond;
    }
    const bool unencodable =
        !number || value == 0 || value >= kBeyond || (value >= 0xD800 && value <= 0xDFFF);
    // Reading byte by byte, TinyXML keeps the low byte alone.
    const bool low_byte = !utf8() && value > 0x7F && (value < low_from_ || value > low_to_);
    if (unencodable || low_byte) NotKept(MarkupFactKind::kReferenceNotKept, p);
  }

  // At '&'. "&#" and "&#x" run to the next ';' wherever it is, and only the
  // characters after the last '#' or 'x' before it must be digits.
  bool SkipReference(EncodingName* value) {
    if (Peek(1) == '#' && Peek(2) != '\0') {
      if (value == nullptr) JudgeReference(p_);
      const bool hex = Peek(2) == 'x';
      if (hex && Peek(3) == '\0') return false;
      const char* const from = p_ + (hex ? 3 : 2);
      const void* hit = std::memchr(from, ';', static_cast<std::size_t>(end_ - from));
      if (hit == nullptr) return false;
      const char* const semicolon = static_cast<const char*>(hit);
      unsigned code = 0;
      unsigned scale = 1;
      for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
        unsigned digit;
        if (*q >= '0' && *q <= '9') {
          digit = static_cast<unsigned>(*q - '0');
        } else if (hex && *q >= 'a' && *q <= 'f') {
          digit = static_cast<unsigned>(*q - 'a' + 10);
        } else if (hex && *q >= 'A' && *q <= 'F') {
          digit = static_cast<unsigned>(*q - 'A' + 10);
        } else {
          return false;
        }
        code += scale * digit;
        scale *= hex ? 16 : 10;
      }
      // Outside UTF-8 the parser keeps the low byte.
      if (value != nullptr) value->Add(static_cast<char>(code & 0xFF));
      p_ = semicolon + 1;
      return true;
    }
    static const struct {
      const char* text;
      std::size_t length;
      char character;
    } kEntities[] = {{"&amp;", 5, '&'},
                     {"&lt;", 4, '<'},
                     {"&gt;", 4, '>'},
                     {"&quot;", 6, '"'},
                     {"&apos;", 6, '\''}};
    const std::size_t left = static_cast<std::size_t>(end_ - p_);
    for (const auto& entity : kEntities) {
      if (left >= entity.length && std::memcmp(p_, entity.text, entity.length) == 0) {
        if (value != nullptr) value->Add(entity.character);
        p_ += entity.length;
        return true;
      }
    }
    if (value == nullptr) NotKept(MarkupFactKind::kAmpersandDropped, p_);
    ++p_;  // an '&' of no reference is dropped
    return true;
  }

  // The declaration at p_ ('<'), read as TinyXML reads one that it keeps
  // whole and its printer writes back as it was.
  bool DeclarationKeptWhole() const {
    const char* const at = p_;
    const std::size_t size = static_cast<std::size_t>(end_ - at);
    const auto* const p = reinterpret_cast<const unsigned char*>(at);
    if (size < 6 || !AsciiEqualIgnoringCase(at, "<?xml", 5)) return false;
    std::size_t i = 5;
    // "<?xml-stylesheet", "<?xmlns": other instructions, which TinyXML
    // takes for a declaration all the same.
    if (!IsBlank(p[i]) && p[i] != '?' && p[i] != '>') return false;
    static const char* const kFields[] = {"version", "encoding", "standalone"};
    bool seen[3] = {};
    for (;;) {
      while (i < size && IsBlank(p[i])) ++i;
      if (i >= size) return false;
      if (p[i] == '>') return true;
      if (p[i] == '?') return i + 1 < size && p[i + 1] == '>';
      const std::size_t name = i;
      while (i < size && IsNameByte(p[i])) ++i;
      // Told apart in the letter case of the process's locale, as TinyXML
      // does: in a Turkish one "versIon" is no version.
      auto is = [&](const char* field) {
        if (std::strlen(field) != i - name) return false;
        for (std::size_t k = 0; k < i - name; ++k)
          if (classes_.Lower(at[name + k], utf8()) != classes_.Lower(field[k], utf8()))
            return false;
        return true;
      };
      std::size_t field = 0;
      while (field < 3 && !is(kFields[field])) ++field;
      // Another pseudo-attribute, or a second one of a name: TinyXML keeps
      // only the last of each of the three, and its printer writes one.
      if (field == 3 || seen[field]) return false;
      seen[field] = true;
      while (i < size && IsBlank(p[i])) ++i;
      if (i >= size || p[i] != '=') return false;
      ++i;
      while (i < size && IsBlank(p[i])) ++i;
      // Without quotes TinyXML reads up to white space or '>', a '?' included.
      if (i >= size || (p[i] != '"' && p[i] != '\'')) return false;
      const char quote = at[i++];
      const void* close = std::memchr(at + i, quote, size - i);
      if (close == nullptr) return false;
      const char* const value_end = static_cast<const char*>(close);
      if (std::memchr(at + i, '&', static_cast<std::size_t>(value_end - (at + i))) != nullptr)
        return false;
      // A UTF-8 lead byte that takes the closing quote along makes the value
      // TinyXML keeps longer than the one written.
      const char* q = at + i;
      while (q < value_end) q += utf8() ? Utf8Step(*q) : 1;
      if (q != value_end) return false;
      i = static_cast<std::size_t>(value_end - at) + 1;
    }
  }

  // Only version, encoding and standalone are read as attributes; any other
  // word is skipped to white space or '>'. The first declaration at the top
  // level, while no encoding is chosen, chooses it.
  bool SkipDeclaration() {
    const bool chooses = depth_ == 0 && encoding_ == Encoding::kUnknown;
    EncodingName name(classes_);
    p_ += 5;
    for (;;) {
      if (p_ == end_) return false;
      if (*p_ == '>') {
        ++p_;
        break;
      }
      SkipSpace();
      if (p_ == end_) return false;
      if (StartsWith("encoding", true)) {
        name = EncodingName(classes_);
        if (!SkipAttribute(chooses ? &name : nullptr)) return false;
      } else if (StartsWith("version", true) || StartsWith("standalone", true)) {
        if (!SkipAttribute(nullptr)) return false;
      } else {
        while (p_ != end_ && *p_ != '>' && !classes_.Space(*p_)) ++p_;
      }
    }
    if (chooses) {
      encoding_ = name.SelectsUtf8() ? Encoding::kUtf8 : Encoding::kLegacy;
      if (encoding_ == Encoding::kLegacy) name.LowBytesKept(&low_from_, &low_to_);
    }
    return true;
  }

  const Classes classes_;
  const char* const text_;
  const char* p_;
  const char* end_;
  const int max_depth_;
  const int max_attributes_;
  const std::uint64_t max_depth_sum_;
  const std::uint64_t max_attribute_pairs_;
  Encoding encoding_ = Encoding::kUnknown;
  // The references above U+007F that keep their meaning as a low byte.
  unsigned low_from_ = 0x80;
  unsigned low_to_ = 0x7F;
  int depth_ = 0;
  std::vector<const char*> open_;  // where the name of each open element begins
  MarkupExtent extent_;
  MarkupFacts facts_;
};

}  // namespace

MarkupFacts ReadMarkup(const char* text, std::size_t length, const MarkupLimits& limits) {
  return Scanner(text, length, limits).Run();
}

MarkupExtent ScanMarkup(const char* text, std::size_t length, int max_depth, int max_attributes,
                        std::uint64_t max_depth_sum, std::uint64_t max_attribute_pairs) {
  return ReadMarkup(text, length, {max_depth, max_attributes, max_depth_sum, max_attribute_pairs})
      .extent;
}

bool MarkupWithin(const char* text, std::size_t length, int max_depth, int max_attributes,
                  std::uint64_t max_depth_sum, std::uint64_t max_attribute_pairs) {
  const MarkupExtent extent =
      ScanMarkup(text, length, max_depth, max_attributes, max_depth_sum, max_attribute_pairs);
  return extent.depth <= max_depth && extent.attributes <= max_attributes &&
         extent.depth_sum <= max_depth_sum && extent.attribute_pairs <= max_attribute_pairs;
}

const char* Describe(MarkupFactKind kind) {
  switch (kind) {
    case MarkupFactKind::kNone: return "nothing";
    case MarkupFactKind::kTooDeep: return "elements nested past the depth limit";
    case MarkupFactKind::kTooManyAttributes: return "more attributes on one element than the limit";
    case MarkupFactKind::kDepthsPastBudget: return "node depths adding up past the budget";
    case MarkupFactKind::kAttributePairsPastBudget:
      return "attribute pairs adding up past the budget";
    case MarkupFactKind::kDeclarationNotKept:
      return "a declaration TinyXML does not keep as written";
    case MarkupFactKind::kReferenceNotKept:
      return "a character reference TinyXML reads as another character";
    case MarkupFactKind::kAmpersandDropped: return "an '&' that begins no entity";
  }
  return "nothing";
}

}  // namespace mavrelon
