#include "import/element_path.h"

#include <algorithm>
#include <cstdarg>
#include <string>

#include "config_file/section_tags.h"
#include "port/port.h"
#include "text/format.h"

namespace mavrelon {
namespace {

// Each pattern is what PathContains formats from the same format and
// arguments.
struct Patterns {
  GrowingSearch any_section{Pattern(L"\\%s", tags::kSection).c_str()};
  GrowingSearch partial_configuration{
      Pattern(L"\\%s\\%s", tags::kRoot, tags::kPartialConfiguration).c_str()};
  GrowingSearch module_section{Pattern(L"\\%s\\%s", tags::kRoot, tags::kSection).c_str()};

  static std::wstring Pattern(const wchar_t* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::wstring pattern = FormatWide(format, args);
    va_end(args);
    return pattern;
  }
};

// Made once, on the first use; constant after that.
const Patterns& RulePatterns() {
  static const Patterns patterns;
  return patterns;
}

}  // namespace

bool ElementPath::Append(const char* name) {
  const Patterns& patterns = RulePatterns();
  const std::size_t length = length_;
  if (length + 1 >= kSize) return false;
  // The name is converted straight into the room after the backslash, as
  // Utf8ToWide would convert it, without a buffer of its own for every element.
  wchar_t* const end = text_ + length;
  const int room = static_cast<int>(kSize - length - 1);
  // ASCII, which most names are, converts unit for unit without the general
  // decoder.
  int count = 0;
  const char* c = name;
  for (wchar_t* out = end + 1; count < room && static_cast<unsigned char>(*c) < 0x80; ++c) {
    *out++ = static_cast<wchar_t>(*c);
    ++count;
    if (*c == '\0') break;
  }
  if (count == room && name[count - 1] != '\0') {
    count = 0;  // too long for the room, as the converter finds it
  } else if (count == 0 || name[count - 1] != '\0') {
    count = port::MultiByteToWide(port::kCodePageUtf8, name, end + 1, room);
  }
  if (count <= 0) {
    // Too long for the room, or a name that the converter rejects, which
    // Utf8ToWide would have made the empty string.
    if (port::MultiByteToWide(port::kCodePageUtf8, name, nullptr, 0) > 0) return false;
    end[1] = L'\0';
    count = 1;
  }
  *end = L'\\';
  length_ = length + static_cast<std::size_t>(count);

  const std::size_t added = length_ - length;
  const States& before = states_[length];
  States& after = states_[length_];
  after.any_section = patterns.any_section.Advance(before.any_section, end, added);
  after.partial_configuration =
      patterns.partial_configuration.Advance(before.partial_configuration, end, added);
  after.module_section = patterns.module_section.Advance(before.module_section, end, added);
  return true;
}

void ElementPath::CutTo(std::size_t length) {
  text_[length] = L'\0';
  length_ = length;
}

void ElementPath::Clear() {
  std::fill(std::begin(text_), std::end(text_), L'\0');
  std::fill(std::begin(states_), std::end(states_), States{});
  length_ = 0;
}

bool ElementPath::InAnySection() const {
  return RulePatterns().any_section.Found(states_[length_].any_section);
}

bool ElementPath::InPartialConfiguration() const {
  return RulePatterns().partial_configuration.Found(states_[length_].partial_configuration);
}

bool ElementPath::InModuleSection() const {
  return RulePatterns().module_section.Found(states_[length_].module_section);
}

bool ElementPath::ContainsTag(const wchar_t* tag) const {
  return PathContains(text_, L"\\%s", tag) != nullptr;
}

}  // namespace mavrelon
