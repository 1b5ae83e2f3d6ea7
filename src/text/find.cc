#include "text/find.h"

#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <string>
#include <type_traits>

#include "text/format.h"

namespace mavrelon {
namespace {

using Unit = std::make_unsigned_t<wchar_t>;

bool IsAscii(wchar_t c) { return static_cast<Unit>(c) < 0x80; }

// Lower-casing maps one wide character to one, so comparing the lower-cased
// characters in place finds what a search of lower-cased copies finds, at the
// same offset, without making the copies.
wchar_t Lower(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c - L'A' + L'a');
  if (IsAscii(c)) return c;
  return static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
}

// The first position from text on whose character lower-cases to first (a
// lower-cased character), or null. An ASCII character lower-cases to first
// only when it is first or, for a letter, its capital, so only characters
// beyond ASCII need the C library; the element paths that this scans are
// mostly ASCII.
const wchar_t* FindLowered(const wchar_t* text, wchar_t first) {
  if (!IsAscii(first)) {
    for (; *text != 0; ++text)
      if (Lower(*text) == first) return text;
    return nullptr;
  }
  const wchar_t capital =
      first >= L'a' && first <= L'z' ? static_cast<wchar_t>(first - L'a' + L'A') : first;
  for (;; ++text) {
    const wchar_t c = *text;
    if (c == first || c == capital) return text;
    if (c == 0) return nullptr;
    if (!IsAscii(c) && Lower(c) == first) return text;
  }
}

}  // namespace

const wchar_t* FindNoCase(const wchar_t* text, const wchar_t* pattern) {
  if (text == nullptr) return nullptr;
  if (pattern == nullptr || *pattern == 0) return text;
  const wchar_t first = Lower(*pattern);
  for (const wchar_t* start = text; (start = FindLowered(start, first)) != nullptr; ++start) {
    const wchar_t* t = start + 1;
    const wchar_t* p = pattern + 1;
    while (*p != 0 && *t != 0 && Lower(*t) == Lower(*p)) ++t, ++p;
    if (*p == 0) return start;
    if (*t == 0) return nullptr;  // the rest of the text is shorter than the pattern
  }
  return nullptr;
}

bool EqualsNoCase(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr || b == nullptr) return false;
  while (*a != 0 && Lower(*a) == Lower(*b)) ++a, ++b;
  return *a == 0 && *b == 0;
}

const wchar_t* PathContains(const wchar_t* text, const wchar_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::wstring pattern = FormatWide(format, args);
  va_end(args);
  return FindNoCase(text, pattern.c_str());
}

GrowingSearch::GrowingSearch(const wchar_t* pattern) {
  for (const wchar_t* p = pattern; p != nullptr && *p != 0; ++p) lowered_ += Lower(*p);
  border_.assign(lowered_.size(), 0);
  State k = 0;
  for (std::size_t i = 1; i < lowered_.size(); ++i) {
    while (k > 0 && lowered_[i] != lowered_[k]) k = border_[k - 1];
    if (lowered_[i] == lowered_[k]) ++k;
    border_[i] = k;
  }
  const wchar_t first = lowered_.empty() ? L'\0' : lowered_[0];
  plain_first_ = first != L'\0' && IsAscii(first) && !(first >= L'a' && first <= L'z');
}

bool GrowingSearch::StaysEmpty(const wchar_t* added, std::size_t count) const {
  if (!plain_first_ || std::wmemchr(added + 1, lowered_[0], count - 1) != nullptr) return false;
  return added[0] != lowered_[0] || (lowered_.size() >= 2 && Lower(added[1]) != lowered_[1]);
}

GrowingSearch::State GrowingSearch::Advance(State state, const wchar_t* added,
                                            std::size_t count) const {
  // The element path's names mostly begin nothing that a rule looks for.
  if (state == kEmptyText && count >= 2 && StaysEmpty(added, count)) return kEmptyText;
  for (std::size_t i = 0; i < count && !Found(state); ++i) {
    const wchar_t c = Lower(added[i]);
    while (state > 0 && lowered_[state] != c) state = border_[state - 1];
    if (lowered_[state] == c) ++state;
  }
  return state;
}

}  // namespace mavrelon
