#include "hostile_file_generator.h"

#include "config_file/load.h"
#include "config_file/tokenizer.h"

namespace mavrelon::bench {
namespace {

// Distinct names of two characters: the shortest that give each element of
// an element its own.
std::string ShortName(int i) {
  static const char kFirst[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
  static const char kSecond[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  return {kFirst[i / 36 % 53], kSecond[i % 36]};
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string Piece(Hostile shape, int level) {
  std::string piece;
  switch (shape) {
    case Hostile::kAttributes:
      // level: the attributes on each element, right below the root.
      piece = "<e";
      for (int i = 0; i < level; ++i) piece += " " + ShortName(i) + "=1";
      piece += "/>\n";
      break;
    case Hostile::kDeep: piece = Repeat("<d>", level) + Repeat("</d>", level) + "\n"; break;
    case Hostile::kDeepNodes: piece = "<!>"; break;
    case Hostile::kTextsAndNodes: piece = "x<!>"; break;
    case Hostile::kEmptyElements: piece = "<a/>"; break;
    case Hostile::kComments: piece = "<!---->"; break;
    case Hostile::kReferences: piece = "<t>" + Repeat("&#1;", 1000) + "</t>\n"; break;
  }
  return piece;
}

// The shape's pieces at `level` (for kDeep, in runs that long, right below
// the root; for the others, that many levels below it).
std::string Build(Hostile shape, std::size_t bytes, int level) {
  const std::string piece = Piece(shape, level);
  const int below = shape == Hostile::kDeep || shape == Hostile::kAttributes ? 0 : level - 1;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvane_configuration>\n" +
                    Repeat("<d>", below);
  const std::string close = Repeat("</d>", below) + "</quorvane_configuration>\n";
  out.reserve(bytes + piece.size() + close.size());
  while (out.size() + close.size() < bytes) out += piece;
  return out + close;
}

bool Loads(const std::string& text) {
  return MarkupWithin(text.data(), text.size(), kMaxNestingDepth, kMaxAttributesPerElement,
                      DepthBudget(text.size()), AttributePairBudget(text.size()));
}

}  // namespace

const char* NameOf(Hostile shape) {
  switch (shape) {
    case Hostile::kAttributes: return "attributes";
    case Hostile::kDeep: return "deep";
    case Hostile::kDeepNodes: return "deep-nodes";
    case Hostile::kTextsAndNodes: return "texts-and-nodes";
    case Hostile::kEmptyElements: return "empty-elements";
    case Hostile::kComments: return "comments";
    case Hostile::kReferences: return "references";
  }
  return "?";
}

std::string GenerateHostileFile(Hostile shape, std::size_t bytes, int* level) {
  // The deepest level that the limits let through (the root is one level
  // already); the depth sum grows with the level.
  int low = 1;
  int high = shape == Hostile::kAttributes ? kMaxAttributesPerElement : kMaxNestingDepth - 1;
  while (low < high) {
    const int middle = low + (high - low + 1) / 2;
    if (Loads(Build(shape, bytes, middle)))
      low = middle;
    else
      high = middle - 1;
  }
  if (level != nullptr) *level = low;
  return Build(shape, bytes, low);
}

}  // namespace mavrelon::bench
