// Case-insensitive search, and the element-path test of the import rules.
#ifndef MAVRELON_TEXT_FIND_H_
#define MAVRELON_TEXT_FIND_H_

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

}  // namespace mavrelon

#endif  // MAVRELON_TEXT_FIND_H_
