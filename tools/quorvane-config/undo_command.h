// undo: the store as it was before the tool's last change of it. Each change
// that the tool makes keeps the store as it was in one backup beside it,
// "<store>.undo"; a store that did not exist is kept as an empty backup (an
// empty store cannot be read, so no store that the tool changed is empty).
#ifndef QUORVANE_CONFIG_UNDO_COMMAND_H_
#define QUORVANE_CONFIG_UNDO_COMMAND_H_

#include <string>

namespace quorvane_config {

// Replaces the backup, in one step, with the store as it is now. Call it
// right before a change, under the store's lock where the change takes it.
// When no backup can be made, the old one is removed, so that undo never
// puts back an older state than the one before this change.
bool KeepBackupOfStore();

std::string BackupLocation();

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_UNDO_COMMAND_H_
