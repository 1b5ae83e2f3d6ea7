#include "hostile_file_generator.h"

#include "config_file/load.h"

namespace mavrelon::bench {
namespace {

// Distinct names of two characters: the shortest that give each element of
// an element its own.
std::string ShortName(int i) {
  static const char kFirst[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
  static const char kSecond[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  return {kFirst[i / 36 % 53], kSecond[i % 36]};
}

std::string Piece(Hostile shape) {
  std::string piece;
  switch (shape) {
    case Hostile::kAttributes:
      piece = "<e";
      for (int i = 0; i < kMaxAttributesPerElement; ++i) piece += " " + ShortName(i) + "=1";
      piece += "/>\n";
      break;
    case Hostile::kDeep:
      // The root is one level already.
      for (int i = 1; i < kMaxNestingDepth; ++i) piece += "<d>";
      for (int i = 1; i < kMaxNestingDepth; ++i) piece += "</d>";
      piece += "\n";
      break;
    case Hostile::kDeepNodes: piece = "<!>"; break;
    case Hostile::kEmptyElements: piece = "<a/>"; break;
    case Hostile::kComments: piece = "<!---->"; break;
    case Hostile::kReferences:
      piece = "<t>";
      for (int i = 0; i < 1000; ++i) piece += "&#1;";
      piece += "</t>\n";
      break;
  }
  return piece;
}

}  // namespace

const char* NameOf(Hostile shape) {
  switch (shape) {
    case Hostile::kAttributes: return "attributes";
    case Hostile::kDeep: return "deep";
    case Hostile::kDeepNodes: return "deep-nodes";
    case Hostile::kEmptyElements: return "empty-elements";
    case Hostile::kComments: return "comments";
    case Hostile::kReferences: return "references";
  }
  return "?";
}

std::string GenerateHostileFile(Hostile shape, std::size_t bytes) {
  const std::string piece = Piece(shape);
  std::string close = "</quorvane_configuration>\n";
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvane_configuration>\n";
  if (shape == Hostile::kDeepNodes) {
    for (int i = 1; i < kMaxNestingDepth; ++i) {
      out += "<d>";
      close.insert(0, "</d>");
    }
  }
  out.reserve(bytes + piece.size() + close.size());
  while (out.size() + close.size() < bytes) out += piece;
  return out + close;
}

}  // namespace mavrelon::bench
