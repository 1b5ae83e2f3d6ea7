// Case-insensitive search, and the element-path test of the import rules.
#ifndef MAVRELON_TEXT_FIND_H_
#define MAVRELON_TEXT_FIND_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mavrelon {

// The first position in text where pattern occurs, ignoring case, or null.
// A null text gives null; a null or empty pattern gives text itself. The
// result points into the caller's text.
const wchar_t* FindNoCase(const wchar_t* text, const wchar_t* pattern);

// Whole strings equal, ignoring case as FindNoCase does. Null equals nothing.
bool EqualsNoCase(const wchar_t* a, const wchar_t* b);

// FindNoCase of text and the pattern that FormatWide makes of format and the
// arguments after it. A plain substring search: "\\%s" with L"wan_optimization"
// also matches a component named wan_optimization_old.
const wchar_t* PathContains(const wchar_t* text, const wchar_t* format, ...);

// FindNoCase with one fixed pattern, for a text that changes only at its end
// (the element path): the state of a prefix of the text carries over to every
// text that continues that prefix, so each character is looked at once, when
// it is added, instead of at every search. Found(Advance(kEmptyText, text,
// length)) is true exactly when FindNoCase(text, pattern) is not null.
class GrowingSearch {
 public:
  using State = std::uint32_t;  // the length of the pattern's longest prefix
                                // that ends the text; its whole length once found
  static constexpr State kEmptyText = 0;

  // Throws std::bad_alloc when memory runs out.
  explicit GrowingSearch(const wchar_t* pattern);

  // The state of the text continued by count more characters.
  State Advance(State state, const wchar_t* added, std::size_t count) const;
  bool Found(State state) const { return state == lowered_.size(); }

 private:
  // From the empty state, whether added (count >= 2) leaves it there
  // without a look at each character: only its first may begin the
  // pattern, and its second does not go on with it.
  bool StaysEmpty(const wchar_t* added, std::size_t count) const;

  std::wstring lowered_;
  // The pattern begins with a character that no other lower-cases to (ASCII,
  // not a letter): a search for it tells where a match may begin.
  bool plain_first_ = false;
  // border_[i]: the length of the longest proper prefix of the first i + 1
  // lower-cased characters that also ends them (Knuth-Morris-Pratt).
  std::vector<State> border_;
};

}  // namespace mavrelon

#endif  // MAVRELON_TEXT_FIND_H_
