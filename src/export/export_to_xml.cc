// ExportToXml: the stored WAN-acceleration settings as a new wan_optimization
// section under the root of the host's configuration file.

#include <cstdint>

#include "config_file/section_tags.h"
#include "export/config_xml_writer.h"
#include "host/host.h"
#include "mavrelon.h"
#include "text/format.h"

namespace mavrelon {
namespace {

constexpr int kSaved = 0;
constexpr int kNotSaved = -1;

int Export(const wchar_t* path) {
  host::SettingsRecord settings;
  // The host could not give the settings: nothing to write, and not an error.
  if (!settings.Fetch()) return kSaved;

  ConfigXmlWriter writer;
  writer.Load(path);
  if (writer.OverwriteAllowed() == Overwrite::kRefused) return kNotSaved;

  const host::SettingsValues& record = settings.record();
  writer.OpenElement(tags::kSection);
  writer.WriteFlag(tags::kEnabled, record.enabled == 1);
  for (const tags::ProtocolFlag& protocol : tags::kProtocolFlags)
    writer.WriteFlag(protocol.tag, (record.protocols & protocol.bit) != 0);
  writer.WriteString(
      tags::kMaxDiskCacheSizeMb,
      FormatWideInto(L"%u", static_cast<unsigned>(record.max_disk_cache_size_mb)).c_str());
  // Deliberately no database_path element: the import reads one written by
  // hand, the export never writes it.
  // The host's strings go back before the file is written; nothing reads
  // the record after this.
  settings.Release();
  writer.CloseElement(nullptr);

  return writer.Save(path) ? kSaved : kNotSaved;
}

}  // namespace
}  // namespace mavrelon

extern "C" MAVRELON_API int ExportToXml(const wchar_t* path) {
  // No exception may reach the host. Memory is the only thing that can run
  // out on the way; the file is written only by the final save, so it is
  // still as it was, and the record's destructor has given the host's
  // strings back.
  try {
    return mavrelon::Export(path);
  } catch (...) {
    return mavrelon::kNotSaved;
  }
}
