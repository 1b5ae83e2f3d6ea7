#include "config_file/kept_whole.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "config_file/file_bytes.h"

namespace mavrelon {
namespace {

unsigned char Lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const char* text, const char* word, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (Lower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(word[i]))
      return false;
  return true;
}

// A byte that TinyXML's reading of a name takes in after the first.
bool IsNameByte(unsigned char c) {
  return c >= 127 || (c >= '0' && c <= '9') || (Lower(c) >= 'a' && Lower(c) <= 'z') || c == '_' ||
         c == '-' || c == '.' || c == ':';
}

// The three sequences that TinyXML, reading UTF-8, skips as white space and
// counts as no column.
bool IsZeroWidth(const unsigned char* p) {
  return p[0] == 0xEF && ((p[1] == 0xBB && p[2] == 0xBF) || (p[1] == 0xBF && p[2] == 0xBE) ||
                          (p[1] == 0xBF && p[2] == 0xBF));
}

bool StartsWithByteOrderMark(const unsigned char* p) {
  return p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
}

// TinyXML's place in the text as its parsing data counts it (a node's Row()
// and Column(), less one): a column per byte, or per sequence of the length
// that its lead byte announces where TinyXML reads UTF-8, tabs to the next
// stop, line ends to the next row. TinyXML counts on from where it last
// counted to, so counting straight through the text from its start gives the
// same places.
class Cursor {
 public:
  Cursor(const char* text, std::size_t size, int tab_size, bool utf8)
      : text_(reinterpret_cast<const unsigned char*>(text)),
        size_(size),
        tab_size_(tab_size),
        utf8_(utf8) {}

  // To the first place from here on that TinyXML counts as (row, column),
  // and past the zero-width sequences there, which TinyXML skips before it
  // notes where a node begins. False when the text has no such place.
  bool MoveTo(int row, int column) {
    while (row_ != row || column_ != column) {
      if (offset_ >= size_ || row_ > row || (row_ == row && column_ > column)) return false;
      Step();
    }
    while (utf8_ && offset_ < size_ && IsZeroWidth(text_ + offset_)) offset_ += 3;
    return offset_ < size_;
  }

  // On to offset, when TinyXML goes on counting from there as UTF-8 or not.
  void SwitchAt(std::size_t offset, bool utf8) {
    while (offset_ < offset) Step();
    utf8_ = utf8;
  }

  std::size_t Offset() const { return offset_; }

 private:
  void Step() {
    const unsigned char* const p = text_ + offset_;
    switch (*p) {
      case '\r':
      case '\n':
        ++row_;
        column_ = 0;
        ++offset_;
        // CR LF and LF CR are one line end each.
        if ((*p == '\r' && p[1] == '\n') || (*p == '\n' && p[1] == '\r')) ++offset_;
        break;
      case '\t':
        ++offset_;
        column_ = (column_ / tab_size_ + 1) * tab_size_;
        break;
      default:
        if (!utf8_) {
          ++offset_;
          ++column_;
        } else if (*p == 0xEF) {
          if (p[1] == 0 || p[2] == 0) {
            ++offset_;  // cut short: one byte and no column
          } else {
            if (!IsZeroWidth(p)) ++column_;
            offset_ += 3;
          }
        } else {
          offset_ += *p >= 0xC2 && *p <= 0xDF   ? 2
                     : *p >= 0xE0 && *p <= 0xEF ? 3
                     : *p >= 0xF0 && *p <= 0xF4 ? 4
                                                : 1;
          ++column_;
        }
    }
  }

