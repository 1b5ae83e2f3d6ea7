#include "tarnexa/store_backup.h"

#include <cstdio>

#include "port/port.h"
#include "tarnexa/platform.h"
#include "tarnexa/store.h"

namespace tarnexa {
namespace {

using mavrelon::port::OpenedFile;
using mavrelon::port::PathState;
using mavrelon::port::Replacement;

bool IsFileText(const Json& value) { return value.is_null() || value.is_string(); }

// Null stands for no file, which differs from an empty string, a file with no bytes. AsJson is the
// reverse.
std::optional<std::string> FileText(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return value.get<std::string>();
}

Json AsJson(const std::optional<std::string>& bytes) { return bytes ? Json(*bytes) : Json(); }

// What was found at a name, with its stream closed: on Windows an open
// stream keeps a replacement from renaming over the file.
OpenedFile WithoutStream(OpenedFile file) {
  if (std::FILE* stream = file.ReleaseStream()) std::fclose(stream);
  return file;
}

// The companion's bytes, read from a regular file only, without waiting and
// without reading more than limit.
platform::ReadResult ReadCompanion(const std::wstring& path, const OpenedFile& principal,
                                   std::size_t limit, std::string* content, std::wstring* why) {
  OpenedFile file = mavrelon::port::OpenCompanion(path.c_str(), principal);
  if (file.state() == PathState::kMissing) return platform::ReadResult::kMissing;
  std::FILE* stream = file.stream();
  // The state decides which error text applies: an unreachable companion has its own, and other
  // failures use the last file error.
  if (stream == nullptr) {
    *why = file.state() == PathState::kUnreachable ? platform::OpenCompanionErrorText()
                                                   : platform::LastFileErrorText();
    return platform::ReadResult::kFailed;
  }
  content->clear();
  char buffer[16384];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    // Tested before appending, so content does not grow past limit; a file of exactly limit bytes
    // is accepted.
    if (content->size() + n > limit) {
      *why = L"it is larger than any backup that undo writes";
      return platform::ReadResult::kFailed;
    }
    content->append(buffer, n);
  }
  // A read of zero bytes means either the end or an error, and only ferror tells them apart.
  // Without this a partial backup would count as whole.
  if (std::ferror(stream) != 0) {
    *why = platform::LastFileErrorText();
    return platform::ReadResult::kFailed;
  }
  return platform::ReadResult::kRead;
}

bool WriteCompanion(const std::wstring& path, const OpenedFile& principal,
                    const std::string& content, std::wstring* why) {
  const OpenedFile target = WithoutStream(mavrelon::port::OpenCompanion(path.c_str(), principal));
  if (target.state() == PathState::kUnreachable) {
    *why = platform::OpenCompanionErrorText();
    return false;
  }
  const auto replacement =
      Replacement::Create(target, Replacement::Mode::kBinary, Replacement::NewFile::kOwnerOnly,
                          Replacement::Swap::kNoGap);
  // Commit comes last in the chain, so a failed metadata copy or a short write ends it before the
  // new file is put in place.
  const bool written = replacement && mavrelon::port::TakeMetadataOf(*replacement, principal) &&
                       (content.empty() || std::fwrite(content.data(), 1, content.size(),
                                                       replacement->stream()) == content.size()) &&
                       replacement->Commit();
  if (!written) *why = platform::LastFileErrorText();
  return written;
}

// A backup as it is to be written: only one that undo reads back, no larger
// than kMaxBackupBytes, so that what is kept is never refused when it is to
// be put back. what: the backup, as the message names it.
bool PrintForUndo(const std::vector<UndoStep>& steps, const std::wstring& what,
                  std::string* printed, std::wstring* error) {
  try {
    *printed = PrintBackup(steps);
  } catch (const Json::exception&) {
    *error = L"the store's bytes cannot be kept in " + what;
    return false;
  }
  if (printed->size() <= kMaxBackupBytes) return true;
  *error = what + L" would be " + std::to_wstring(printed->size()) + L" bytes, more than the " +
           std::to_wstring(kMaxBackupBytes >> 20) +
           L" MiB that undo reads: the store is too large to be changed with a backup";
  return false;
}

// A failed read would look like a missing file here, so callers must deal with kFailed first.
std::optional<std::string> AsOptional(platform::ReadResult result, std::string&& bytes) {
  if (result == platform::ReadResult::kRead) return std::move(bytes);
  return std::nullopt;
}

}  // namespace

