#include "config_file/reprint_check.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

#include "config_file/load.h"
#include "config_file/print.h"
#include "config_file/utf8_reading.h"

namespace mavrelon {
namespace {

// What the printer writes as an entity or a character reference.
bool PrintedAsReference(unsigned char c) {
  return c < 32 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
}

// Steps through value as TinyXML's UTF-8 reading steps through its printed
// form. escaped: the printer escapes the value (texts and attributes do; a
// declaration's fields do not).
bool CopiedIntact(const std::string& value, bool escaped) {
  const std::size_t size = value.size();
  for (std::size_t i = 0; i < size;) {
    const auto length = static_cast<std::size_t>(Utf8Step(static_cast<unsigned char>(value[i])));
    if (length == 1) {
      ++i;
      continue;
    }
    if (i + length > size) return false;
    for (std::size_t k = 1; escaped && k < length; ++k)
      if (PrintedAsReference(static_cast<unsigned char>(value[i + k]))) return false;
    i += length;
  }
  return true;
}

bool StartsWithByteOrderMark(const std::string& text) {
  // The three forms that TinyXML's skipping of white space passes over.
  static const char* const kMarks[] = {"\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF"};
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  for (const char* mark : kMarks)
    if (text.compare(start, 3, mark) == 0) return true;
  return false;
}

class Checker {
 public:
  bool Document(const TiXmlDocument& document) {
    const TiXmlDeclaration* decider = DecidingDeclaration(document);
    for (const TiXmlNode* node = document.FirstChild(); node != nullptr;
         node = node->NextSibling()) {
      if (!Node(*node)) return false;
      if (node == decider) utf8_ = DeclaresUtf8(decider->Encoding());
    }
    return true;
  }

 private:
  bool Node(const TiXmlNode& node) {
    if (const TiXmlElement* element = node.ToElement()) return Element(*element);
    if (const TiXmlText* text = node.ToText()) {
      // CDATA is read byte by byte.
      if (text->CDATA() || !utf8_) return true;
      return CopiedIntact(text->ValueStr(), true) && !StartsWithByteOrderMark(text->ValueStr());
    }
    if (const TiXmlDeclaration* declaration = node.ToDeclaration()) {
      for (const char* field :
           {declaration->Version(), declaration->Encoding(), declaration->Standalone()}) {
        if (std::strpbrk(field, "&\"") != nullptr) return false;
        if (utf8_ && !CopiedIntact(field, false)) return false;
      }
    }
    return true;  // comments and other nodes are read byte by byte
  }

  bool Element(const TiXmlElement& element) {
    if (utf8_) {
      for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next())
        if (!CopiedIntact(a->ValueStr(), true)) return false;
    }
    for (const TiXmlNode* child = element.FirstChild(); child != nullptr;
         child = child->NextSibling())
      if (!Node(*child)) return false;
    return true;
  }

  bool utf8_ = false;
};

}  // namespace

bool ReadsBackAsPrinted(const TiXmlDocument& document) { return Checker().Document(document); }

MarkupFact PrintedPastLimits(const PrintedText& printed) {
  const char* const text = printed.size() != 0 ? printed.data() : "";
  return ReadMarkup(text, printed.size(), LoadLimits(printed.size())).past_limit;
}

MarkupFact PrintedPastLimits(const TiXmlDocument& document) {
  return PrintedPastLimits(PrintedConfigDocument(document));
}

}  // namespace mavrelon