  const unsigned char* text_;
  std::size_t size_;
  int tab_size_;
  bool utf8_;
  std::size_t offset_ = 0;
  int row_ = 0;
  int column_ = 0;
};

std::size_t SkipWhiteSpace(const unsigned char* p, std::size_t i, std::size_t size) {
  while (i < size && IsBlank(p[i])) ++i;
  return i;
}

// The declaration whose '<' is at text[at], read as TinyXML reads one that
// it keeps whole. *last_name: the last place that TinyXML noted in it, the
// name of its last pseudo-attribute (or its '<').
bool DeclarationKeptWhole(const char* text, std::size_t size, std::size_t at,
                          const TiXmlDeclaration& declaration, std::size_t* last_name) {
  const auto* const p = reinterpret_cast<const unsigned char*>(text);
  if (size - at < 6 || !EqualIgnoringCase(text + at, "<?xml", 5)) return false;
  std::size_t i = at + 5;
  // "<?xml-stylesheet", "<?xmlns": other instructions, which TinyXML takes
  // for a declaration all the same.
  if (!IsBlank(p[i]) && p[i] != '?' && p[i] != '>') return false;
  *last_name = at;
  const std::pair<const char*, const char*> fields[] = {{"version", declaration.Version()},
                                                        {"encoding", declaration.Encoding()},
                                                        {"standalone", declaration.Standalone()}};
  bool seen[3] = {};
  for (;;) {
    i = SkipWhiteSpace(p, i, size);
    if (i >= size) return false;
    if (p[i] == '>') return true;
    if (p[i] == '?') return i + 1 < size && p[i + 1] == '>';
    const std::size_t name = i;
    while (i < size && IsNameByte(p[i])) ++i;
    std::size_t field = 0;
    while (field < 3 && !(std::strlen(fields[field].first) == i - name &&
                          EqualIgnoringCase(text + name, fields[field].first, i - name)))
      ++field;
    // Another pseudo-attribute, or a second one of a name: TinyXML keeps
    // only the last of each of the three.
    if (field == 3 || seen[field]) return false;
    seen[field] = true;
    *last_name = name;
    i = SkipWhiteSpace(p, i, size);
    if (i >= size || p[i] != '=') return false;
    i = SkipWhiteSpace(p, i + 1, size);
    // Without quotes TinyXML reads up to white space or '>', a '?' included.
    if (i >= size || (p[i] != '"' && p[i] != '\'')) return false;
    const char quote = text[i++];
    const void* close = std::memchr(text + i, quote, size - i);
    if (close == nullptr) return false;
    const auto length = static_cast<std::size_t>(static_cast<const char*>(close) - (text + i));
    // Without a reference, TinyXML copies the value as it is, unless a UTF-8
    // lead byte took the closing quote along: then the value it kept is longer.
    const char* const kept = fields[field].second;
    if (std::memchr(text + i, '&', length) != nullptr || std::strlen(kept) != length ||
        std::memcmp(kept, text + i, length) != 0)
      return false;
    i += length + 1;
  }
}

// The part of the text that node, whose '<' is at text[at], holds byte for
// byte: a comment, a CDATA section or other markup up to its end (or the end
// of the text). False when the text there is not that node.
bool KeptAsWritten(const char* text, std::size_t size, std::size_t at, const TiXmlNode& node,
                   std::size_t* end) {
  const char* open = "<";
  const char* close = ">";
  if (node.Type() == TiXmlNode::TINYXML_COMMENT) {
    open = "<!--";
    close = "-->";
  } else if (node.Type() == TiXmlNode::TINYXML_TEXT) {
    open = "<![CDATA[";
    close = "]]>";
  }
  const std::string& value = node.ValueTStr();
  const std::size_t open_length = std::strlen(open);
  const std::size_t close_length = std::strlen(close);
  if (size - at < open_length + value.size() || std::memcmp(text + at, open, open_length) != 0 ||
      value.compare(0, value.size(), text + at + open_length, value.size()) != 0)
    return false;
  *end = at + open_length + value.size();
  if (*end == size) return true;  // not closed: it ran to the end
  if (size - *end < close_length || std::memcmp(text + *end, close, close_length) != 0)
    return false;
  *end += close_length;
  return true;
}

// The next node after node in the order of the text.
const TiXmlNode* Next(const TiXmlNode* node) {
  if (node->FirstChild() != nullptr) return node->FirstChild();
  while (node != nullptr && node->NextSibling() == nullptr) node = node->Parent();
  return node != nullptr ? node->NextSibling() : nullptr;
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool BeginsAnEntity(const char* p) {
  for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
    if (std::strncmp(p, entity, std::strlen(entity)) == 0) return true;
  return false;
}

// The references above U+007F that keep their meaning as the single byte
// TinyXML keeps where it reads byte by byte: under a declared ISO-8859-1 each
// byte is the character of its value, under windows-1252 from A0 on.
struct LowByteRange {
  unsigned long from = 0x80;
  unsigned long to = 0x7F;  // none
};

// Where TinyXML would decode a character reference as another character than
// it names, or drop an '&', in the part of the text that it reads as UTF-8
// (from utf8_from on), in the part after a declaration of another encoding
// (from legacy_from on, where references in kept keep their meaning) and in
// the rest. In ascending order.
std::vector<std::size_t> MisreadReferences(const char* text, std::size_t size,
                                           std::size_t utf8_from, std::size_t legacy_from,
                                           LowByteRange kept) {
  std::vector<std::size_t> misread;
  const char* const end = text + size;
  // The first ';' from where the last search began: TinyXML reads a
  // reference up to the next ';', wherever that is.
  const char* semicolon = nullptr;
  for (const char* p = text;
       (p = static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(end - p)))) !=
       nullptr;
       ++p) {
    const auto offset = static_cast<std::size_t>(p - text);
    if (p[1] != '#' || p[2] == '\0') {
      // TinyXML drops an '&' that begins none of the five entities.
      if (!BeginsAnEntity(p)) misread.push_back(offset);
      continue;
    }
    const bool hex = p[2] == 'x';
    const char* const digits = p + (hex ? 3 : 2);
    if (digits >= end) break;
    if (semicolon == nullptr || semicolon < digits) {
      semicolon = static_cast<const char*>(
          std::memchr(digits, ';', static_cast<std::size_t>(end - digits)));
      // No ';' further on: TinyXML fails on any reference that it decodes
      // from here.
      if (semicolon == nullptr) break;
    }
    constexpr unsigned long kBeyond = 0x110000;
    unsigned long value = 0;
    bool number = digits != semicolon;
    for (const char* q = digits; number && q != semicolon; ++q) {
      const int digit = DigitValue(*q, hex);
      number = digit >= 0;
      value = std::min(value * (hex ? 16 : 10) + static_cast<unsigned long>(digit), kBeyond);
    }
    // TinyXML reads a reference that is no number as a zero byte, or up to
    // the last '#' or 'x' before the ';', markup in between and all; it gives
    // a reference to U+0000 as a zero byte too, which a text cannot keep, and
    // no character at all above U+1FFFFF.
    const bool unencodable =
        !number || value == 0 || value >= kBeyond || (value >= 0xD800 && value <= 0xDFFF);
    // Reading byte by byte, it keeps the low byte alone.
    const bool low_byte_kept = offset > legacy_from && value >= kept.from && value <= kept.to;
    if (unencodable || (value > 0x7F && offset <= utf8_from && !low_byte_kept))
      misread.push_back(offset);
  }
  return misread;
}

