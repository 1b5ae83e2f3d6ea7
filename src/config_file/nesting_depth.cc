// The scan follows TinyXML's own reading of markup: wherever TinyXML would
// open an element, so does the scan, so it can never count fewer levels than
// the parser is about to recurse into. Where TinyXML would stop with an
// error the scan may count more; that file fails to load either way.
#include "config_file/nesting_depth.h"

#include <cstring>

namespace mavrelon {
namespace {

class Scanner {
 public:
  Scanner(const char* text, std::size_t length) : p_(text), end_(text + length) {}

  bool Within(int limit) {
    int depth = 0;
    while (Find('<')) {
      if (StartsWith("<?xml", true)) {
        SkipDeclaration();
      } else if (StartsWith("<!--", false)) {
        SkipPast("-->");
      } else if (StartsWith("<![CDATA[", false)) {
        SkipPast("]]>");
      } else if (Peek(1) == '/' && depth > 0) {
        --depth;
        SkipPast(">");
      } else if (StartsName(Peek(1))) {
        ++p_;
        if (OpensElement() && ++depth > limit) return false;
      } else {
        SkipPast(">");  // a DOCTYPE, or what TinyXML keeps as an unknown node
      }
    }
    return true;
  }

 private:
  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }
  static bool StartsName(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 127;
  }
  static bool InName(char c) {
    return StartsName(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
  }
  static char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

  char Peek(std::size_t offset) const {
    return static_cast<std::size_t>(end_ - p_) > offset ? p_[offset] : '\0';
  }
  bool StartsWith(const char* literal, bool ignore_case) const {
    const std::size_t n = std::strlen(literal);
    if (static_cast<std::size_t>(end_ - p_) < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if ((ignore_case ? Lower(p_[i]) : p_[i]) != literal[i]) return false;
    return true;
  }
  // Moves to the next c; false (at the end) when there is none.
  bool Find(char c) {
    const void* hit = std::memchr(p_, c, static_cast<std::size_t>(end_ - p_));
    p_ = hit != nullptr ? static_cast<const char*>(hit) : end_;
    return hit != nullptr;
  }
  void SkipPast(const char* literal) {
    const std::size_t n = std::strlen(literal);
    for (;; ++p_) {
      if (!Find(literal[0])) return;
      if (StartsWith(literal, false)) {
        p_ += n;
        return;
      }
    }
  }
  void SkipSpace() {
    while (p_ < end_ && IsSpace(*p_)) ++p_;
  }
  // After '=': a quoted value is read to its closing quote, so markup inside
  // it is not counted. Anything else is left to the caller's scan.
  void SkipQuotedValue() {
    SkipSpace();
    if (p_ < end_ && (*p_ == '"' || *p_ == '\'')) {
      const char quote = *p_++;
      p_ = Find(quote) ? p_ + 1 : end_;
    }
  }

  // From the name of a start tag to the end of the tag. True when the tag
  // opens an element (">"), false for an empty-element tag ("/>") or a tag
  // that never ends.
  bool OpensElement() {
    while (p_ < end_) {
      const char c = *p_++;
      if (c == '>') return true;
      if (c == '/' && p_ < end_ && *p_ == '>') {
        ++p_;
        return false;
      }
      if (c == '=') SkipQuotedValue();
    }
    return false;
  }

  // TinyXML reads quotes in a declaration only for version, encoding and
  // standalone; any other word ends at white space or '>'.
  void SkipDeclaration() {
    p_ += 5;
    while (p_ < end_) {
      if (*p_ == '>') {
        ++p_;
        return;
      }
      SkipSpace();
      if (StartsWith("version", true) || StartsWith("encoding", true) ||
          StartsWith("standalone", true)) {
        while (p_ < end_ && InName(*p_)) ++p_;
        SkipSpace();
        if (p_ >= end_ || *p_ != '=') return;  // TinyXML stops with an error
        ++p_;
        SkipQuotedValue();
        while (p_ < end_ && !IsSpace(*p_) && *p_ != '/' && *p_ != '>') ++p_;
      } else {
        while (p_ < end_ && *p_ != '>' && !IsSpace(*p_)) ++p_;
      }
    }
  }

  const char* p_;
  const char* end_;
};

}  // namespace

bool NestingWithin(const char* text, std::size_t length, int limit) {
  return Scanner(text, length).Within(limit);
}

}  // namespace mavrelon
