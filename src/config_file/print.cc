#include "config_file/print.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <tinyxml.h>

namespace mavrelon {
namespace {

// Writes straight into the stream, so that a document of any size prints in
// constant extra space, or into a string.
class Printer {
 public:
  explicit Printer(std::FILE* out) : out_(out) {}
  explicit Printer(PrintedText* text) : text_(text) {}

  void Document(const TiXmlDocument& document) {
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
      Node(*node, 0);
      Write("\n", 1);
    }
  }

  void Node(const TiXmlNode& node, int depth) {
    switch (node.Type()) {
      case TiXmlNode::TINYXML_ELEMENT: Element(*node.ToElement(), depth); break;
      case TiXmlNode::TINYXML_TEXT: Text(*node.ToText(), depth); break;
      case TiXmlNode::TINYXML_COMMENT:
        Indent(depth);
        Put("<!--");
        Put(node.Value());
        Put("-->");
        break;
      case TiXmlNode::TINYXML_UNKNOWN:
        Indent(depth);
        Put("<");
        Put(node.Value());
        Put(">");
        break;
      case TiXmlNode::TINYXML_DECLARATION:
        Declaration(*node.ToDeclaration());  // never indented, as TinyXML
        break;
      default:
        // A document cannot be linked below another node.
        break;
    }
  }

 private:
  void Element(const TiXmlElement& element, int depth) {
    Indent(depth);
    Put("<");
    Put(element.Value());
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
      Put(" ");
      Attribute(*a);
    }
    const TiXmlNode* first = element.FirstChild();
    if (first == nullptr) {
      Put(" />");
    } else if (first == element.LastChild() && first->ToText() != nullptr) {
      // No break is added around a lone text, since it would become part of the content: <a>x</a>.
      Put(">");
      Node(*first, depth + 1);
      EndTag(element);
    } else {
      Put(">");
      for (const TiXmlNode* child = first; child; child = child->NextSibling()) {
        // A text follows its predecessor directly. Children "x" and an empty b print as <a>x, then
        // <b /> and </a> on lines of their own.
        if (child->ToText() == nullptr) Put("\n");
        Node(*child, depth + 1);
      }
      Put("\n");
      Indent(depth);
      EndTag(element);
    }
  }

  void EndTag(const TiXmlElement& element) {
    Put("</");
    Put(element.Value());
    Put(">");
  }

  void Text(const TiXmlText& text, int depth) {
    if (!text.CDATA()) {
      Escaped(text.ValueStr());
      return;
    }
    Put("\n");
    Indent(depth);
    Put("<![CDATA[");
    Put(text.Value());
    Put("]]>");
    // The end tag or sibling text that follows would otherwise sit right behind the section; depth
    // - 1 is the parent's level.
    if (text.PreviousSibling() == nullptr) {
      Put("\n");
      Indent(depth - 1);
    }
  }

  void Attribute(const TiXmlAttribute& attribute) {
    const std::string& value = attribute.ValueStr();
    // A value holding both kinds of quote still works, because Escaped turns each into an entity:
    // say "hi" becomes 'say &quot;hi&quot;'.
    const char* quote = value.find('"') == std::string::npos ? "\"" : "'";
    Escaped(attribute.NameTStr());
    Put("=");
    Put(quote);
    Escaped(value);
    Put(quote);
  }

  void Declaration(const TiXmlDeclaration& declaration) {
    Put("<?xml ");
    Field("version", declaration.Version());
    Field("encoding", declaration.Encoding());
    Field("standalone", declaration.Standalone());
    Put("?>");
  }

  void Field(const char* name, const char* value) {
    // An unset field leaves no empty attribute behind; version alone gives <?xml version="1.0" ?>.
    if (*value == '\0') return;
    Put(name);
    Put("=\"");
    Put(value);
    Put("\" ");
  }

  // TinyXML's escaping: the five markup characters as named entities, every
  // byte below 32 as a hexadecimal reference, all else as it is. The whole
  // string is escaped, zero bytes included.
  void Escaped(const std::string& text) {
    // run marks the first byte not yet written. For a&b the loop writes a, then &amp;, and the
    // last Write sends b.
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* p = run; p != end; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      const char* entity = nullptr;
      switch (c) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&apos;"; break;
        default:
          // This continues the for loop, not the switch. With c unsigned, UTF-8 bytes from 128 up
          // stay in the run.
          if (c >= 32) continue;  // part of the plain run
      }
      Write(run, static_cast<std::size_t>(p - run));
      run = p + 1;
      if (entity != nullptr) {
        Put(entity);
      } else {
        static const char kHex[] = "0123456789ABCDEF";
        // Byte 10 gives &#x0A;. The array has no terminator, so it needs Write with its size.
        const char reference[] = {'&', '#', 'x', kHex[c >> 4], kHex[c & 15], ';'};
        Write(reference, sizeof reference);
      }
    }
    Write(run, static_cast<std::size_t>(end - run));
  }

  void Indent(int depth) {
    static const char kBlanks[] = "                                ";  // 8 levels
    constexpr int kLevels = (sizeof kBlanks - 1) / 4;
    // Depth 10 writes 32 blanks, then 8; zero or a negative depth writes none.
    for (; depth > 0; depth -= kLevels)
      Write(kBlanks, 4 * static_cast<std::size_t>(depth < kLevels ? depth : kLevels));
  }

  // Up to the first zero byte, as TinyXML's "%s" prints it.
  void Put(const char* text) { Write(text, std::strlen(text)); }
  void Write(const char* data, std::size_t size) {
    if (size == 0) return;
    if (text_ != nullptr) {
      text_->Append(data, size);
    } else {
      std::fwrite(data, 1, size, out_);
    }
  }

  std::FILE* const out_ = nullptr;
  PrintedText* const text_ = nullptr;  // when set, the printer writes here
};

}  // namespace

void PrintConfigDocument(const TiXmlDocument& document, std::FILE* out) {
  Printer(out).Document(document);
}

PrintedText::PrintedText(PrintedText&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
}

PrintedText::~PrintedText() { std::free(data_); }

void PrintedText::Append(const char* data, std::size_t size) {
  if (size > capacity_ - size_) {
    // Past a quarter of the address space nothing grows by four.
    if (size > SIZE_MAX / 4 - size_) throw std::bad_alloc();
    // Four times: each move to a new block holds the old text beside the new
    // one for that moment, and the pages of the new block that are not
    // written yet take no memory.
    std::size_t capacity = capacity_ < 1024 ? 4096 : capacity_ * 4;
    if (capacity < size_ + size) capacity = size_ + size;
    if (capacity > SIZE_MAX / 4) capacity = SIZE_MAX / 4;
    char* grown = static_cast<char*>(std::realloc(data_, capacity));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = grown;
    capacity_ = capacity;
  }
  std::memcpy(data_ + size_, data, size);
  size_ += size;
}

PrintedText PrintedConfigDocument(const TiXmlDocument& document) {
  PrintedText text;
  Printer(&text).Document(document);
  return text;
}

}  // namespace mavrelon
