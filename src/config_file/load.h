// Reading a configuration file into a TinyXML document.
#ifndef MAVRELON_CONFIG_FILE_LOAD_H_
#define MAVRELON_CONFIG_FILE_LOAD_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "config_file/tokenizer.h"

class TiXmlDocument;

namespace mavrelon {
namespace port {
class OpenedFile;
}

// Elements nested deeper than this are refused before the parser sees them:
// TinyXML's parser, printer and destructor recurse once per level.
constexpr int kMaxNestingDepth = 256;
// Nor is an element with more attributes than this: TinyXML compares each
// new attribute's name with every earlier one's.
constexpr int kMaxAttributesPerElement = 256;
// Nor is a text whose nodes' depths add up to more than DepthBudget(its
// length): TinyXML walks from each node it reads up to the document, and its
// printer indents each node by its depth. The allowance keeps small files
// free to nest to the limit.
constexpr std::uint64_t kDepthBudgetPerByte = 1;
constexpr std::uint64_t kDepthBudgetAllowance = 131072;
constexpr std::uint64_t DepthBudget(std::size_t length) {
  return kDepthBudgetPerByte * length + kDepthBudgetAllowance;
}
// Nor one whose elements' attribute pairs (TinyXML compares each new
// attribute's name with every earlier one's) add up to more than
// AttributePairBudget(its length); the allowance lets a few elements carry as
// many attributes as the limit allows.
constexpr std::uint64_t kAttributePairBudgetPerByte = 4;
constexpr std::uint64_t kAttributePairBudgetAllowance = 65536;
constexpr std::uint64_t AttributePairBudget(std::size_t length) {
  return kAttributePairBudgetPerByte * length + kAttributePairBudgetAllowance;
}

// The limits above for a text of length bytes, as the loader reads it (after
// the byte-order mark, line ends made LF): what it judges a file by, and the
// save a printed document.
MarkupLimits LoadLimits(std::size_t length);

// Why a file did or did not load into a document.
enum class LoadOutcome {
  kLoadedWhole,  // the tree holds everything the file held
  // Loaded, but the tree lacks or changes part of the file: the parser
  // stopped short after the root, a zero byte cut the text, or TinyXML did
  // not keep a declaration or a reference as written (MarkupFactKind).
  kLoadedPartly,
  kMissing,  // nothing at the path
  // Nothing but a byte-order mark and white space as TinyXML counts it in the
  // C locale (blank, tab, LF, VT, FF, CR); the empty file too.
  kBlank,
  kUnreadable,  // cannot be reached, opened or read, or not a regular file
  kTooShort,    // 3 bytes or fewer, and not blank
  kPastMarkupLimits,
  kNotWellFormed,
  // The parser stopped short of the end without an error before it read any
  // element (at the "]>" that ends a DOCTYPE's internal subset, at a
  // declaration that it gave up on).
  kStoppedBeforeAnyElement,
};

// The outcome, and for kPastMarkupLimits the limit passed, for kLoadedPartly
// what TinyXML did not keep as written (kNone when the parser stopped short
// or a zero byte cut the text: there the place is where the tree ends; so too
// for kStoppedBeforeAnyElement, which has none when the parser gave up on a
// declaration at the end), each with its place in the text that the parser read (after the
// byte-order mark, line ends made LF): offset from 0, line and column (in bytes) from 1.
struct LoadResult {
  LoadOutcome outcome = LoadOutcome::kUnreadable;
  MarkupFact fact;
  int line = 0;
  int column = 0;
  // A zero byte ended the text before the end of the file (kLoadedPartly
  // with the place at the end of the text, when the parser did not stop
  // short before it).
  bool cut_at_zero = false;
};

// Fills document from the file, whose stream it reads and closes, and tells
// how that went; the rules of LoadConfigFile below, which loads exactly on
// kLoadedWhole and kLoadedPartly.
LoadResult LoadConfigFileResult(TiXmlDocument& document, port::OpenedFile& file);
LoadResult LoadConfigFileResult(TiXmlDocument& document, const wchar_t* path);
// The same, and in *text the text that the parser read (empty when it read
// none), for the places of the tree's nodes (TinyXmlPlaces).
LoadResult LoadConfigFileResult(TiXmlDocument& document, port::OpenedFile& file, std::string* text);
LoadResult LoadConfigFileResult(TiXmlDocument& document, const wchar_t* path, std::string* text);
LoadOutcome LoadConfigFileOutcome(TiXmlDocument& document, port::OpenedFile& file);
// The same from the file at path, opened by exactly that path.
LoadOutcome LoadConfigFileOutcome(TiXmlDocument& document, const wchar_t* path);

// Fills document from the file at path (opened by exactly that path) and
// gives true when it was read and parsed without error. Every node that the
// document held is removed first, once the file is open. A file of 3 bytes or
// fewer is refused as empty; a leading UTF-8 byte-order mark is dropped before
// parsing (so the document is never marked as having one); CR LF and lone CR
// become LF; the text ends at its first zero byte. The encoding is detected
// from the declaration. After a parse error the document keeps what was read
// before it; after any earlier failure it has no nodes. A file from which the
// parser read no element before it stopped short of the end without an error
// (at the "]>" that ends a DOCTYPE's internal subset, at a declaration that
// it gave up on) does not load either: the tree would hold nothing of it.
//
// read_whole, when given, tells after a successful load whether the tree
// holds everything the file held. TinyXML stops without an error at markup
// that it cannot place (text after the root), gives up on or reads over parts
// of declarations and decodes some character references as other characters
// (ReadMarkup), and the text ends at a zero byte: saving such a tree would
// drop or change the rest of the file.
bool LoadConfigFile(TiXmlDocument& document, const wchar_t* path, bool* read_whole = nullptr);
// The same from a file already opened, whose stream it reads and closes.
bool LoadConfigFile(TiXmlDocument& document, port::OpenedFile& file, bool* read_whole = nullptr);

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_LOAD_H_
