#include "text/convert.h"

#include "port/port.h"

namespace mavrelon {
namespace {

// One shape for all three: ask for the size, allocate exactly that, convert.
// A rejected source (count 0 or less) gives one zero unit.
template <typename Unit, typename Source, typename Converter>
std::unique_ptr<Unit[]> ConvertWith(Converter convert, unsigned code_page, const Source* text) {
  const int count = convert(code_page, text, nullptr, 0);
  const std::size_t size = count > 0 ? static_cast<std::size_t>(count) : 1;
  std::unique_ptr<Unit[]> result(new Unit[size]());
  if (count > 0) convert(code_page, text, result.get(), count);
  return result;
}

}  // namespace

Utf8Text WideToUtf8(const wchar_t* text) {
  return ConvertWith<char>(port::WideToMultiByte, port::kCodePageUtf8, text);
}

WideText Utf8ToWide(const char* text) {
  return ConvertWith<wchar_t>(port::MultiByteToWide, port::kCodePageUtf8, text);
}

}  // namespace mavrelon
