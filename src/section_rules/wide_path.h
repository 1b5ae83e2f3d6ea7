// The element path as a plain wide string, with the rules' tests made by
// PathContains itself: for a reader of a file that explains the rules. The
// import keeps its own ElementPath, which makes the same tests as it grows.
#ifndef MAVRELON_SECTION_RULES_WIDE_PATH_H_
#define MAVRELON_SECTION_RULES_WIDE_PATH_H_

#include <cstddef>
#include <string>

namespace mavrelon::rules {

class WidePath {
 public:
  // Appends a backslash and name (UTF-8, converted as Utf8ToWide converts
  // it). False, and the path as it was, when the result would be longer than
  // kMaxPathLength.
  bool Append(const char* name);
  // Back to a length that the path had.
  void CutTo(std::size_t length) { text_.resize(length); }

  const wchar_t* text() const { return text_.c_str(); }
  std::size_t length() const { return text_.size(); }

  bool InAnySection() const;
  bool InPartialConfiguration() const;
  bool InModuleSection() const;
  bool ContainsTag(const wchar_t* tag) const;

 private:
  std::wstring text_;
};

}  // namespace mavrelon::rules

#endif  // MAVRELON_SECTION_RULES_WIDE_PATH_H_
