#include "tarnexa/store.h"

#include <atomic>
#include <string>

#include "tarnexa/locations.h"

namespace tarnexa {
namespace {

std::atomic<unsigned long> write_failures{0};
std::atomic<unsigned long> log_write_failures{0};

bool ReadDocument(const std::wstring& path, Json* document) {
  std::string content;
  switch (platform::ReadWholeFile(path, &content)) {
    case platform::ReadResult::kMissing: *document = Json::object(); return true;
    case platform::ReadResult::kFailed: return false;
    case platform::ReadResult::kRead: break;
  }
  return ParseStore(content, document);
}

bool Update(const std::function<bool(Json&)>& edit) {
  std::wstring error;
  const auto transaction = StoreTransaction::Begin(&error);
  if (!transaction) return false;
  Json document;
  return ReadDocument(transaction->path(), &document) && edit(document) &&
         transaction->Replace(document, &error);
}

}  // namespace

bool ParseStore(const std::string& text, Json* document) {
  if (!WithinNestingLimit(text)) return false;
  *document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  return !document->is_discarded() && IsWellFormedStore(*document);
}

bool ReadStore(Json* document) {
  std::wstring path;
  return StorePath(&path) && ReadDocument(path, document);
}

std::unique_ptr<StoreTransaction> StoreTransaction::Begin(std::wstring* error) {
  std::wstring path;
  if (!StorePath(&path)) {
    *error = L"the store's location cannot be told";
    return nullptr;
  }
  const std::wstring directory = ParentDirectory(path);
  if (!directory.empty() && !platform::CreateDirectories(directory)) {
    *error = L"cannot make the folder " + directory + L" (" + platform::LastFileErrorText() + L")";
    return nullptr;
  }
  const std::wstring lock_path = LockPathFor(path);
  std::wstring why;
  auto lock = platform::ExclusiveLock::Acquire(lock_path, path, &why);
  if (!lock) {
    *error = L"cannot take the lock " + lock_path + L" (" + why + L")";
    return nullptr;
  }
  return std::unique_ptr<StoreTransaction>(new StoreTransaction(path, std::move(lock)));
}

platform::ReadResult StoreTransaction::Read(std::string* content) const {
  return platform::ReadWholeFile(path_, content);
}

bool StoreTransaction::Replace(const std::string& content, std::wstring* error) {
  Json document;
  if (!ParseStore(content, &document)) {
    *error = L"the new content is not a store that could be read back";
    return false;
  }
  return Write(content, error);
}

bool StoreTransaction::Replace(const Json& document, std::wstring* error) {
  if (!IsWellFormedStore(document)) {
    *error = L"the new settings are not a well-formed store";
    return false;
  }
  return Write(document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n", error);
}

bool StoreTransaction::Write(const std::string& content, std::wstring* error) {
  if (platform::ReplaceWholeFile(path_, content)) return true;
  *error = L"cannot replace " + path_ + L" (" + platform::LastFileErrorText() + L")";
  return false;
}

bool UpdateStore(const std::function<bool(Json&)>& edit) {
  const bool updated = Update(edit);
  if (!updated) CountWriteFailure();
  return updated;
}

void CountWriteFailure() { ++write_failures; }

unsigned long StoreWriteFailures() { return write_failures.load(); }

void CountLogWriteFailure() { ++log_write_failures; }

unsigned long LogWriteFailures() { return log_write_failures.load(); }

}  // namespace tarnexa
