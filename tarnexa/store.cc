#include "tarnexa/store.h"

#include <string>

#include "tarnexa/locations.h"
#include "tarnexa/platform.h"

namespace tarnexa {
namespace {

bool ReadDocument(const std::wstring& path, Json* document) {
  std::string content;
  switch (platform::ReadWholeFile(path, &content)) {
    case platform::ReadResult::kMissing: *document = Json::object(); return true;
    case platform::ReadResult::kFailed: return false;
    case platform::ReadResult::kRead: break;
  }
  *document = Json::parse(content, nullptr, /*allow_exceptions=*/false);
  return !document->is_discarded() && IsWellFormedStore(*document);
}

}  // namespace

bool ReadStore(Json* document) {
  std::wstring path;
  return StorePath(&path) && ReadDocument(path, document);
}

bool UpdateStore(const std::function<bool(Json&)>& edit) {
  std::wstring path;
  if (!StorePath(&path)) return false;
  const std::wstring directory = ParentDirectory(path);
  if (!directory.empty() && !platform::CreateDirectories(directory)) return false;
  const auto lock = platform::ExclusiveLock::Acquire(LockPathFor(path));
  if (!lock) return false;
  Json document;
  if (!ReadDocument(path, &document) || !edit(document) || !IsWellFormedStore(document))
    return false;
  const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  return platform::ReplaceWholeFile(path, text);
}

}  // namespace tarnexa
