// The store file: read whole, replaced whole.
//
// Readers take no lock: every write renames a complete new file over the
// store, so a reader sees one whole version. Writers hold the exclusive lock
// beside the store from their read to their rename, so no write is built on
// a version that another writer has already replaced.
#ifndef TARNEXA_STORE_H_
#define TARNEXA_STORE_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tarnexa/platform.h"
#include "tarnexa/settings_codec.h"

namespace tarnexa {

// The store's document as the file holds it now; a missing file is an empty
// object. False when the store cannot be located or read, nests deeper than
// kMaxStoreNesting, does not parse, or is not well formed (settings_codec.h);
// LastStoreProblem then says which, and where.
bool ReadStore(Json* document);

// The document that text holds, checked as ReadStore checks the file; else
// *problem, when given, says why: the parser's line and column, the nesting,
// or the field of the wrong type.
bool ParseStore(const std::string& text, Json* document, std::string* problem = nullptr);

// Why the last read or write of the store on this thread failed (kept until
// the next failure; the admin API's last store error).
void NoteStoreProblem(std::wstring why);
const std::wstring& LastStoreProblem();

// The store's lock, taken where the environment says the store is when the
// transaction begins, and held for the life of the object; every read and
// write through it is of that store.
class StoreTransaction {
 public:
  // Null when the store cannot be located, its folders made or its lock
  // taken; *error then says which.
  static std::unique_ptr<StoreTransaction> Begin(std::wstring* error);

  const std::wstring& path() const { return path_; }

  // The store's bytes now.
  platform::ReadResult Read(std::string* content) const;

  // Replaces the store with content in one step. content must be a store that
  // ReadStore accepts; otherwise, or when the write fails, false with *error,
  // and the file is byte for byte as it was.
  bool Replace(const std::string& content, std::wstring* error);
  // The same with document as this library prints it.
  bool Replace(const Json& document, std::wstring* error);

  enum class Outcome { kFailed, kDone, kNothingToDo };

  // Replaces the store with content, as Replace does, and keeps the store it
  // replaced in the backup beside it (store_backup.h) for Undo. kNothingToDo:
  // content is what the store holds (or neither exists), and neither file is
  // touched. kFailed: the store is as it was, and so is what Undo puts back.
  Outcome ReplaceKeepingBackup(const std::optional<std::string>& content, std::wstring* error);

  // Puts back the store that the last change replaced, as the backup holds it,
  // and keeps the store it replaces in its place, so that a second Undo takes
  // the first back. *restored: the store put back (none: no store file). With
  // dry_run nothing is written. kFailed: nothing to undo, a backup that is not
  // one or not of the store as it is now, or a write that failed; the store
  // and the backup are then as they were.
  Outcome Undo(bool dry_run, std::optional<std::string>* restored, std::wstring* error);

 private:
  StoreTransaction(std::wstring path, std::unique_ptr<platform::ExclusiveLock> lock)
      : path_(std::move(path)), lock_(std::move(lock)) {}
  bool Write(const std::string& content, std::wstring* error);

  std::wstring path_;
  std::unique_ptr<platform::ExclusiveLock> lock_;
};

// Reads the store as ReadStore does, under the lock, lets edit change the
// document and writes the result over the file; the folders above the store
// are made when missing. False when a step fails, edit returns false or
// leaves a document that is not well formed: the file is then byte for byte
// as it was.
bool UpdateStore(const std::function<bool(Json&)>& edit);

// How many writes of the store in this process have failed: every failed
// UpdateStore, and each write that an entry point gave up on because of an
// exception (CountWriteFailure). A host that lets a module write the store
// can tell from it whether every write the module asked for was made.
unsigned long StoreWriteFailures();
void CountWriteFailure();

// How many log lines in this process could not be written, for the same
// reason: a module does not look at what its log calls return.
unsigned long LogWriteFailures();
void CountLogWriteFailure();

}  // namespace tarnexa

#endif  // TARNEXA_STORE_H_
