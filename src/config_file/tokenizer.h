// One reading of XML text as TinyXML 2.6.2's parser reads it, and what the
// loader must know of it before and after the parse: how deeply its elements
// nest, how many attributes one element carries, how deep its nodes sit in
// all, whether TinyXML keeps its declarations and references as written, and
// where TinyXML gives up.
#ifndef MAVRELON_CONFIG_FILE_TOKENIZER_H_
#define MAVRELON_CONFIG_FILE_TOKENIZER_H_

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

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

struct MarkupLimits {
  int max_depth = INT_MAX;
  int max_attributes = INT_MAX;
  std::uint64_t max_depth_sum = UINT64_MAX;
  std::uint64_t max_attribute_pairs = UINT64_MAX;
};

enum class MarkupFactKind {
  kNone,
  // Past a limit; the scan stops there.
  kTooDeep,
  kTooManyAttributes,
  kDepthsPastBudget,
  kAttributePairsPastBudget,
  // Read without an error, but not as written: TinyXML reads over or gives
  // up on part of the declaration (not "<?xml" and white space, '?' or '>';
  // a pseudo-attribute other than version, encoding and standalone, or one
  // of them twice; an unquoted value, one with '&', or one whose closing
  // quote a UTF-8 lead byte takes along).
  kDeclarationNotKept,
  // A character reference that TinyXML reads as another character than it
  // names: anything but digits up to the next ';', zero, a surrogate,
  // beyond U+10FFFF, or above U+007F where it reads byte by byte (there it
  // keeps the low byte, which is the character named up to U+00FF after a
  // declared ISO-8859-1, and from U+00A0 to U+00FF after windows-1252).
  kReferenceNotKept,
  kAmpersandDropped,  // an '&' that begins none of the five entities
};

// What TinyXML reads at a place of the text, and the innermost element open
// there (the one whose start tag holds it included); empty at the top level.
struct MarkupFact {
  MarkupFactKind kind = MarkupFactKind::kNone;
  std::size_t offset = 0;
  std::string element;
};

struct MarkupFacts {
  MarkupExtent extent;
  MarkupFact past_limit;  // the first limit passed, where the scan stopped
  MarkupFact not_kept;    // the first place that TinyXML does not keep as written
  // The scan ended in a declaration at the top level that TinyXML gives up
  // on without an error (an unquoted value with a quote in it, the end of
  // the text): the parser returns null there, as it does at the end.
  bool gave_up_on_declaration = false;
};

// One pass over text (with TIXML_ENCODING_UNKNOWN) that tokenises as the
// document parser does, encoding rules included, and stops where the parser
// stops. Its extent is never less than what the parser builds: where the
// parser stops with an error that the scan cannot see (a mismatched end tag,
// a repeated attribute), the scan reads on and may count more. It also stops
// as soon as a limit is passed. References and '&' are judged where TinyXML
// decodes them (texts, quoted attribute values) and in unquoted attribute
// values, which TinyXML keeps as they are and its printer escapes; not in
// comments, CDATA or other markup, which TinyXML keeps as written. The text
// ends at its first zero byte; nothing past text + length is read. Linear
// time; it allocates only for the names of the elements open and a fact's
// element.
MarkupFacts ReadMarkup(const char* text, std::size_t length, const MarkupLimits& limits = {});

// The extent alone, the scan stopping past the limits given.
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

// A few words for a fact's kind, for messages: "nested past the depth limit".
const char* Describe(MarkupFactKind kind);

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_TOKENIZER_H_
