// The path of the element that the import is handling, with what the rules
// ask of it.
#ifndef MAVRELON_IMPORT_ELEMENT_PATH_H_
#define MAVRELON_IMPORT_ELEMENT_PATH_H_

#include <cstddef>

#include "text/find.h"

namespace mavrelon {

// A backslash before each element name, from the top-level element down, as
// in \quorvane_configuration\wan_optimization\enabled: never longer than
// 259 characters. It changes only by appending a name and by cutting back to
// a length that it had, which lets it keep the search states of the rules'
// fixed patterns for every length at which a name ends: a section test looks
// at each character once, when it is appended, instead of searching the
// whole path for every element.
class ElementPath {
 public:
  // Room for 259 characters and the terminator.
  static constexpr std::size_t kSize = 260;
  static constexpr std::size_t kGuardSize = 8;

  // Appends a backslash and name (UTF-8, converted as Utf8ToWide converts
  // it, a name that the converter rejects as the empty name). False, and the
  // path as it was, when the result would not fit.
  bool Append(const char* name);
  // Back to a length that the path had, as length() gave it before appends.
  void CutTo(std::size_t length);
  // Empty, with every character and search state cleared.
  void Clear();

  const wchar_t* text() const { return text_; }
  std::size_t length() const { return length_; }

  // Each true when PathContains(text(), format, arguments) finds:
  // "\%s" with wan_optimization: a section anywhere, the reset's trigger;
  bool InAnySection() const;
  // "\%s\%s" with quorvane_configuration, partial_configuration;
  bool InPartialConfiguration() const;
  // "\%s\%s" with quorvane_configuration, wan_optimization: the module's own;
  bool InModuleSection() const;
  // "\%s" with tag.
  bool ContainsTag(const wchar_t* tag) const;

  // Bytes right after the text that nothing reads or writes: a write past the
  // end of the path lands here first. The fuzzers poison them for
  // AddressSanitizer; tests check that they stay zero.
  const unsigned char* guard() const { return guard_; }

 private:
  struct States {
    GrowingSearch::State any_section;
    GrowingSearch::State partial_configuration;
    GrowingSearch::State module_section;
  };

  alignas(8) wchar_t text_[kSize] = {};
  // No padding between: the text's size in bytes is a multiple of 8.
  alignas(8) unsigned char guard_[kGuardSize] = {};
  std::size_t length_ = 0;
  // states_[n]: the searches over the first n characters. Written when a name
  // ends at n; right for as long as the path is at least n long.
  States states_[kSize] = {};
};
static_assert(ElementPath::kSize * sizeof(wchar_t) % 8 == 0,
              "the guard must follow the text directly");

}  // namespace mavrelon

#endif  // MAVRELON_IMPORT_ELEMENT_PATH_H_