bool IsKeptAsWritten(const TiXmlNode& node) {
  switch (node.Type()) {
    case TiXmlNode::TINYXML_COMMENT:
    case TiXmlNode::TINYXML_UNKNOWN: return true;
    case TiXmlNode::TINYXML_TEXT: return node.ToText()->CDATA();
    default: return false;
  }
}

}  // namespace

bool DeclaresUtf8(const TiXmlDeclaration& declaration) {
  const char* encoding = declaration.Encoding();
  auto starts = [encoding](const char* name) {
    for (std::size_t i = 0; name[i] != '\0'; ++i)
      if (encoding[i] == '\0' || Lower(static_cast<unsigned char>(encoding[i])) !=
                                     Lower(static_cast<unsigned char>(name[i])))
        return false;
    return true;
  };
  return *encoding == '\0' || starts("UTF-8") || starts("UTF8");
}

bool KeepsTheText(const TiXmlDocument& document, const char* text, std::size_t size) {
  const int tab_size = document.TabSize();
  if (tab_size < 1) return false;  // TinyXML noted no places
  const bool marked = StartsWithByteOrderMark(reinterpret_cast<const unsigned char*>(text));

  // The first declaration at the top level decides how TinyXML reads what
  // follows it.
  const TiXmlDeclaration* first = nullptr;
  for (const TiXmlNode* node = document.FirstChild(); node != nullptr && first == nullptr;
       node = node->NextSibling())
    first = node->ToDeclaration();
  std::size_t utf8_from = marked ? 0 : size;
  std::size_t legacy_from = size;
  LowByteRange low_bytes;
  if (first != nullptr && !marked) {
    Cursor cursor(text, size, tab_size, false);
    if (!cursor.MoveTo(first->Row() - 1, first->Column() - 1)) return false;
    if (DeclaresUtf8(*first)) {
      utf8_from = cursor.Offset();
    } else {
      legacy_from = cursor.Offset();
      const char* const name = first->Encoding();
      const std::size_t length = std::strlen(name);
      if (length == 10 && EqualIgnoringCase(name, "iso-8859-1", 10)) low_bytes = {0x80, 0xFF};
      if (length == 12 && EqualIgnoringCase(name, "windows-1252", 12)) low_bytes = {0xA0, 0xFF};
    }
  }
  const std::vector<std::size_t> misread =
      MisreadReferences(text, size, utf8_from, legacy_from, low_bytes);

  // Every declaration, and the nodes that hold a misread reference as written.
  Cursor cursor(text, size, tab_size, marked);
  std::vector<std::pair<std::size_t, std::size_t>> kept;
  for (const TiXmlNode* node = document.FirstChild(); node != nullptr; node = Next(node)) {
    if (const TiXmlDeclaration* declaration = node->ToDeclaration()) {
      std::size_t last_name = 0;
      if (!cursor.MoveTo(node->Row() - 1, node->Column() - 1) ||
          !DeclarationKeptWhole(text, size, cursor.Offset(), *declaration, &last_name))
        return false;
      if (declaration == first && !marked) cursor.SwitchAt(last_name, DeclaresUtf8(*first));
    } else if (IsKeptAsWritten(*node) && !misread.empty() && cursor.Offset() <= misread.back()) {
      std::size_t end = 0;
      if (!cursor.MoveTo(node->Row() - 1, node->Column() - 1) ||
          !KeptAsWritten(text, size, cursor.Offset(), *node, &end))
        return false;
      kept.emplace_back(cursor.Offset(), end);
    }
  }

  std::size_t k = 0;
  for (const std::size_t offset : misread) {
    while (k < kept.size() && kept[k].second <= offset) ++k;
    if (k == kept.size() || kept[k].first > offset) return false;
  }
  return true;
}

}  // namespace mavrelon
