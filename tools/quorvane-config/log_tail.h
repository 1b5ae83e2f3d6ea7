// The lines that one call appended to the host's log file: the size is noted
// before the call, and whatever follows it afterwards is that call's.
#ifndef QUORVANE_CONFIG_LOG_TAIL_H_
#define QUORVANE_CONFIG_LOG_TAIL_H_

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane_config {

class LogTail {
 public:
  // path: UTF-8; a file that does not exist yet has size 0.
  explicit LogTail(std::string path);

  // The messages of the lines written since construction, without their
  // time stamp and identity. A file that shrank meanwhile was started anew,
  // and all of it is new.
  std::vector<std::string> NewMessages() const;

 private:
  std::string path_;
  std::uintmax_t start_;
};

// "2024-05-14T09:30:00.000Z [QV_CONFIGD] text" gives "text"; a line of another
// shape comes back whole.
std::string LogMessage(const std::string& line);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_LOG_TAIL_H_
