/*
 * Turns the row and column that TinyXML notes for a node into a byte offset, and that into a line
 * and byte column, by walking the text again with TinyXML's own counting. The constructor first
 * settles from which byte on the text counts as UTF-8; Offset then steps forward from where the
 * previous lookup stopped, so lookups in text order share one pass.
 */
#include "config_file/tinyxml_places.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

#include "config_file/prepared_text.h"
#include "config_file/utf8_reading.h"

namespace mavrelon {
namespace {

// The sequences that TinyXML steps over without a column where it reads
// UTF-8: the byte-order mark and the two non-characters U+FFFE and U+FFFF.
bool IsZeroWidth(const unsigned char* p) {
  // Reads up to three bytes, so a caller first makes sure that three are left.
  return p[0] == 0xEF && ((p[1] == 0xBB && p[2] == 0xBF) || (p[1] == 0xBF && p[2] == 0xBE) ||
                          (p[1] == 0xBF && p[2] == 0xBF));
}

// Only the text is lowered, so name must be given in lower case.
bool StartsNoCase(const unsigned char* p, std::size_t left, const char* name) {
  const std::size_t length = std::strlen(name);
  if (left < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = p[i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != static_cast<unsigned char>(name[i]))
      return false;
  }
  return true;
}

}  // namespace

void LineAndColumn(const char* text, std::size_t size, std::size_t offset, int* line, int* column) {
  offset = std::min(offset, size);
  *line = 1 + static_cast<int>(std::count(text, text + offset, '\n'));
  const char* line_start = text + offset;
  while (line_start != text && line_start[-1] != '\n') --line_start;
  *column = 1 + static_cast<int>(text + offset - line_start);
}

TinyXmlPlaces::TinyXmlPlaces(const char* text, std::size_t size, const TiXmlDocument& document)
    : text_(reinterpret_cast<const unsigned char*>(text)),
      size_(size),
      tab_size_(document.TabSize()) {
  if (size_ >= 3 && IsZeroWidth(text_)) {
    utf8_from_ = 0;
    return;
  }
  if (const TiXmlDeclaration* declaration = DecidingDeclaration(document)) {
    // utf8_from_ is still SIZE_MAX here, so this lookup counts byte by byte up to the declaration.
    std::size_t at = 0;
    if (DeclaresUtf8(declaration->Encoding()) &&
        Offset(declaration->Row(), declaration->Column(), &at))
      utf8_from_ = LastNotedName(at);
  }
  Restart();
}

bool TinyXmlPlaces::Offset(int row, int column, std::size_t* offset) {
  // A tab size below 1 would make Step divide by zero.
  if (tab_size_ < 1 || row < 1 || column < 1) return false;
  --row;
  --column;
  if (row_ > row || (row_ == row && column_ > column)) Restart();
  while (row_ != row || column_ != column) {
    // A step can jump over a place: with tab stops of 4, a tab at the line's start leads from
    // column 1 to 5, so column 3 has no offset.
    if (offset_ >= size_ || row_ > row || (row_ == row && column_ > column)) return false;
    Step();
  }
  // The walk stops ahead of a zero-width sequence, which shares its column with what follows; the
  // node begins after it.
  std::size_t at = offset_;
  while (at < size_ && at >= utf8_from_ && size_ - at >= 3 && IsZeroWidth(text_ + at)) at += 3;
  *offset = std::min(at, size_);
  return true;
}

void TinyXmlPlaces::LineAndColumnOf(int row, int column, int* line, int* byte_column) {
  std::size_t offset = 0;
  if (Offset(row, column, &offset)) {
    LineAndColumn(reinterpret_cast<const char*>(text_), size_, offset, line, byte_column);
  } else {
    *line = row > 0 ? row : 0;
    *byte_column = 0;
  }
}

void TinyXmlPlaces::Step() {
  const unsigned char* const p = text_ + offset_;
  if (*p == '\n') {  // the loader made every line end one LF
    ++row_;
    column_ = 0;
    ++offset_;
  } else if (*p == '\t') {
    ++offset_;
    // On to the next tab stop: with stops of 4, column_ 5 becomes 8.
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
    // A lead byte near the end can carry offset_ past size_, hence the >= and the std::min in
    // Offset.
    offset_ += static_cast<std::size_t>(Utf8Step(*p));
    ++column_;
  }
}

// The last place that TinyXML notes in the declaration at text_[at]: the
// name of its last version, encoding or standalone, or its '<'; from there on
// it counts in the encoding declared.
std::size_t TinyXmlPlaces::LastNotedName(std::size_t at) const {
  std::size_t last = at;
  // Past "<?xml". In <?xml version="1.0" encoding="UTF-8"?> at offset 0, last becomes 6, then 20.
  std::size_t i = at + 5;
  auto blank = [&](std::size_t k) { return IsBlank(text_[k]); };
  while (i < size_ && text_[i] != '>') {
    while (i < size_ && blank(i)) ++i;
    if (i >= size_) break;
    bool noted = false;
    for (const char* name : {"version", "encoding", "standalone"})
      noted = noted || StartsNoCase(text_ + i, size_ - i, name);
    if (!noted) {
      while (i < size_ && text_[i] != '>' && !blank(i)) ++i;
      continue;
    }
    last = i;
    while (i < size_ && text_[i] != '=' && text_[i] != '>' && !blank(i)) ++i;
    while (i < size_ && blank(i)) ++i;
    if (i < size_ && text_[i] == '=') ++i;
    while (i < size_ && blank(i)) ++i;
    if (i < size_ && (text_[i] == '"' || text_[i] == '\'')) {
      // Searching for the closing quote keeps a '>' inside a value from ending the loop.
      const void* close = std::memchr(text_ + i + 1, text_[i], size_ - i - 1);
      i = close == nullptr
              ? size_
              : static_cast<std::size_t>(static_cast<const unsigned char*>(close) - text_) + 1;
    } else {
      while (i < size_ && text_[i] != '>' && !blank(i)) ++i;
    }
  }
  return last;
}

}  // namespace mavrelon