// A store that resolves to data/a.json has its backup at data/a.json.undo. The path is used as
// given when it cannot be resolved.
std::wstring BackupPathFor(const std::wstring& store_path) {
  std::wstring resolved;
  return (platform::ResolveFilePath(store_path, &resolved) ? resolved : store_path) + L".undo";
}

bool ParseBackup(const std::string& text, std::vector<UndoStep>* steps) {
  steps->clear();
  if (!WithinNestingLimit(text)) return false;
  Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_object() && document.size() == 1 && document.contains("undo") &&
      document["undo"].is_array() && !document["undo"].empty()) {
    for (const Json& entry : document["undo"]) {
      if (!entry.is_object() || !entry.contains("store") || !entry.contains("put_back") ||
          !IsFileText(entry["store"]) || !IsFileText(entry["put_back"]))
        return false;
      UndoStep step;
      step.store = FileText(entry["store"]);
      step.put_back = FileText(entry["put_back"]);
      steps->push_back(std::move(step));
    }
    return true;
  }
  // What older versions kept: the store itself. They kept an empty file for
  // no store, but so does any touch, and putting that back removes the store:
  // an empty backup is none.
  if (text.empty() || !ParseStore(text, &document)) return false;
  UndoStep step;
  step.any_store = true;
  step.put_back = text;
  steps->push_back(std::move(step));
  return true;
}

std::string PrintBackup(const std::vector<UndoStep>& steps) {
  Json list = Json::array();
  for (const UndoStep& step : steps)
    list.push_back(Json{{"store", AsJson(step.store)}, {"put_back", AsJson(step.put_back)}});
  // This dump is strict and throws when the kept bytes are not valid UTF-8, which is why both
  // callers catch Json::exception. Replacing such bytes instead would make the backup differ from
  // the file it stands for.
  return Json{{"undo", list}}.dump(1) + "\n";
}

// The first match wins, and two absent stores count as equal. The result points into steps, which
// must outlive it unchanged.
const UndoStep* StepFor(const std::vector<UndoStep>& steps,
                        const std::optional<std::string>& store) {
  for (const UndoStep& step : steps) {
    if (step.any_store || step.store == store) return &step;
  }
  return nullptr;
}

StoreTransaction::Outcome StoreTransaction::ReplaceKeepingBackup(
    const std::optional<std::string>& content, std::wstring* error) {
  std::string bytes;
  const platform::ReadResult read = Read(&bytes);
  if (read == platform::ReadResult::kFailed) {
    *error = L"cannot read " + path_ + L" (" + platform::LastFileErrorText() + L")";
    return Outcome::kFailed;
  }
  const std::optional<std::string> current = AsOptional(read, std::move(bytes));
  if (content == current) return Outcome::kNothingToDo;
  if (!content) {
    *error = L"the new settings are missing";
    return Outcome::kFailed;
  }
  Json document;
  if (!ParseStore(*content, &document)) {
    *error = L"the new content is not a store that could be read back";
    return Outcome::kFailed;
  }

  std::wstring why;
  // Checked again: a link planted since the transaction began would take the
  // backup of a new store where it points.
  if (platform::IsNewFileThroughLink(path_, &why)) {
    *error = L"cannot make the store " + path_ + L" (" + why + L")";
    return Outcome::kFailed;
  }
  const OpenedFile store = WithoutStream(OpenedFile(path_.c_str()));
  const std::wstring backup_path = BackupPathFor(path_);
  std::string old_backup;
  const platform::ReadResult old_read =
      ReadCompanion(backup_path, store, kMaxBackupBytes, &old_backup, &why);
  if (old_read == platform::ReadResult::kFailed && why.empty()) why = L"unreadable";
  // A backup that cannot be read, or that is none, has nothing to keep.
  std::vector<UndoStep> old_steps, steps(1);
  steps[0].store = content;
  steps[0].put_back = current;
  if (old_read == platform::ReadResult::kRead && ParseBackup(old_backup, &old_steps)) {
    if (const UndoStep* before = StepFor(old_steps, current)) {
      steps.push_back(*before);
      steps.back().any_store = false;
      steps.back().store = current;
    }
  }
  std::string printed;
  if (!PrintForUndo(steps, L"the backup " + backup_path, &printed, error)) return Outcome::kFailed;
  {
    // The backup that undo of this change writes (its undo, and the step it
    // takes) must fit as well: else the change is made but cannot be taken
    // back.
    std::vector<UndoStep> undone(2);
    undone[0].store = current;
    undone[0].put_back = content;
    undone[1].store = content;
    undone[1].put_back = current;
    std::string undone_printed;  // only its size matters
    if (!PrintForUndo(undone,
                      L"the backup " + backup_path + L" that undo of this change would write",
                      &undone_printed, error))
      return Outcome::kFailed;
  }
  if (!WriteCompanion(backup_path, store, printed, &why)) {
    *error = L"cannot keep the backup " + backup_path + L" (" + why + L")";
    return Outcome::kFailed;
  }
  if (Write(*content, error)) return Outcome::kDone;
  // The backup is right for the store as it stayed; the old one goes back
  // where it can, so that a failed change leaves both files as they were.
  if (old_read == platform::ReadResult::kRead) WriteCompanion(backup_path, store, old_backup, &why);
  return Outcome::kFailed;
}

