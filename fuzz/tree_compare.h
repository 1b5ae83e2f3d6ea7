// Comparing two TinyXML trees node by node: what a saved file must still
// hold of the document it was saved from.
#ifndef MAVRELON_FUZZ_TREE_COMPARE_H_
#define MAVRELON_FUZZ_TREE_COMPARE_H_

#include <string>

class TiXmlDocument;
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

// The first markup name of text that the tree saved (its saved file reloaded)
// does not account for, or the empty string. text is counted as a reader that
// knows nothing of XML but its angle brackets would count it: each '<'
// followed by a name is an element's start tag of that name, each "<?" a
// processing instruction of the target after it ("xml" in any case as
// "?xml"). saved accounts for an element by an element of that name, for an
// instruction by a node for it (a declaration for "?xml"), and for either by
// its bytes up to the end of the name in a value that TinyXML keeps as read
// (comments, CDATA sections, other markup, attribute values, declarations'
// fields), since TinyXML takes a '<' into those as it is. Texts are not
// searched: a '<' ends them. Nodes below skip (the added section) do not
// count.
std::string MissingMarkup(const std::string& text, const TiXmlNode& saved, const TiXmlNode* skip);

// What the mutation sweeps ask of a file that an export saved from text: its
// wan_optimization section stands where the export puts it (the last child
// of the root, or of the top level for a file without one), and the rest
// accounts for all of text's markup (MissingMarkup). The empty string, or
// what is wrong.
std::string SectionAddedAndMarkupKept(const std::string& text, const TiXmlDocument& saved);

}  // namespace fuzz

#endif  // MAVRELON_FUZZ_TREE_COMPARE_H_
