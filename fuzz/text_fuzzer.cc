// The text utilities with arbitrary wide strings: case-insensitive search
// (FindNoCase, EqualsNoCase, the growing search of the element path and
// PathContains), the formatters, and the conversions. Each result is checked
// against a plain model of what it must give.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "text/convert.h"
#include "text/find.h"
#include "text/format.h"

namespace {

using mavrelon::GrowingSearch;

// Wide characters of every kind that matters: letters in both cases, the
// path's backslash, characters beyond ASCII with and without case,
// surrogates, values past U+10FFFF, and anything else.
wchar_t NextCharacter(FuzzedDataProvider& input) {
  static const wchar_t kInteresting[] = {L'\\', L'_',   L'%',  L'a',  L'A',  L'z',
                                         L'Z',  L'0',   L' ',  0xC4,  0xE4,  0x130,
                                         0x131, 0x212A, 0x3A3, 0x3C3, 0xFFFD};
  switch (input.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
    case 1:
    case 2: return static_cast<wchar_t>(input.ConsumeIntegralInRange<int>(1, 0x7F));
    case 3:
    case 4:
      return kInteresting[input.ConsumeIntegralInRange<std::size_t>(0,
                                                                    std::size(kInteresting) - 1)];
    case 5: return static_cast<wchar_t>(input.ConsumeIntegralInRange<std::uint32_t>(0x80, 0xFFFF));
    case 6:
      return static_cast<wchar_t>(input.ConsumeIntegralInRange<std::uint32_t>(0xD800, 0xDFFF));
    default: {
      const auto value = input.ConsumeIntegral<std::uint32_t>();
      return static_cast<wchar_t>(value == 0 ? 1 : value);
    }
  }
}

std::wstring NextString(FuzzedDataProvider& input, std::size_t limit) {
  std::wstring text;
  const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, limit);
  while (text.size() < length && input.remaining_bytes() > 0) text += NextCharacter(input);
  return text;
}

wchar_t ModelLower(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c - L'A' + L'a');
  return static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
}

std::wstring ModelLowered(const std::wstring& text) {
  std::wstring lowered = text;
  for (wchar_t& c : lowered) c = ModelLower(c);
  return lowered;
}

// FindNoCase as described: lower-cased copies, the first occurrence, and
// the same offset in the caller's text.
const wchar_t* ModelFind(const std::wstring& text, const std::wstring& pattern) {
  const std::size_t at = ModelLowered(text).find(ModelLowered(pattern));
  return at == std::wstring::npos ? nullptr : text.c_str() + at;
}

void CheckSearch(FuzzedDataProvider& input) {
  const std::wstring text = NextString(input, 300);
  const std::wstring pattern = NextString(input, 40);
  FUZZ_CHECK(mavrelon::FindNoCase(text.c_str(), pattern.c_str()) == ModelFind(text, pattern));
  FUZZ_CHECK(mavrelon::EqualsNoCase(text.c_str(), pattern.c_str()) ==
             (ModelLowered(text) == ModelLowered(pattern)));

  // The text grows in pieces, as the element path does, and is cut back;
  // the state kept for each length answers for the text of that length.
  const GrowingSearch search(pattern.c_str());
  std::vector<std::pair<std::size_t, GrowingSearch::State>> kept = {{0, GrowingSearch::kEmptyText}};
  std::wstring grown;
  while (grown.size() < text.size()) {
    if (kept.size() > 1 && input.ConsumeBool()) {
      kept.pop_back();
      grown.resize(kept.back().first);
    }
    const std::size_t piece = input.ConsumeIntegralInRange<std::size_t>(1, 12);
    const std::size_t count = std::min(piece, text.size() - grown.size());
    const std::size_t from = grown.size();
    grown.append(text, from, count);
    kept.emplace_back(grown.size(), search.Advance(kept.back().second, grown.data() + from, count));
    FUZZ_CHECK(search.Found(kept.back().second) == (ModelFind(grown, pattern) != nullptr));
  }

  FUZZ_CHECK(mavrelon::PathContains(text.c_str(), L"\\%s", pattern.c_str()) ==
             ModelFind(text, L"\\" + pattern));
  const std::wstring second = NextString(input, 20);
  FUZZ_CHECK(mavrelon::PathContains(text.c_str(), L"\\%s\\%s", pattern.c_str(), second.c_str()) ==
             ModelFind(text, L"\\" + pattern + L"\\" + second));
}