StoreTransaction::Outcome StoreTransaction::Undo(bool dry_run, std::optional<std::string>* restored,
                                                 std::wstring* error) {
  std::string bytes;
  const platform::ReadResult read = Read(&bytes);
  if (read == platform::ReadResult::kFailed) {
    *error =
        L"cannot read the settings store " + path_ + L" (" + platform::LastFileErrorText() + L")";
    return Outcome::kFailed;
  }
  const std::optional<std::string> current = AsOptional(read, std::move(bytes));
  const OpenedFile store = WithoutStream(OpenedFile(path_.c_str()));
  const std::wstring backup_path = BackupPathFor(path_);
  std::wstring why;
  std::string backup;
  switch (ReadCompanion(backup_path, store, kMaxBackupBytes, &backup, &why)) {
    case platform::ReadResult::kMissing:
      *error = L"nothing to undo: there is no backup " + backup_path;
      return Outcome::kFailed;
    case platform::ReadResult::kFailed:
      *error = L"cannot read the backup " + backup_path + L" (" + why + L")";
      return Outcome::kFailed;
    case platform::ReadResult::kRead: break;
  }
  std::vector<UndoStep> steps;
  if (backup.empty()) {
    *error = L"the backup " + backup_path + L" is empty, which no backup that undo writes is; " +
             L"nothing was changed";
    return Outcome::kFailed;
  }
  if (!ParseBackup(backup, &steps)) {
    *error = L"the backup " + backup_path + L" is not one that undo wrote; nothing was changed";
    return Outcome::kFailed;
  }
  const UndoStep* step = StepFor(steps, current);
  if (step == nullptr) {
    *error = L"the backup " + backup_path +
             L" is not of the settings store as it is now, which was changed without it; "
             L"nothing was changed";
    return Outcome::kFailed;
  }
  *restored = step->put_back;
  Json document;
  if (*restored && !ParseStore(**restored, &document)) {
    *error = L"the backup " + backup_path + L" holds no store that could be read back";
    return Outcome::kFailed;
  }
  // Right for the store before and after the swap: the undo of this undo,
  // and the step that it takes. Printed for a dry run too, which refuses
  // what the undo would.
  std::vector<UndoStep> next(1);
  next[0].store = *restored;
  next[0].put_back = current;
  next.push_back(*step);
  next.back().any_store = false;
  next.back().store = current;
  std::string printed;
  if (!PrintForUndo(next, L"the backup " + backup_path + L" that this undo would write", &printed,
                    error)) {
    *error += L"; nothing was changed";
    return Outcome::kFailed;
  }
  if (dry_run) return Outcome::kDone;
  if (!WriteCompanion(backup_path, store, printed, &why)) {
    *error = L"cannot write the backup " + backup_path + L" (" + why + L"); nothing was changed";
    return Outcome::kFailed;
  }
  bool put_back = false;
  if (*restored) {
    put_back = Write(**restored, error);
  } else {
    std::wstring resolved;
    put_back = platform::RemoveCompanion(
        platform::ResolveFilePath(path_, &resolved) ? resolved : path_, path_);
    if (!put_back)
      *error = L"cannot remove " + path_ + L" (" + platform::LastCompanionErrorText() + L")";
  }
  if (put_back) return Outcome::kDone;
  WriteCompanion(backup_path, store, backup, &why);
  *error += L"; the settings store and its backup are as they were";
  return Outcome::kFailed;
}

}  // namespace tarnexa
