/* tarnexa: functions for tools that look after the host's store and logs,
 * beside the ones in tarnexa.h that the module imports. */
#ifndef TARNEXA_ADMIN_H_
#define TARNEXA_ADMIN_H_

#include <stddef.h>
#include <stdint.h>

#include "tarnexa.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Where the store and a log session's file are, as the current environment says.
   Both return the number of wide characters needed including the terminator,
   and copy the path when size is large enough; 0 on failure. */
TARNEXA_API size_t tarnexa_store_location(wchar_t *buffer, size_t size);
TARNEXA_API size_t tarnexa_log_location(const wchar_t *identity, wchar_t *buffer, size_t size);
/* Installed components. get: the count (copies at most capacity of them into
   components); -1 when the store cannot be read. When the store has no list,
   the default list {8}. set: non-zero on success; replaces the list atomically. */
TARNEXA_API int tarnexa_get_installed_components(int *components, int capacity);
TARNEXA_API int tarnexa_set_installed_components(const int *components, int count);

/* Changes some stored settings and the component list in one read-modify-write
   of the store under its lock: one write, and nothing that another writer
   stored meanwhile is lost. Only the fields named in fields change; the others
   stay as the store holds them, a default (absent) one included, so that a
   later change of the default still applies. database_path: null stores none
   (the default applies); the text is copied. components: component_count
   entries. Non-zero on success; on failure the store is unchanged. */
enum {
  TARNEXA_CHANGE_ENABLED = 1,
  TARNEXA_CHANGE_DATABASE_PATH = 2,
  TARNEXA_CHANGE_PROTOCOLS = 4,
  TARNEXA_CHANGE_MAX_DISK_CACHE_SIZE_MB = 8,
  TARNEXA_CHANGE_COMPONENTS = 16
};
typedef struct tarnexa_settings_change {
  unsigned fields; /* TARNEXA_CHANGE_ flags */
  uint32_t enabled;
  const wchar_t *database_path;
  uint32_t protocols;
  uint32_t max_disk_cache_size_mb;
  const int *components;
  int component_count;
} tarnexa_settings_change;
TARNEXA_API int tarnexa_change_settings(const tarnexa_settings_change *change);

/* A transaction on the store: its exclusive lock, taken on the store where the
   environment says it is at the start (the folders above the default location
   are made; a store that TARNEXA_STORE names in a missing folder fails), and
   held until the end. Every writer of this library takes the same lock (one
   per resolved path: a symbolic link to the store and the store share it), so
   a transaction sees no other write from its copy to its replace. A tool that
   lets a module write a scratch copy takes the copy, points the module at it,
   and replaces the store with the result in one atomic step, or not at all.
   begin: null on failure (see tarnexa_last_store_error). */
typedef struct tarnexa_store_transaction tarnexa_store_transaction;
TARNEXA_API tarnexa_store_transaction *tarnexa_begin_store_transaction(void);
/* Writes the store's bytes, as they are now, into a new file at destination.
   1: copied; 2: the store has no file yet (nothing is made); 0: failed. */
TARNEXA_API int tarnexa_copy_store_to(tarnexa_store_transaction *transaction,
                                      const wchar_t *destination);
/* Replaces the store with the bytes of the file at source in one atomic step
   (the store's permission bits kept). 1: replaced; 2: nothing to do, source
   holds what the store holds (or neither exists); 0: refused or failed, the
   store byte for byte as it was: source cannot be read or is not a store that
   this library reads (unparsable, nested too deep, fields of the wrong type),
   or the store cannot be written. */
TARNEXA_API int tarnexa_replace_store_from(tarnexa_store_transaction *transaction,
                                           const wchar_t *source);
/* The same, and the store it replaces is kept in the backup beside the store
   (the resolved store's name with ".undo"; the store's owner and permission
   bits) for tarnexa_undo_store. Only a change of the store's bytes touches
   the backup; on 0 both files are as they were as far as undo can tell (a
   backup that was already written stays right for the store it kept). A
   change whose backup, or the one that undo of it would write, would be
   larger than undo reads (64 MiB) is refused, 0, before anything is
   written. */
TARNEXA_API int tarnexa_commit_store_from(tarnexa_store_transaction *transaction,
                                          const wchar_t *source);
/* Puts back the store that the last commit replaced, and keeps the store it
   replaces in the backup in its place, so a second undo takes the first back.
   With dry_run non-zero nothing is changed. 1: the store to put back is a
   file, and a new file at destination holds it; 2: the store to put back is
   no file (the store is, or would be, removed; nothing is made); 0: nothing
   to undo, a backup that cannot be read or is no backup (an empty file
   among them) or not of the store as it is now, a backup to write that would
   be larger than undo reads, or a write that failed: the store and the
   backup as they were. */
TARNEXA_API int tarnexa_undo_store(tarnexa_store_transaction *transaction, int dry_run,
                                   const wchar_t *destination);
/* Where the backup of the store is, as the current environment says; the
   same contract as tarnexa_store_location. */
TARNEXA_API size_t tarnexa_backup_location(wchar_t *buffer, size_t size);

/* Releases the lock. Accepts null. */
TARNEXA_API void tarnexa_end_store_transaction(tarnexa_store_transaction *transaction);

/* Why the last call on this thread that failed did: a transaction call, or a
   read or write of the store (cfg_get_wan_acceleration_settings,
   tarnexa_get_installed_components, tarnexa_change_settings, ...): for a store
   that does not parse, the parser's line and column; for a field of the wrong
   type, its name. The same count-and-copy contract as tarnexa_store_location
   (1 for no reason). */
TARNEXA_API size_t tarnexa_last_store_error(wchar_t *buffer, size_t size);

/* How many writes of the store by this library in this process were refused
   or failed, cfg_set_wan_acceleration_settings's included: a host that lets a
   module write compares it before and after, since a module may ignore the
   result of a write. */
TARNEXA_API unsigned long tarnexa_store_write_failures(void);

/* How many log lines this library could not write in this process (a link or
   another user's file where the log is, a full disk): a host that lets a
   module log compares it before and after, as above. */
TARNEXA_API unsigned long tarnexa_log_write_failures(void);

#ifdef __cplusplus
}
#endif

#endif /* TARNEXA_ADMIN_H_ */
