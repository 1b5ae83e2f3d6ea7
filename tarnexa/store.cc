#include "tarnexa/store.h"

#include <atomic>
#include <string>

#include "port/port.h"
#include "tarnexa/locations.h"

namespace tarnexa {
namespace {

// Atomic because any thread may count a failure, unlike last_problem, which each thread has to
// itself.
std::atomic<unsigned long> write_failures{0};
std::atomic<unsigned long> log_write_failures{0};

thread_local std::wstring last_problem;

// Gives false after noting why.
bool Failed(std::wstring why) {
  NoteStoreProblem(std::move(why));
  return false;
}

std::wstring Wide(const std::string& text) {
  std::wstring wide;
  return mavrelon::port::WideFromUtf8(text, &wide) ? wide : std::wstring(text.begin(), text.end());
}

bool ReadDocument(const std::wstring& path, Json* document) {
  std::wstring why;
  if (platform::IsPlantedStore(path, &why))
    return Failed(L"cannot use " + path + L" (" + why + L")");
  std::string content;
  switch (platform::ReadWholeFile(path, &content)) {
    case platform::ReadResult::kMissing: *document = Json::object(); return true;
    case platform::ReadResult::kFailed:
      return Failed(L"cannot read " + path + L" (" + platform::LastFileErrorText() + L")");
    case platform::ReadResult::kRead: break;
  }
  std::string problem;
  if (!ParseStore(content, document, &problem)) return Failed(Wide(problem));
  return true;
}

bool Update(const std::function<bool(Json&)>& edit) {
  std::wstring error;
  // Taken before the read and held by this local until return, so edit runs under the lock too.
  const auto transaction = StoreTransaction::Begin(&error);
  if (!transaction) return Failed(error);
  Json document;
  // ReadDocument has already noted its reason, so a plain false is enough.
  if (!ReadDocument(transaction->path(), &document)) return false;
  if (!edit(document)) return Failed(L"the change was refused");
  return transaction->Replace(document, &error) || Failed(error);
}

// The parser's own account, "at line L, column C: syntax error ...": the line
// and the byte it stopped at, both from 1. The text it last read is left out
// (any bytes of the file, of any length).
std::string SyntaxProblem(const Json::parse_error& error) {
  std::string what = error.what();
  const std::string::size_type at = what.find("at line ");
  if (at != std::string::npos) what.erase(0, at);
  const std::string::size_type last_read = what.find("; last read:");
  if (last_read != std::string::npos) {
    const std::string::size_type expected = what.find("; expected", last_read);
    what.erase(last_read, expected == std::string::npos ? std::string::npos : expected - last_read);
  }
  return "not valid JSON " + what;
}

}  // namespace

void NoteStoreProblem(std::wstring why) { last_problem = std::move(why); }

// The reference is to this thread's own string, which its next failure overwrites; copy it to keep
// it.
const std::wstring& LastStoreProblem() { return last_problem; }

// On false, *document may already hold a value that parsed but is not well formed, so callers must
// not use it.
bool ParseStore(const std::string& text, Json* document, std::string* problem) {
  std::string why;
  if (!WithinNestingLimit(text)) {
    why = "nested deeper than " + std::to_string(kMaxStoreNesting) + " levels";
  } else {
    try {
      *document = Json::parse(text);
    } catch (const Json::parse_error& error) {
      why = SyntaxProblem(error);
    }
    // An empty why means that parsing succeeded, since SyntaxProblem always returns some text.
    if (why.empty() && IsWellFormedStore(*document, &why)) return true;
  }
  if (problem != nullptr) *problem = why;
  return false;
}

bool ReadStore(Json* document) {
  std::wstring path;
  if (!StorePath(&path)) return Failed(L"the store's location cannot be told");
  return ReadDocument(path, document);
}

std::unique_ptr<StoreTransaction> StoreTransaction::Begin(std::wstring* error) {
  std::wstring path;
  if (!StorePath(&path)) {
    *error = L"the store's location cannot be told";
    return nullptr;
  }
  // Only the host library's own location is made: a folder that the user
  // named and that is missing is more likely mistyped than meant.
  const std::wstring directory = ParentDirectory(path);
  if (!directory.empty() && StoreIsAtDefaultLocation() && !platform::CreateDirectories(directory)) {
    *error = L"cannot make the folder " + directory + L" (" + platform::LastFileErrorText() + L")";
    return nullptr;
  }
  if (!directory.empty() && !platform::IsFolder(directory)) {
    *error = L"cannot use the store " + path + L" (there is no folder " + directory +
             L"; only the default location's folders are made)";
    return nullptr;
  }
  // Before the lock, which would otherwise be made where the link points.
  std::wstring why;
  if (platform::IsPlantedStore(path, &why)) {
    *error = L"cannot use the store " + path + L" (" + why + L")";
    return nullptr;
  }
  if (platform::IsNewFileThroughLink(path, &why)) {
    *error = L"cannot make the store " + path + L" (" + why + L")";
    return nullptr;
  }
  const std::wstring lock_path = LockPathFor(path);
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

// The parsed document serves only as a check; the caller's bytes are written as given, layout
// included.
bool StoreTransaction::Replace(const std::string& content, std::wstring* error) {
  Json document;
  std::string problem;
  if (!ParseStore(content, &document, &problem)) {
    *error = L"the new content is not a store that could be read back: " + Wide(problem);
    return false;
  }
  return Write(content, error);
}

bool StoreTransaction::Replace(const Json& document, std::wstring* error) {
  if (!IsWellFormedStore(document)) {
    *error = L"the new settings are not a well-formed store";
    return false;
  }
  // Invalid UTF-8 in a string becomes U+FFFD here, where the default handler would throw. Other
  // non-ASCII text is written unescaped.
  return Write(document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n", error);
}

// Does not look at content, so each caller has to check it first.
bool StoreTransaction::Write(const std::string& content, std::wstring* error) {
  if (platform::ReplaceWholeFile(path_, content)) return true;
  *error = L"cannot replace " + path_ + L" (" + platform::LastFileErrorText() + L")";
  return false;
}

bool UpdateStore(const std::function<bool(Json&)>& edit) {
  const bool updated = Update(edit);
  // An exception passes this line uncounted, so an entry point that catches one calls
  // CountWriteFailure itself.
  if (!updated) CountWriteFailure();
  return updated;
}

void CountWriteFailure() { ++write_failures; }

unsigned long StoreWriteFailures() { return write_failures.load(); }

void CountLogWriteFailure() { ++log_write_failures; }

unsigned long LogWriteFailures() { return log_write_failures.load(); }

}  // namespace tarnexa
