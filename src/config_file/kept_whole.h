// Whether the tree that TinyXML built from a text holds what the text says,
// where TinyXML's reading can differ from it without an error: in
// declarations and in character references.
#ifndef MAVRELON_CONFIG_FILE_KEPT_WHOLE_H_
#define MAVRELON_CONFIG_FILE_KEPT_WHOLE_H_

#include <cstddef>

class TiXmlDeclaration;
class TiXmlDocument;

namespace mavrelon {

// How TinyXML decides on UTF-8 at the first declaration at a document's top
// level: no encoding, or one that begins with "UTF-8" or "UTF8" in any case.
// Before that declaration it reads byte by byte (unless the text begins with a
// byte-order mark), and everywhere after one that names another encoding.
bool DeclaresUtf8(const TiXmlDeclaration& declaration);

// document is what TiXmlDocument::Parse made of text (size bytes and a zero
// byte) with TIXML_ENCODING_UNKNOWN, without an error.
// True when
// - every declaration, at the top level or inside an element, reads as
//   TinyXML keeps it: "<?xml" (in any case) followed by white space, '?' or
//   '>'; then version, encoding and standalone, each at most once, each with
//   a quoted value that holds no '&' and that TinyXML kept as it is written;
//   then ">" or "?>". TinyXML takes any "<?xml..." for a declaration, reads
//   over what it does not know up to the next '>' and gives up, silently, on
//   a value it cannot read; none of that would be in the tree;
// - every character reference where TinyXML decodes one (outside comments,
//   CDATA sections and other markup that it keeps as written) names a
//   character that TinyXML gives as it is named: digits up to the ';' (it
//   reads "&#;" and "&#1#;" as a zero byte, and "&#1<a/>#5;" as U+0005,
//   element and all), a value from U+0001 to U+10FFFF that is no surrogate,
//   and no more than U+007F where TinyXML reads byte by byte, as it keeps
//   only the low byte there (up to U+00FF after a declared ISO-8859-1, and
//   from U+00A0 to U+00FF after a declared windows-1252, where that byte is
//   the character named); and every other '&' there begins one of the
//   five entities, as TinyXML drops it otherwise.
// Each declaration, and each comment, CDATA section or other markup before
// such a reference, is found at the place that TinyXML recorded for it (Row,
// Column), counted as TinyXML counts; with a tab size below 1 TinyXML records
// none, and the result is false.
bool KeepsTheText(const TiXmlDocument& document, const char* text, std::size_t size);

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_KEPT_WHOLE_H_
