#include "text/format.h"

#include <cstdarg>
#include <memory>
#include <new>

#include "port/port.h"

namespace mavrelon {

std::wstring FormatWide(const wchar_t* format, std::va_list args) {
  if (format == nullptr) return std::wstring();
  // Most paths and patterns fit here, so the common case takes nothing from
  // the heap.
  wchar_t local[kFormatLocalSize];
  std::va_list attempt;
  va_copy(attempt, args);
  int report = port::FormatCounted(local, kFormatLocalSize, format, attempt);
  va_end(attempt);
  if (report >= 0 && static_cast<std::size_t>(report) < kFormatLocalSize)
    return std::wstring(local, static_cast<std::size_t>(report));

  std::size_t size = kFormatLocalSize;
  for (;;) {
    // A formatter that reports the length it needs is taken at its word; one
    // that reports only "too long" makes the buffer double.
    size = report < 0 ? size * 2 : static_cast<std::size_t>(report) + 1;
    if (size > kFormatCeiling) return std::wstring();
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[size]());
    va_copy(attempt, args);
    report = port::FormatCounted(buffer.get(), size, format, attempt);
    va_end(attempt);
    if (report >= 0 && static_cast<std::size_t>(report) < size)
      return std::wstring(buffer.get(), static_cast<std::size_t>(report));
  }
}

std::wstring FormatWideIntoV(const wchar_t* format, std::va_list args) {
  if (format == nullptr) return std::wstring();
  // The last unit is never written, so every attempt holds a terminated text.
  for (std::size_t limit = 256;; limit *= 2) {
    if (limit > kFormatCeiling) return std::wstring();
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[limit + 1]());
    std::va_list attempt;
    va_copy(attempt, args);
    const int report = port::FormatCounted(buffer.get(), limit, format, attempt);
    va_end(attempt);
    if (report != -1) return std::wstring(buffer.get());
  }
}

std::wstring FormatWideInto(const wchar_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::wstring result = FormatWideIntoV(format, args);
  va_end(args);
  return result;
}

}  // namespace mavrelon
