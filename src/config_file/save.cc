#include "config_file/save.h"

#include <cstdio>
#include <memory>

#include <tinyxml.h>

#include "config_file/print.h"
#include "port/port.h"

namespace mavrelon {
namespace {

bool PrintAndCommit(const TiXmlDocument& document, std::unique_ptr<port::Replacement> replacement) {
  if (!replacement) return false;
  PrintConfigDocument(document, replacement->stream());
  if (std::ferror(replacement->stream()) != 0) return false;
  return replacement->Commit();
}

}  // namespace

// Printing into the target itself would empty it first: a full disk or a
// crash half-way would then lose the host's whole configuration.
bool SaveConfigFile(const TiXmlDocument& document, const wchar_t* path) {
  return PrintAndCommit(document, port::Replacement::Create(path));
}

bool SaveConfigFile(const TiXmlDocument& document, const port::OpenedFile& target) {
  return PrintAndCommit(document, port::Replacement::Create(target));
}

}  // namespace mavrelon
