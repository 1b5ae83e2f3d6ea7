#include "tree_compare.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>
#include <vector>

#include "config_file/utf8_reading.h"

namespace fuzz {
namespace {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c < 32 || c >= 127 || c == '"' || c == '\\') {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Differs(const std::string& where, const char* what, const std::string& a,
                    const std::string& b) {
  return where + ": " + what + " " + Quoted(a) + " against " + Quoted(b);
}

// How many bytes TinyXML copies as one character.
std::size_t CharacterLength(unsigned char lead, bool utf8) {
  return utf8 ? static_cast<std::size_t>(mavrelon::Utf8Step(lead)) : 1;
}

// A text as TinyXML rereads it from its own layout: the printer writes
// blanks as they are, and the parser drops them at both ends and makes each
// run of them one, except where a UTF-8 lead byte carries one along. Other
// white space is printed as character references, which the parser keeps. A
// text of blanks alone is dropped.
std::string Condensed(const std::string& text, bool utf8) {
  std::string out;
  bool blank = false;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      blank = true;
      ++i;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    const std::size_t length = CharacterLength(static_cast<unsigned char>(text[i]), utf8);
    out.append(text, i, length);
    i += length;
  }
  return out;
}

std::string AttributesDiffer(const std::string& where, const TiXmlElement& a,
                             const TiXmlElement& b) {
  const TiXmlAttribute* x = a.FirstAttribute();
  const TiXmlAttribute* y = b.FirstAttribute();
  for (; x != nullptr && y != nullptr; x = x->Next(), y = y->Next()) {
    if (x->NameTStr() != y->NameTStr())
      return Differs(where, "attribute name", x->NameTStr(), y->NameTStr());
    if (x->ValueStr() != y->ValueStr())
      return Differs(where, "attribute value", x->ValueStr(), y->ValueStr());
  }
  if (x != nullptr || y != nullptr)
    return where + ": attribute " + (x != nullptr ? x->NameTStr() : y->NameTStr()) +
           " on one side only";
  return std::string();
}

std::string FieldDiffers(const std::string& where, const char* name, const char* a, const char* b) {
  return std::string(a) == b ? std::string() : Differs(where, name, a, b);
}

std::string NodeDiffers(const std::string& where, const TiXmlNode& a, const TiXmlNode& b,
                        bool utf8) {
  if (a.Type() != b.Type())
    return where + ": node types " + std::to_string(a.Type()) + " and " + std::to_string(b.Type());
  switch (a.Type()) {
    case TiXmlNode::TINYXML_DECLARATION: {
      const TiXmlDeclaration& x = *a.ToDeclaration();
      const TiXmlDeclaration& y = *b.ToDeclaration();
      std::string difference = FieldDiffers(where, "version", x.Version(), y.Version());
      if (difference.empty())
        difference = FieldDiffers(where, "encoding", x.Encoding(), y.Encoding());
      if (difference.empty())
        difference = FieldDiffers(where, "standalone", x.Standalone(), y.Standalone());
      return difference;
    }
    case TiXmlNode::TINYXML_TEXT:
      if (a.ToText()->CDATA() != b.ToText()->CDATA()) return where + ": CDATA on one side only";
      if (!a.ToText()->CDATA()) {
        const std::string expected = Condensed(a.ValueTStr(), utf8);
        return expected == b.ValueTStr() ? std::string()
                                         : Differs(where, "text", expected, b.ValueTStr());
      }
      break;
    case TiXmlNode::TINYXML_ELEMENT: {
      std::string difference = AttributesDiffer(where, *a.ToElement(), *b.ToElement());
      if (!difference.empty()) return difference;
      break;
    }
    case TiXmlNode::TINYXML_DOCUMENT:
      return std::string();  // its value is the file name it was given, if any
    default: break;
  }
  if (a.ValueTStr() != b.ValueTStr()) return Differs(where, "value", a.ValueTStr(), b.ValueTStr());
  return std::string();
}

class Walker {
 public:
  // Depth first, each level by index; the recursion is bounded by the load's
  // nesting limit.
  std::string Compare(const std::string& where, const TiXmlNode& a, const TiXmlNode& b) {
    std::string difference = NodeDiffers(where, a, b, utf8_);
    if (!difference.empty()) return difference;
    const TiXmlDeclaration* decider =
        a.ToDocument() != nullptr ? mavrelon::DecidingDeclaration(*a.ToDocument()) : nullptr;
    const TiXmlNode* x = Kept(a.FirstChild());
    const TiXmlNode* y = b.FirstChild();
    for (int i = 0; x != nullptr && y != nullptr;
         ++i, x = Kept(x->NextSibling()), y = y->NextSibling()) {
      difference = Compare(where + "/" + std::to_string(i), *x, *y);
      if (!difference.empty()) return difference;
      if (x == decider) utf8_ = mavrelon::DeclaresUtf8(decider->Encoding());
    }
    if (x != nullptr)
      return where + ": a child " + Quoted(x->ValueTStr()) + " more on the first side";
    if (y != nullptr)
      return where + ": a child " + Quoted(y->ValueTStr()) + " more on the second side";
    return std::string();
  }

 private:
  const TiXmlNode* Kept(const TiXmlNode* node) const {
    while (node != nullptr && node->ToText() != nullptr && !node->ToText()->CDATA() &&
           Condensed(node->ValueTStr(), utf8_).empty())
      node = node->NextSibling();
    return node;
  }

