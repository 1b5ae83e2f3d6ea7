// A seam through which a test fails one operation of the platform layer.
//
// Each call of this layer on the file system whose outcome decides what it
// does or leaves passes through Through(): the opens (to read, a folder, a
// pin, a companion, to append), the stats and link readings of a path's walk
// and of a pinned or new file, the check before the swap or a removal, the
// replacement's new file, its permission bits, the commit's flush, sync, link
// and rename, an append's write, each unlink, the writers' lock and a
// companion's lock, a new folder and the removal of a private one; on
// Windows also the calls on a handle (its identity, its deletion mark, its
// attributes, its rename) and the lock's mutex. Calls whose failure is
// ignored by design (copying an owner or extended attributes) do not.
// Unarmed, the seam costs one relaxed atomic load; no shipped program
// includes this header. A test arms it to make the Nth operation from then
// on fail with an error the system gives (a full disk, an I/O error, a
// refused access, a write cut short), or to end the process right after the
// Nth operation, as a crash there would. Each copy of this layer (the
// module, the stand-in host library, the tool) has a seam of its own.
#ifndef MAVRELON_PORT_FAULT_SEAM_H_
#define MAVRELON_PORT_FAULT_SEAM_H_

#include <atomic>
#include <cstdint>
#include <utility>

namespace mavrelon::port::fault_seam {

// kDiskFull: ENOSPC (ERROR_DISK_FULL). kIoError: EIO (ERROR_IO_DEVICE).
// kAccessDenied: EACCES (ERROR_ACCESS_DENIED). kShortWrite: a write puts
// part of its bytes in the file and then fails as on a full disk; any other
// operation fails as kDiskFull. kStop: the operation is done, then the
// process ends at once with kStopExitCode, running nothing more of its own.
enum class Fault { kDiskFull, kIoError, kAccessDenied, kShortWrite, kStop };

constexpr int kStopExitCode = 86;

// Arms the seam: the nth operation from now (1 for the next) meets fault.
// The count starts again at each Arm.
void Arm(unsigned long nth, Fault fault);
// Back to inert; Seen() and Reached() keep what the last arming saw.
void Disarm();
// Operations counted since the last Arm.
unsigned long Seen();
// Whether the armed operation was met: a run that ends without it ran whole.
bool Reached();

// The last-error value that fault leaves on this platform.
std::uint32_t ErrorValueOf(Fault fault);

namespace internal {
extern std::atomic<bool> armed;
// Counts one operation. True when it must fail: the last-error value is set,
// and *shorten says whether a write is to be cut short instead.
bool Fails(bool* shorten);
// After an operation that ran: ends the process when it was the armed one.
void Ran();
}  // namespace internal

// Runs op, the operation, through the seam: failed is what op returns when it
// fails; partial, for a write, writes part of its bytes and returns failed.
template <typename T, typename Op>
T Through(T failed, Op&& op) {
  if (!internal::armed.load(std::memory_order_relaxed)) return op();
  bool shorten = false;
  if (internal::Fails(&shorten)) return failed;
  T result = op();
  internal::Ran();
  return result;
}

template <typename T, typename Op, typename Partial>
T Through(T failed, Op&& op, Partial&& partial) {
  if (!internal::armed.load(std::memory_order_relaxed)) return op();
  bool shorten = false;
  if (internal::Fails(&shorten)) return shorten ? partial() : failed;
  T result = op();
  internal::Ran();
  return result;
}

}  // namespace mavrelon::port::fault_seam

#endif  // MAVRELON_PORT_FAULT_SEAM_H_
