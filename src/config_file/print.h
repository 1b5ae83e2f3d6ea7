// Printing a TinyXML document the way a configuration file is saved.
#ifndef MAVRELON_CONFIG_FILE_PRINT_H_
#define MAVRELON_CONFIG_FILE_PRINT_H_

#include <cstddef>
#include <cstdio>

class TiXmlDocument;

namespace mavrelon {

// Streams document into out exactly as TinyXML's SaveFile lays it out (four
// blanks a level, one element a line, an element holding only a text on one
// line), without a byte-order mark, except for CDATA sections: a CDATA
// section at depth d starts on a new line with d levels of indentation and has
// no line end of its own; when it is its parent's first child, a line end and
// d - 1 levels follow it. So an element whose only child is a CDATA section
// gets its end tag on a line of its own at its own indentation.
//
// Line ends are written as '\n': a stream opened as text turns them into the
// platform's. Write errors are left in out's error indicator. Recursion is
// one level per element; loaded documents are bounded by kMaxNestingDepth.
void PrintConfigDocument(const TiXmlDocument& document, std::FILE* out);

// A printed document held in memory, grown by realloc four times at a step:
// a large block's pages are moved rather than copied where the C library can,
// and where it copies, the old text is at most a quarter of the new. Not
// terminated.
class PrintedText {
 public:
  PrintedText() = default;
  PrintedText(PrintedText&& other) noexcept;
  PrintedText(const PrintedText&) = delete;
  PrintedText& operator=(const PrintedText&) = delete;
  PrintedText& operator=(PrintedText&&) = delete;
  ~PrintedText();

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  // Throws std::bad_alloc, the text then as it was.
  void Append(const char* data, std::size_t size);

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The same bytes in memory, line ends '\n'. Throws std::bad_alloc.
PrintedText PrintedConfigDocument(const TiXmlDocument& document);

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_PRINT_H_
