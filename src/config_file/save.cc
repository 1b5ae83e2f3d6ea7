#include "config_file/save.h"

#include <cstdio>
#include <memory>

#include <tinyxml.h>

#include "config_file/print.h"
#include "config_file/reprint_check.h"
#include "port/port.h"

namespace mavrelon {
namespace {

// Judged before anything is made: a printed form that the loader would
// refuse is never saved, so every file saved loads again.
bool WithinLimits(const PrintedText& printed) {
  return PrintedPastLimits(printed).kind == MarkupFactKind::kNone;
}

bool WriteAndCommit(const PrintedText& printed, std::unique_ptr<port::Replacement> replacement) {
  if (!replacement) return false;
  std::FILE* const out = replacement->stream();
  if ((printed.size() != 0 &&
       std::fwrite(printed.data(), 1, printed.size(), out) != printed.size()) ||
      std::ferror(out) != 0)
    return false;
  return replacement->Commit();
}

}  // namespace

// Printing into the target itself would empty it first: a full disk or a
// crash half-way would then lose the host's whole configuration.
bool SaveConfigFile(const TiXmlDocument& document, const wchar_t* path) {
  const PrintedText printed = PrintedConfigDocument(document);
  return WithinLimits(printed) && WriteAndCommit(printed, port::Replacement::Create(path));
}

bool SaveConfigFile(const TiXmlDocument& document, const port::OpenedFile& target) {
  const PrintedText printed = PrintedConfigDocument(document);
  return WithinLimits(printed) && WriteAndCommit(printed, port::Replacement::Create(target));
}

}  // namespace mavrelon
