// A scan of XML text for how deeply its elements nest, how many attributes
// one element carries and how deep its nodes sit in all, read as TinyXML's
// parser reads it.
#ifndef MAVRELON_CONFIG_FILE_MARKUP_LIMITS_H_
#define MAVRELON_CONFIG_FILE_MARKUP_LIMITS_H_

#include <climits>
#include <cstddef>
#include <cstdint>

namespace mavrelon {

struct MarkupExtent {
  int depth = 0;       // the most elements open at once
  int attributes = 0;  // the most attributes read on one element
  // The depths of all the nodes read (elements, texts, comments, CDATA,
  // declarations, unknown nodes), added up, a top-level node being at depth
  // 1: TinyXML walks from each node up to the document as it reads and links
  // it, and its printer indents each by its depth. Saturates.
  std::uint64_t depth_sum = 0;
  // The pairs of attributes on one element, added up over all elements:
  // TinyXML compares each new attribute's name with every earlier one's.
  // Saturates.
  std::uint64_t attribute_pairs = 0;
};

// The extent of the elements that TinyXML's document parser would build from
// text (with TIXML_ENCODING_UNKNOWN), never less than what it builds: the
// scan tokenises as the parser does, encoding rules included, and stops where
// the parser stops. Where the parser stops with an error that the scan cannot
// see (a mismatched end tag, a repeated attribute), the scan reads on and may
// count more. It also stops as soon as the depth passes max_depth, an
// element's attributes pass max_attributes, the depth sum passes
// max_depth_sum or the attribute pairs pass max_attribute_pairs. The text ends at its first zero
// byte; nothing past text + length is read. Linear time, no allocation.
MarkupExtent ScanMarkup(const char* text, std::size_t length, int max_depth = INT_MAX,
                        int max_attributes = INT_MAX, std::uint64_t max_depth_sum = UINT64_MAX,
                        std::uint64_t max_attribute_pairs = UINT64_MAX);

// True when no element that the parser would build from text nests deeper
// than max_depth levels or carries more than max_attributes attributes, and
// the depths of its nodes add up to no more than max_depth_sum, nor its
// attribute pairs to more than max_attribute_pairs.
bool MarkupWithin(const char* text, std::size_t length, int max_depth, int max_attributes,
                  std::uint64_t max_depth_sum = UINT64_MAX,
                  std::uint64_t max_attribute_pairs = UINT64_MAX);

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_MARKUP_LIMITS_H_
