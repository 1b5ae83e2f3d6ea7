// Printing a TinyXML document the way a configuration file is saved.
#ifndef MAVRELON_CONFIG_FILE_PRINT_H_
#define MAVRELON_CONFIG_FILE_PRINT_H_

#include <cstdio>
#include <string>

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

// The same bytes as a string, line ends '\n'. Throws std::bad_alloc.
std::string PrintedConfigDocument(const TiXmlDocument& document);

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_PRINT_H_
