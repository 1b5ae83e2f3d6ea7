// A scan of XML text for how deeply its elements nest.
#ifndef MAVRELON_CONFIG_FILE_NESTING_DEPTH_H_
#define MAVRELON_CONFIG_FILE_NESTING_DEPTH_H_

#include <cstddef>

namespace mavrelon {

// True when no element in text nests deeper than limit levels. Markup inside
// comments, CDATA sections, processing instructions, the DOCTYPE and quoted
// attribute values is not counted. Ill-formed text is not judged here: the
// parser does that; this only has to be right about well-formed text and
// never to read past the end.
bool NestingWithin(const char* text, std::size_t length, int limit);

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_NESTING_DEPTH_H_
