// Helpers shared by the export tests.
#ifndef MAVRELON_TESTS_EXPORT_TEXT_FILE_H_
#define MAVRELON_TESTS_EXPORT_TEXT_FILE_H_

#include <string>

#include "files.h"

namespace export_test {

using testing_support::AsTextFile;

// The section that an export of the fake host's default settings
// {enabled 1, protocols 15, 1024 MB} writes, at the given depth.
inline std::string DefaultSection(int depth) {
  const std::string pad(4 * static_cast<std::size_t>(depth), ' ');
  return pad + "<wan_optimization>\n" + pad + "    <enabled>1</enabled>\n" + pad +
         "    <support_http>1</support_http>\n" + pad + "    <support_cifs>1</support_cifs>\n" +
         pad + "    <support_mapi>1</support_mapi>\n" + pad + "    <support_ftp>1</support_ftp>\n" +
         pad + "    <max_disk_cache_size_mb>1024</max_disk_cache_size_mb>\n" + pad +
         "</wan_optimization>\n";
}

}  // namespace export_test

#endif  // MAVRELON_TESTS_EXPORT_TEXT_FILE_H_
