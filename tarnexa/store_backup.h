// The backup that undo puts back: beside the file that the store's path
// resolves to (so every name of one store has one backup, as it has one
// lock), a companion of the store (platform.h), written by the store's own
// replacement with the store's owner and permission bits.
//
// The store and its backup are two files, and no step replaces both. So the
// backup names the store it belongs to: it holds, for the store as a change
// left it, the store to put back, and for the store as it was before that
// change, what was to be put back then. It is written before the store and
// is right for the store before and after, so a kill between the two leaves
// a pair that undo reads as if the change had not begun.
//
// {"undo": [{"store": S, "put_back": B}, ...]}: S and B are the files'
// bytes, null for no file. A backup that is itself a store (what older
// versions wrote) puts that store back, whatever the store holds; an empty
// one is refused.
#ifndef TARNEXA_STORE_BACKUP_H_
#define TARNEXA_STORE_BACKUP_H_

#include <optional>
#include <string>
#include <vector>

namespace tarnexa {

// The largest backup that is read, and so the largest that a change or an
// undo writes (a few copies of a store): one that would be larger is refused
// before anything is written.
constexpr std::size_t kMaxBackupBytes = std::size_t{64} << 20;

std::wstring BackupPathFor(const std::wstring& store_path);

struct UndoStep {
  std::optional<std::string> store;     // none: any store (an older backup)
  std::optional<std::string> put_back;  // none: no store file
  bool any_store = false;
};

// False for bytes that are no backup, the empty ones among them.
bool ParseBackup(const std::string& text, std::vector<UndoStep>* steps);
// Throws when a file's bytes cannot be held in JSON text (not UTF-8).
std::string PrintBackup(const std::vector<UndoStep>& steps);

// The step for the store as it holds now; null when there is none.
const UndoStep* StepFor(const std::vector<UndoStep>& steps,
                        const std::optional<std::string>& store);

}  // namespace tarnexa

#endif  // TARNEXA_STORE_BACKUP_H_
