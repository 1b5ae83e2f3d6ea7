// A scan of XML text for how deeply its elements nest and how many
// attributes one element carries, read as TinyXML's parser reads it.
#ifndef MAVRELON_CONFIG_FILE_MARKUP_LIMITS_H_
#define MAVRELON_CONFIG_FILE_MARKUP_LIMITS_H_

#include <climits>
#include <cstddef>

namespace mavrelon {

struct MarkupExtent {
  int depth = 0;       // the most elements open at once
  int attributes = 0;  // the most attributes read on one element
};

// The extent of the elements that TinyXML's document parser would build from
// text (with TIXML_ENCODING_UNKNOWN), never less than what it builds: the
// scan tokenises as the parser does, encoding rules included, and stops where
// the parser stops. Where the parser stops with an error that the scan cannot
// see (a mismatched end tag, a repeated attribute), the scan reads on and may
// count more. It also stops as soon as the depth passes max_depth or an
// element's attributes pass max_attributes. The text ends at its first zero
// byte; nothing past text + length is read. Linear time, no allocation.
MarkupExtent ScanMarkup(const char* text, std::size_t length, int max_depth = INT_MAX,
                        int max_attributes = INT_MAX);

// True when no element that the parser would build from text nests deeper
// than max_depth levels or carries more than max_attributes attributes.
bool MarkupWithin(const char* text, std::size_t length, int max_depth, int max_attributes);

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_MARKUP_LIMITS_H_
