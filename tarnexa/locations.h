// Where the store, its lock and the logs are, as the environment says now.
// Nothing here is cached: a host may point TARNEXA_STORE and TARNEXA_LOG
// elsewhere between two calls.
#ifndef TARNEXA_LOCATIONS_H_
#define TARNEXA_LOCATIONS_H_

#include <string>

namespace tarnexa {

// $TARNEXA_STORE, else quorvane/settings.json in the user's configuration
// folder. False when TARNEXA_STORE is set but empty.
bool StorePath(std::wstring* path);

// True when TARNEXA_STORE is unset: the store is at the host library's own
// location, whose folders it makes. A location that the user named is used
// only where its folder exists.
bool StoreIsAtDefaultLocation();

// The lock file that writers of the store at store_path hold: beside the file
// that the path resolves to, so that a symbolic link to the store and the
// store itself share one lock.
std::wstring LockPathFor(const std::wstring& store_path);

// The cache database when the store names none: quorvane/wan_cache.db in
// the user's configuration folder, whatever the store's location.
bool DefaultDatabasePath(std::wstring* path);

// True for an identity that can name a log file in the log folder and stand
// in a log line as it is: not empty, no control characters, no characters
// that Windows or POSIX file names treat specially, no "..".
bool IsValidIdentity(const wchar_t* identity);

// $TARNEXA_LOG, else <identity>.log beside the store. False for an invalid
// identity, and when TARNEXA_LOG is set but empty.
bool LogPath(const wchar_t* identity, std::wstring* path);

// True when neither TARNEXA_LOG nor TARNEXA_STORE is set: the log is in the
// host library's own folder, which it makes.
bool LogIsAtDefaultLocation();

// The folder that holds path: empty for a bare name, the root kept whole.
std::wstring ParentDirectory(const std::wstring& path);

}  // namespace tarnexa

#endif  // TARNEXA_LOCATIONS_H_
