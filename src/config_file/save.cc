#include "config_file/save.h"

#include <cstdio>
#include <memory>
#include <string>

#include <tinyxml.h>

#include "config_file/print.h"
#include "config_file/reprint_check.h"
#include "port/port.h"

namespace mavrelon {
namespace {

// Judged before anything is made: a printed form that the loader would
// refuse is never saved, so every file saved loads again.
bool PrintedWithinLimits(const TiXmlDocument& document, std::string* printed) {
  *printed = PrintedConfigDocument(document);
  return PrintedPastLimits(*printed).kind == MarkupFactKind::kNone;
}

bool WriteAndCommit(const std::string& printed, std::unique_ptr<port::Replacement> replacement) {
  if (!replacement) return false;
  std::FILE* const out = replacement->stream();
  if (std::fwrite(printed.data(), 1, printed.size(), out) != printed.size() ||
      std::ferror(out) != 0)
    return false;
  return replacement->Commit();
}

}  // namespace

// Printing into the target itself would empty it first: a full disk or a
// crash half-way would then lose the host's whole configuration.
bool SaveConfigFile(const TiXmlDocument& document, const wchar_t* path) {
  std::string printed;
  return PrintedWithinLimits(document, &printed) &&
         WriteAndCommit(printed, port::Replacement::Create(path));
}

bool SaveConfigFile(const TiXmlDocument& document, const port::OpenedFile& target) {
  std::string printed;
  return PrintedWithinLimits(document, &printed) &&
         WriteAndCommit(printed, port::Replacement::Create(target));
}

}  // namespace mavrelon
