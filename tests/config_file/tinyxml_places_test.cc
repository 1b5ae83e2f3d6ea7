#include "config_file/tinyxml_places.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstddef>
#include <string>
#include <vector>

#include "config_file/load.h"
#include "files.h"
#include "temp_dir.h"

namespace mavrelon {
namespace {

using testing_support::TempDir;
using testing_support::WidePath;
using testing_support::WriteBytes;

void Collect(const TiXmlNode& node, std::vector<const TiXmlNode*>* nodes) {
  for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
    nodes->push_back(child);
    Collect(*child, nodes);
  }
}

// What the text must hold at a node's place: its element's '<' and name, a
// comment's or a declaration's opening.
std::string Opening(const TiXmlNode& node) {
  if (node.ToElement() != nullptr) return "<" + node.ValueStr();
  if (node.ToComment() != nullptr) return "<!--";
  if (node.ToDeclaration() != nullptr) return "<?xml";
  return "";
}

struct PlacesCase {
  const char* name;
  std::string file;  // as written to the disk; the loader prepares the text
};

// TinyXML's own Row() and Column() of every element, comment and
// declaration of each file, loaded by the loader, must come to the byte where
// that node begins.
TEST(TinyXmlPlaces, ComeToTheByteWhereTinyXmlReadEachNode) {
  const std::vector<PlacesCase> cases = {
      {"tabs", "<r>\n\t<a/>\t\t<b/>\n  \t <c>\t</c><!--x--></r>"},
      {"utf8 without a declaration", "<r>\xC3\xA9\xE2\x82\xAC<a/>\xF0\x9F\x98\x80<b/>\n\t<c/></r>"},
      {"utf8 declared",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<r>\xC3\xA9\t<a/>\xE2\x82\xAC<b attr=\"\xC3\xA9\"/></r>"},
      {"utf8 before and after the declaration",
       "<!--\xC3\xA9\xC3\xA9--><?xml version=\"1.0\"?><r>\xC3\xA9<a/>\xE2\x82\xAC\t<b/></r>"},
      {"byte-order mark", "\xEF\xBB\xBF<r>\n\t\xC3\xA9<a/>\xE2\x82\xAC<b/></r>"},
      {"a second byte-order mark",
       "\xEF\xBB\xBF\xEF\xBB\xBF<r>\xC3\xA9<a/>\xEF\xBF\xBF<b/>\xEF\xBB\xBF<c/></r>"},
      // Not kept whole (a pseudo-attribute that TinyXML reads over), but
      // TinyXML counts it byte by byte up to the last name it notes.
      {"utf8 inside the declaration",
       "<?xml version=\"1.0\" x=\"\xC3\xA9\xC3\xA9\" encoding=\"UTF-8\" y=\"\xC3\xA9\"?>"
       "<r>\xC3\xA9<a/>\xE2\x82\xAC<b/></r>"},
      {"another encoding declared",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>\xE9\xC3\xA9<a/>\t\xE2\x82\xAC<b/>"
       "\xF0\x9F\x98\x80<c/></r>"},
      {"CR LF", "<r>\r\n\t<a/>\r\n\xC3\xA9<b/>\r<c/></r>"},
  };
  TempDir dir;
  for (const PlacesCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir / "config.xml", c.file);
    TiXmlDocument document;
    std::string text;
    const LoadResult result =
        LoadConfigFileResult(document, WidePath(dir / "config.xml").c_str(), &text);
    ASSERT_TRUE(result.outcome == LoadOutcome::kLoadedWhole ||
                result.outcome == LoadOutcome::kLoadedPartly);
    std::vector<const TiXmlNode*> nodes;
    Collect(document, &nodes);
    TinyXmlPlaces places(text.data(), text.size(), document);
    int checked = 0;
    for (const TiXmlNode* node : nodes) {
      const std::string opening = Opening(*node);
      if (opening.empty()) continue;
      std::size_t offset = 0;
      ASSERT_TRUE(places.Offset(node->Row(), node->Column(), &offset))
          << opening << " at " << node->Row() << ":" << node->Column();
      EXPECT_EQ(text.substr(offset, opening.size()), opening)
          << "at " << node->Row() << ":" << node->Column() << ", offset " << offset;
      ++checked;
    }
    EXPECT_GE(checked, 3);
    // Asked again out of order, from the last to the first.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
      const std::string opening = Opening(**it);
      std::size_t offset = 0;
      if (opening.empty()) continue;
      ASSERT_TRUE(places.Offset((*it)->Row(), (*it)->Column(), &offset));
      EXPECT_EQ(text.substr(offset, opening.size()), opening);
    }
  }
}

// The line and byte column, for a message: each byte a column, a tab one.
TEST(TinyXmlPlaces, GiveLineAndByteColumn) {
  const std::string text = "<r>\n\t\xC3\xA9<a/></r>";
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  ASSERT_FALSE(document.Error());
  const TiXmlElement* a = document.RootElement()->FirstChildElement("a");
  ASSERT_NE(a, nullptr);
  TinyXmlPlaces places(text.data(), text.size(), document);
  int line = 0;
  int column = 0;
  places.LineAndColumnOf(a->Row(), a->Column(), &line, &column);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(column, 4);
  // A place that the text does not have: the row alone.
  places.LineAndColumnOf(7, 1, &line, &column);
  EXPECT_EQ(line, 7);
  EXPECT_EQ(column, 0);
}

// Where TinyXML reports a parse error, in the text of a file that did not
// load: the end tag that does not match.
TEST(TinyXmlPlaces, ComeToWhereTinyXmlReportsAnError) {
  TempDir dir;
  WriteBytes(dir / "config.xml", "\xEF\xBB\xBF<r>\n\t\xC3\xA9 <a></b></r>");
  TiXmlDocument document;
  std::string text;
  const LoadResult result =
      LoadConfigFileResult(document, WidePath(dir / "config.xml").c_str(), &text);
  ASSERT_EQ(result.outcome, LoadOutcome::kNotWellFormed);
  TinyXmlPlaces places(text.data(), text.size(), document);
  std::size_t offset = 0;
  ASSERT_TRUE(places.Offset(document.ErrorRow(), document.ErrorCol(), &offset));
  EXPECT_EQ(text.substr(offset, 3), "</b") << document.ErrorDesc();
}

}  // namespace
}  // namespace mavrelon