  bool utf8_ = false;
};

using MarkupCounts = std::map<std::string, int>;

bool IsNameByte(unsigned char c) {
  return c >= 127 || std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.' || c == ':';
}

// The three sequences that TinyXML skips as white space where it reads
// UTF-8; it takes one after '<' for the start of an element's name, and then
// skips it, so neither side of the count has them there.
std::size_t ZeroWidthRun(const std::string& text, std::size_t at) {
  std::size_t end = at;
  while (text.compare(end, 3, "\xEF\xBB\xBF") == 0 || text.compare(end, 3, "\xEF\xBF\xBE") == 0 ||
         text.compare(end, 3, "\xEF\xBF\xBF") == 0)
    end += 3;
  return end - at;
}

// The markup that text[at], a '<', begins, as a key of MarkupCounts: the
// element's name, or '?' and the instruction's target; empty for anything
// else (end tags, comments, "<!"). *end: where the name ends in text.
std::string MarkupKey(const std::string& text, std::size_t at, std::size_t* end) {
  std::size_t start = at + 1;
  const bool instruction = start < text.size() && text[start] == '?';
  if (instruction) {
    ++start;
  } else {
    start += ZeroWidthRun(text, start);
    if (start >= text.size() ||
        !(static_cast<unsigned char>(text[start]) >= 127 ||
          std::isalpha(static_cast<unsigned char>(text[start])) != 0 || text[start] == '_'))
      return std::string();
  }
  *end = start;
  while (*end < text.size() && IsNameByte(static_cast<unsigned char>(text[*end]))) ++*end;
  std::string name = text.substr(start, *end - start);
  if (!instruction) return name;
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "?" + (lower == "xml" ? lower : name);
}

// What saved holds: its elements and instructions by key, and the values
// that TinyXML keeps as written, one after another.
void Collect(const TiXmlNode& node, const TiXmlNode* skip, MarkupCounts* counts,
             std::string* values) {
  auto add_value = [values](const std::string& value) {
    values->append(value);
    values->push_back('\0');
  };
  for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (child == skip) continue;
    switch (child->Type()) {
      case TiXmlNode::TINYXML_ELEMENT:
        ++(*counts)[child->ValueStr().substr(ZeroWidthRun(child->ValueStr(), 0))];
        for (const TiXmlAttribute* a = child->ToElement()->FirstAttribute(); a != nullptr;
             a = a->Next())
          add_value(a->ValueStr());
        break;
      case TiXmlNode::TINYXML_DECLARATION: {
        ++(*counts)["?xml"];
        const TiXmlDeclaration& declaration = *child->ToDeclaration();
        for (const char* field :
             {declaration.Version(), declaration.Encoding(), declaration.Standalone()})
          add_value(field);
        break;
      }
      case TiXmlNode::TINYXML_UNKNOWN: {
        // Its value is what stood between '<' and '>'.
        std::size_t end = 0;
        const std::string key = MarkupKey("<" + child->ValueStr(), 0, &end);
        if (!key.empty() && key[0] == '?') ++(*counts)[key];
        add_value(child->ValueStr());
        break;
      }
      case TiXmlNode::TINYXML_TEXT:
        if (child->ToText()->CDATA()) add_value(child->ValueStr());
        break;
      case TiXmlNode::TINYXML_COMMENT: add_value(child->ValueStr()); break;
      default: break;
    }
    Collect(*child, skip, counts, values);
  }
}

}  // namespace

std::string MissingMarkup(const std::string& text, const TiXmlNode& saved, const TiXmlNode* skip) {
  MarkupCounts kept;
  std::string values;
  Collect(saved, skip, &kept, &values);
  // The markup in the values, by key, sorted: TinyXML may have changed a
  // value while it read it (it drops an '&' that begins no entity, so that
  // the letters after it join a name), so a name there only has to begin
  // with the name in text.
  std::vector<std::string> in_values;
  for (std::size_t at = values.find('<'); at != std::string::npos; at = values.find('<', at + 1)) {
    std::size_t end = 0;
    std::string key = MarkupKey(values, at, &end);
    if (!key.empty()) in_values.push_back(std::move(key));
  }
  std::sort(in_values.begin(), in_values.end());
  auto beginning_with = [&in_values](const std::string& prefix) {
    int count = 0;
    for (auto it = std::lower_bound(in_values.begin(), in_values.end(), prefix);
         it != in_values.end() && it->compare(0, prefix.size(), prefix) == 0; ++it)
      ++count;
    return count;
  };

  MarkupCounts named;
  std::vector<std::string> order;
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    std::size_t end = 0;
    std::string key = MarkupKey(text, at, &end);
    if (key.empty()) continue;
    if (named[key]++ == 0) order.push_back(key);
  }
  for (const std::string& key : order) {
    const int beyond_nodes = named[key] - kept[key];
    if (beyond_nodes <= 0) continue;
    // A name at the end of a comment runs on into its "-->".
    const std::string name = key.substr(0, key.find_last_not_of('-') + 1);
    if (beyond_nodes > beginning_with(name)) return key;
  }
  return std::string();
}

std::string FirstDifference(const TiXmlNode& a, const TiXmlNode& b) {
  return Walker().Compare("", a, b);
}

std::string SectionAddedAndMarkupKept(const std::string& text, const TiXmlDocument& saved) {
  const TiXmlElement* root = saved.FirstChildElement();
  const TiXmlNode* section = root != nullptr ? root->LastChild() : nullptr;
  if (section == nullptr || section->ValueStr() != "wan_optimization") section = saved.LastChild();
  if (section == nullptr || section->ValueStr() != "wan_optimization")
    return "no section where it belongs";
  const std::string missing = MissingMarkup(text, saved, section);
  return missing.empty() ? std::string() : "the saved file lacks <" + missing;
}

}  // namespace fuzz
