/*
 * Loads a configuration file and walks its elements, turning each one handed over into an
 * ImportConfig call whose nonzero result counts as taken in.
 */
#include "import/document_walk.h"

#include <tinyxml.h>

#include "config_file/load.h"
#include "host/host.h"
#include "import/import_rules.h"
#include "section_rules/walk.h"

namespace mavrelon {
namespace {

struct Handler {
  ImportCall& call;
  bool Handle(const TiXmlElement& element, const char* text, int /*depth*/) {
    return ImportConfig(call, element.Value(), text) != 0;
  }
  void PassOver(const TiXmlElement& /*element*/, int /*depth*/) {}
};

}  // namespace

bool ImportDocument(ImportCall& call, const wchar_t* path) {
  TiXmlDocument document;
  if (!LoadConfigFile(document, path)) return false;

  // Comes before the walk, so that a field no element sets starts from its stored value when the
  // section is stored.
  call.imported_settings.Fetch();
  Handler handler{call};
  if (!rules::WalkDocument(document, call.element_path, handler))
    host::LogLine(call.log_session, L"The %s module configuration was not found.", L"mavrelon");
  return true;
}

}  // namespace mavrelon