std::wstring Format(const wchar_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::wstring result = mavrelon::FormatWide(format, args);
  va_end(args);
  return result;
}

void CheckFormatting(FuzzedDataProvider& input) {
  // Literal text, with its percent signs written as "%%", comes out as it
  // went in, at every length around the formatters' buffer sizes.
  const std::wstring literal = NextString(input, 600);
  std::wstring format;
  for (const wchar_t c : literal) format += c == L'%' ? std::wstring(L"%%") : std::wstring(1, c);
  FUZZ_CHECK(Format(format.c_str()) == literal);
  FUZZ_CHECK(mavrelon::FormatWideInto(format.c_str()) == literal);
  FUZZ_CHECK(Format(L"%s", literal.c_str()) == literal);
  FUZZ_CHECK(mavrelon::FormatWideInto(L"<%s>", literal.c_str()) == L"<" + literal + L">");
  const auto number = input.ConsumeIntegral<std::uint32_t>();
  FUZZ_CHECK(mavrelon::FormatWideInto(L"%u", static_cast<unsigned>(number)) ==
             std::to_wstring(number));
}

// UTF-8 of a wide string, each unit that is no code point (a surrogate, a
// value past U+10FFFF) replaced by U+FFFD; wchar_t is a code point here.
std::string ModelUtf8(const std::wstring& text) {
  std::string out;
  for (const wchar_t unit : text) {
    std::uint32_t c = static_cast<std::uint32_t>(unit);
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Decoding as Unicode recommends: a well-formed sequence gives its code
// point; an ill-formed one gives U+FFFD for each maximal subpart (the longest
// start of a well-formed sequence), or for the single byte that starts none.
std::wstring ModelWide(const std::string& bytes) {
  std::wstring out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.c_str());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned b = p[i];
    if (b < 0x80) {
      out += static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    std::size_t need;
    unsigned low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
      need = 1;
    else if (b == 0xE0)
      need = 2, low = 0xA0;
    else if (b == 0xED)
      need = 2, high = 0x9F;
    else if (b >= 0xE1 && b <= 0xEF)
      need = 2;
    else if (b == 0xF0)
      need = 3, low = 0x90;
    else if (b == 0xF4)
      need = 3, high = 0x8F;
    else if (b >= 0xF1 && b <= 0xF3)
      need = 3;
    else {
      out += static_cast<wchar_t>(0xFFFD);
      ++i;
      continue;
    }
    std::uint32_t c = b & (need == 1 ? 0x1F : need == 2 ? 0x0F : 0x07);
    std::size_t taken = 1;
    for (; taken <= need && i + taken < n; ++taken) {
      const unsigned next = p[i + taken];
      if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) break;
      c = (c << 6) | (next & 0x3F);
    }
    out += taken == need + 1 ? static_cast<wchar_t>(c) : static_cast<wchar_t>(0xFFFD);
    i += taken;
  }
  return out;
}

void CheckConversions(FuzzedDataProvider& input) {
  const std::wstring wide = NextString(input, 200);
  const mavrelon::Utf8Text utf8 = mavrelon::WideToUtf8(wide.c_str());
  FUZZ_CHECK(utf8 != nullptr);
  FUZZ_CHECK(std::string(utf8.get()) == ModelUtf8(wide));

  std::string bytes = input.ConsumeRandomLengthString(200);
  bytes.resize(std::char_traits<char>::length(bytes.c_str()));  // up to its first zero
  const mavrelon::WideText back = mavrelon::Utf8ToWide(bytes.c_str());
  FUZZ_CHECK(back != nullptr);
  FUZZ_CHECK(std::wstring(back.get()) == ModelWide(bytes));
  const mavrelon::WideText round = mavrelon::Utf8ToWide(utf8.get());
  FUZZ_CHECK(round != nullptr && std::wstring(round.get()) == ModelWide(ModelUtf8(wide)));

  FUZZ_CHECK(mavrelon::WideToUtf8(nullptr) != nullptr && *mavrelon::WideToUtf8(nullptr).get() == 0);
  FUZZ_CHECK(mavrelon::Utf8ToWide(nullptr) != nullptr && *mavrelon::Utf8ToWide(nullptr).get() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: CheckSearch(input); break;
    case 1: CheckFormatting(input); break;
    default: CheckConversions(input); break;
  }
  return 0;
}
