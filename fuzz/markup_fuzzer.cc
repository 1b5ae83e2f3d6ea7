// The loader's markup scan against TinyXML itself. Arbitrary bytes become
// the text that the loader would hand the parser; whatever the parse then
// returns, the tree it built nests no deeper, carries no more attributes on
// one element, and holds no greater sum of its nodes' depths than the scan
// counted, and the limit check refuses the text at one level, one attribute
// or one unit of that sum less than the tree has. Each input is checked
// in the C locale and in every Turkish one the machine has, where letter
// case is not ASCII's.
//
// And the tokenizer's verdict that TinyXML keeps the text whole, against
// TinyXML's tree: a text that the loader would take as loaded whole, and that
// the reprint check lets the export print, comes back from its printed form
// with every node of the tree (FirstDifference), and that form names every
// element and processing instruction that the text names (MissingMarkup):
// what TinyXML read over, gave up on or decoded as another character cannot
// pass as kept.
#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "config_file/load.h"
#include "config_file/print.h"
#include "config_file/reprint_check.h"
#include "config_file/tokenizer.h"
#include "fuzz_support.h"
#include "tree_compare.h"
#include "tree_extent.h"

namespace {

using mavrelon::MarkupExtent;

// TinyXML recurses once per level (parser and destructor); deeper texts are
// left out so that the parse stays within the fuzzer's stack.
constexpr int kModestDepth = 2000;

// As the loader prepares a file: a leading byte-order mark dropped, CR LF and
// lone CR made LF, the text ended at its first zero byte.
std::string LoaderText(const std::uint8_t* data, std::size_t size) {
  std::size_t i = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
  std::string text;
  text.reserve(size);
  for (; i < size && data[i] != 0; ++i) {
    if (data[i] != '\r') {
      text += static_cast<char>(data[i]);
      continue;
    }
    text += '\n';
    if (i + 1 < size && data[i + 1] == '\n') ++i;
  }
  return text;
}

std::vector<const char*>& Locales() {
  static std::vector<const char*> locales = {"C"};
  return locales;
}

std::string Detail(const MarkupExtent& scanned, const MarkupExtent& built) {
  return std::string(std::setlocale(LC_CTYPE, nullptr)) + ": scan: depth " +
         std::to_string(scanned.depth) + ", attributes " + std::to_string(scanned.attributes) +
         ", depth sum " + std::to_string(scanned.depth_sum) + ", attribute pairs " +
         std::to_string(scanned.attribute_pairs) + "; tree: depth " + std::to_string(built.depth) +
         ", attributes " + std::to_string(built.attributes) + ", depth sum " +
         std::to_string(built.depth_sum) + ", attribute pairs " +
         std::to_string(built.attribute_pairs);
}

std::string Printed(const TiXmlDocument& document) {
  std::FILE* file = std::tmpfile();
  FUZZ_CHECK(file != nullptr);
  mavrelon::PrintConfigDocument(document, file);
  std::string out;
  char buffer[4096];
  std::rewind(file);
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) out.append(buffer, n);
  std::fclose(file);
  return out;
}

// document is what TinyXML parsed from text (padded), stopping at stop.
void CheckKeptWhole(const std::string& text, const TiXmlDocument& document, const char* stop) {
  using mavrelon::MarkupFactKind;
  const mavrelon::MarkupFacts facts = mavrelon::ReadMarkup(
      text.data(), text.size(),
      {mavrelon::kMaxNestingDepth, mavrelon::kMaxAttributesPerElement,
       mavrelon::DepthBudget(text.size()), mavrelon::AttributePairBudget(text.size())});
  // As the loader decides on kLoadedWhole.
  if (facts.past_limit.kind != MarkupFactKind::kNone || document.Error()) return;
  if ((stop != nullptr && *stop != '\0') || (stop == nullptr && facts.gave_up_on_declaration))
    return;
  if (facts.not_kept.kind != MarkupFactKind::kNone || !mavrelon::ReadsBackAsPrinted(document))
    return;
  const std::string printed = Printed(document) + std::string(4, '\0');
  TiXmlDocument again;
  again.Parse(printed.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  FUZZ_CHECK_MSG(!again.Error(), std::string("the printed form: ") + again.ErrorDesc());
  const std::string difference = fuzz::FirstDifference(document, again);
  FUZZ_CHECK_MSG(difference.empty(), "judged kept whole, but " + difference);
  const std::string missing = fuzz::MissingMarkup(text, again, nullptr);
  FUZZ_CHECK_MSG(missing.empty(), "judged kept whole, but the printed form lacks <" + missing);
}

void Check(const std::string& text) {
  const MarkupExtent scanned = mavrelon::ScanMarkup(text.data(), text.size());
  if (scanned.depth > kModestDepth) return;

  // Zeros after the terminator, as the loader leaves them: TinyXML steps over
  // a final UTF-8 lead byte's announced bytes before it looks again.
  const std::string padded = text + std::string(4, '\0');
  TiXmlDocument document;
  const char* stop = document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  const MarkupExtent built = fuzz::TreeExtent(document);
  CheckKeptWhole(text, document, stop);

  FUZZ_CHECK_MSG(scanned.depth >= built.depth, Detail(scanned, built));
  FUZZ_CHECK_MSG(scanned.attributes >= built.attributes, Detail(scanned, built));
  FUZZ_CHECK_MSG(scanned.depth_sum >= built.depth_sum, Detail(scanned, built));
  FUZZ_CHECK_MSG(scanned.attribute_pairs >= built.attribute_pairs, Detail(scanned, built));
  if (built.depth > 0)
    FUZZ_CHECK(!mavrelon::MarkupWithin(text.data(), text.size(), built.depth - 1, INT_MAX));
  if (built.attributes > 0)
    FUZZ_CHECK(!mavrelon::MarkupWithin(text.data(), text.size(), INT_MAX, built.attributes - 1));
  if (built.depth_sum > 0)
    FUZZ_CHECK(
        !mavrelon::MarkupWithin(text.data(), text.size(), INT_MAX, INT_MAX, built.depth_sum - 1));
  if (built.attribute_pairs > 0)
    FUZZ_CHECK(!mavrelon::MarkupWithin(text.data(), text.size(), INT_MAX, INT_MAX, UINT64_MAX,
                                       built.attribute_pairs - 1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* name : {"tr_TR.UTF-8", "tr_TR.ISO-8859-9"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr) Locales().push_back(name);
  }
  std::setlocale(LC_CTYPE, "C");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = LoaderText(data, size);
  for (const char* name : Locales()) {
    std::setlocale(LC_CTYPE, name);
    Check(text);
  }
  std::setlocale(LC_CTYPE, "C");
  return 0;
}
