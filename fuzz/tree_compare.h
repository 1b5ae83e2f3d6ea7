// Comparing two TinyXML trees node by node: what a saved file must still
// hold of the document it was saved from.
#ifndef MAVRELON_FUZZ_TREE_COMPARE_H_
#define MAVRELON_FUZZ_TREE_COMPARE_H_

#include <string>

class TiXmlNode;

namespace fuzz {

// Where the trees below a and b first differ (the path of node indices and
// what differs), or the empty string when they hold the same nodes in the
// same order: types, names, texts (CDATA or not), attributes in order, and
// declarations. a is the original, b its saved form reloaded: a's texts are
// compared as TinyXML's reading of its own layout condenses them, blanks at
// the ends dropped and runs of blanks made one (a text of blanks alone is
// dropped), as it does for the host's own saves.
std::string FirstDifference(const TiXmlNode& a, const TiXmlNode& b);

}  // namespace fuzz

#endif  // MAVRELON_FUZZ_TREE_COMPARE_H_
