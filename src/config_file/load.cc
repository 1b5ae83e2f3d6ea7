#include "config_file/load.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "config_file/prepared_text.h"
#include "config_file/tinyxml_places.h"
#include "config_file/tokenizer.h"
#include "port/port.h"

namespace mavrelon {
namespace {

// Zero bytes after the terminator of the text. In a document read as UTF-8,
// TinyXML steps over as many bytes as a lead byte announces before it looks
// at any of them again, so a text that ends in a lead byte would have it read
// past the end of the buffer; here it reads zeros and stops.
constexpr std::size_t kPadding = 4;

bool OnlyBlank(const unsigned char* bytes, std::size_t size) {
  return std::all_of(bytes, bytes + size, IsBlank);
}

void Place(const char* text, std::size_t size, std::size_t offset, LoadResult* result) {
  result->fact.offset = offset;
  LineAndColumn(text, size, offset, &result->line, &result->column);
}

LoadOutcome Load(TiXmlDocument& document, port::OpenedFile& opened, LoadResult* result,
                 std::string* text_read) {
  File file(opened.ReleaseStream());
  if (file == nullptr)
    return opened.state() == port::PathState::kMissing ? LoadOutcome::kMissing
                                                       : LoadOutcome::kUnreadable;
  document.Clear();

  if (std::fseek(file.get(), 0, SEEK_END) != 0) return LoadOutcome::kUnreadable;
  const long length = std::ftell(file.get());
  if (length < 0) return LoadOutcome::kUnreadable;

  unsigned char head[3];
  const std::size_t head_size = std::min(sizeof head, static_cast<std::size_t>(length));
  if (std::fseek(file.get(), 0, SEEK_SET) != 0 ||
      std::fread(head, 1, head_size, file.get()) != head_size)
    return LoadOutcome::kUnreadable;
  const long start =
      head_size == sizeof head && std::memcmp(head, kByteOrderMark, sizeof head) == 0 ? 3 : 0;
  if (length <= 3)  // a mark cut short ("EF BB") is no mark, nor blank
    return OnlyBlank(head + start, head_size - static_cast<std::size_t>(start))
               ? LoadOutcome::kBlank
               : LoadOutcome::kTooShort;

  // Not a std::string: its resize would fill the whole text with zeros
  // before the read overwrites them.
  const std::size_t size = static_cast<std::size_t>(length - start);
  std::unique_ptr<char[]> text(new char[size + kPadding]);
  if (std::fseek(file.get(), start, SEEK_SET) != 0 ||
      (size != 0 && std::fread(text.get(), 1, size, file.get()) != size))
    return LoadOutcome::kUnreadable;
  // Told from the bytes after the mark as they are: a zero byte ends the text
  // but is no blank, nor is a second mark.
  const bool blank = OnlyBlank(reinterpret_cast<const unsigned char*>(text.get()), size);
  bool cut = false;
  const std::size_t kept = NormaliseLineEnds(text.get(), size, &cut);
  std::memset(text.get() + kept, 0, kPadding);  // the terminator and the padding
  if (text_read != nullptr) text_read->assign(text.get(), kept);
  result->cut_at_zero = cut;

  MarkupFacts facts = ReadMarkup(text.get(), kept, LoadLimits(kept));
  if (facts.past_limit.kind != MarkupFactKind::kNone) {
    result->fact = std::move(facts.past_limit);
    Place(text.get(), kept, result->fact.offset, result);
    return LoadOutcome::kPastMarkupLimits;
  }
  const char* stop = document.Parse(text.get(), nullptr, TIXML_ENCODING_UNKNOWN);
  if (document.Error()) return blank ? LoadOutcome::kBlank : LoadOutcome::kNotWellFormed;
  // Without an error, the parser gives the end, or null, when it took in
  // everything; it gives null too when it gave up on a declaration.
  const bool stopped_short = stop != nullptr && *stop != '\0';
  if (stopped_short || cut)
    Place(text.get(), kept, stopped_short ? static_cast<std::size_t>(stop - text.get()) : kept,
          result);
  if (document.FirstChildElement() == nullptr &&
      (stopped_short || (stop == nullptr && facts.gave_up_on_declaration)))
    return LoadOutcome::kStoppedBeforeAnyElement;  // the tree would hold nothing of the file
  if (stopped_short || cut) return LoadOutcome::kLoadedPartly;
  if (facts.not_kept.kind != MarkupFactKind::kNone) {
    result->fact = std::move(facts.not_kept);
    Place(text.get(), kept, result->fact.offset, result);
    return LoadOutcome::kLoadedPartly;
  }
  return LoadOutcome::kLoadedWhole;
}

}  // namespace

MarkupLimits LoadLimits(std::size_t length) {
  return {kMaxNestingDepth, kMaxAttributesPerElement, DepthBudget(length),
          AttributePairBudget(length)};
}

LoadOutcome LoadConfigFileOutcome(TiXmlDocument& document, const wchar_t* path) {
  port::OpenedFile opened(path);
  return LoadConfigFileOutcome(document, opened);
}

LoadResult LoadConfigFileResult(TiXmlDocument& document, const wchar_t* path) {
  port::OpenedFile opened(path);
  return LoadConfigFileResult(document, opened);
}

LoadResult LoadConfigFileResult(TiXmlDocument& document, port::OpenedFile& opened) {
  return LoadConfigFileResult(document, opened, nullptr);
}

LoadResult LoadConfigFileResult(TiXmlDocument& document, const wchar_t* path, std::string* text) {
  port::OpenedFile opened(path);
  return LoadConfigFileResult(document, opened, text);
}

LoadResult LoadConfigFileResult(TiXmlDocument& document, port::OpenedFile& opened,
                                std::string* text) {
  if (text != nullptr) text->clear();
  LoadResult result;
  result.outcome = Load(document, opened, &result, text);
  return result;
}

LoadOutcome LoadConfigFileOutcome(TiXmlDocument& document, port::OpenedFile& opened) {
  return LoadConfigFileResult(document, opened).outcome;
}

bool LoadConfigFile(TiXmlDocument& document, const wchar_t* path, bool* read_whole) {
  port::OpenedFile opened(path);
  return LoadConfigFile(document, opened, read_whole);
}

bool LoadConfigFile(TiXmlDocument& document, port::OpenedFile& opened, bool* read_whole) {
  const LoadOutcome outcome = LoadConfigFileOutcome(document, opened);
  if (read_whole != nullptr) *read_whole = outcome == LoadOutcome::kLoadedWhole;
  return outcome == LoadOutcome::kLoadedWhole || outcome == LoadOutcome::kLoadedPartly;
}

}  // namespace mavrelon
