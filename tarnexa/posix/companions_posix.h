// What the POSIX side checks of the store's lock.
#ifndef TARNEXA_POSIX_COMPANIONS_POSIX_H_
#define TARNEXA_POSIX_COMPANIONS_POSIX_H_

#include <sys/stat.h>

#include <string>

namespace tarnexa::platform {

// The owner and group of the store's file (links followed); false when there
// is none yet.
bool StoreOwner(const std::wstring& store_path, uid_t* uid, gid_t* gid);

// Whether fd, a companion of the store at store_path, may be used: a regular
// file of the caller's or of the store's owner. Notes the refusal otherwise.
bool AcceptCompanion(int fd, const std::wstring& store_path);

// The narrow name that opens the companion at path: its folder resolved by
// the platform layer, so that a link on the way is followed only as its rule
// for shared folders allows; the final name as it is, for O_NOFOLLOW. False,
// with the reason noted, when the folder cannot be resolved.
bool CompanionName(const std::wstring& path, std::string* name);

}  // namespace tarnexa::platform

#endif  // TARNEXA_POSIX_COMPANIONS_POSIX_H_
