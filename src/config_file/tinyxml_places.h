// Where TinyXML's nodes stand in the text that it parsed. TinyXML records a
// node's place as a row and a column of its own counting (tab stops, one
// column per UTF-8 sequence where it reads UTF-8, none for the sequences
// that it skips as white space); messages point into the file by byte.
#ifndef MAVRELON_CONFIG_FILE_TINYXML_PLACES_H_
#define MAVRELON_CONFIG_FILE_TINYXML_PLACES_H_

#include <cstddef>
#include <cstdint>

class TiXmlDocument;

namespace mavrelon {

// The line and byte column, both from 1, of offset in text (lines end at LF,
// as in the text that the loader hands to the parser).
void LineAndColumn(const char* text, std::size_t size, std::size_t offset, int* line, int* column);

// TinyXML's places (Row() and Column(), from 1) turned into byte offsets of
// text, the text that document was parsed from, by counting as TinyXML
// counts. It reads byte by byte up to its first declaration at the top level
// and, when that names UTF-8, as UTF-8 from the last place it notes in it
// (or as UTF-8 throughout after a leading zero-width sequence). Places are
// asked for in the order of the text; one before the last asked starts the
// count again. text must outlive this.
class TinyXmlPlaces {
 public:
  TinyXmlPlaces(const char* text, std::size_t size, const TiXmlDocument& document);

  // The byte offset of (row, column); false when the text has none there.
  bool Offset(int row, int column, std::size_t* offset);

  // (row, column) as a line and byte column of the text; the line is row
  // and the column 0 when the text has no such place.
  void LineAndColumnOf(int row, int column, int* line, int* byte_column);

 private:
  void Restart() { offset_ = 0, row_ = 0, column_ = 0; }
  void Step();
  std::size_t LastNotedName(std::size_t at) const;

  const unsigned char* text_;
  std::size_t size_;
  int tab_size_;
  std::size_t utf8_from_ = SIZE_MAX;
  std::size_t offset_ = 0;
  int row_ = 0;
  int column_ = 0;
};

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_TINYXML_PLACES_H_
