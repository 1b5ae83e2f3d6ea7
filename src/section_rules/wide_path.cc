/*
 * Builds the running path one backslash and name at a time, and answers each test by searching the
 * whole path afresh.
 */
#include "section_rules/wide_path.h"

#include <cwchar>

#include "config_file/section_tags.h"
#include "section_rules/element_rules.h"
#include "text/convert.h"
#include "text/find.h"

namespace mavrelon::rules {

bool WidePath::Append(const char* name) {
  const WideText wide = Utf8ToWide(name);
  // The 1 counts the backslash: a four-character name adds 5. The length test precedes both
  // appends, so a refused name leaves text_ untouched.
  const std::size_t added = std::wcslen(wide.get()) + 1;
  if (text_.size() + added > kMaxPathLength) return false;
  text_ += L'\\';
  text_ += wide.get();
  return true;
}

bool WidePath::InAnySection() const {
  return PathContains(text(), L"\\%s", tags::kSection) != nullptr;
}

bool WidePath::InPartialConfiguration() const {
  return PathContains(text(), L"\\%s\\%s", tags::kRoot, tags::kPartialConfiguration) != nullptr;
}

bool WidePath::InModuleSection() const {
  return PathContains(text(), L"\\%s\\%s", tags::kRoot, tags::kSection) != nullptr;
}

bool WidePath::ContainsTag(const wchar_t* tag) const {
  return PathContains(text(), L"\\%s", tag) != nullptr;
}

}  // namespace mavrelon::rules
