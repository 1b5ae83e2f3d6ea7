// The layout of the wan_optimization section: tag names and value texts,
// and the module's names in its dealings with the host; shared by the
// import, the export and the tool that drives them.
#ifndef MAVRELON_CONFIG_FILE_SECTION_TAGS_H_
#define MAVRELON_CONFIG_FILE_SECTION_TAGS_H_

#include <cstdint>

namespace mavrelon::tags {

constexpr const wchar_t* kRoot = L"quorvane_configuration";
constexpr const wchar_t* kPartialConfiguration = L"partial_configuration";
constexpr const wchar_t* kSection = L"wan_optimization";

constexpr const wchar_t* kEnabled = L"enabled";
constexpr const wchar_t* kSupportHttp = L"support_http";
constexpr const wchar_t* kSupportCifs = L"support_cifs";
constexpr const wchar_t* kSupportMapi = L"support_mapi";
constexpr const wchar_t* kSupportFtp = L"support_ftp";
constexpr const wchar_t* kMaxDiskCacheSizeMb = L"max_disk_cache_size_mb";
constexpr const wchar_t* kDatabasePath = L"database_path";

constexpr const wchar_t* kFlagOn = L"1";
constexpr const wchar_t* kFlagOff = L"0";

// Bits of wan_acceleration_settings::protocols.
struct ProtocolFlag {
  const wchar_t* tag;
  std::uint32_t bit;
};
constexpr ProtocolFlag kProtocolFlags[] = {
    {kSupportHttp, 1},
    {kSupportCifs, 2},
    {kSupportMapi, 4},
    {kSupportFtp, 8},
};
constexpr std::uint32_t kAllProtocols = 15;

// The host component whose presence lets the import change "enabled".
constexpr int kWanAccelerationComponent = 8;

// The identity of the module's log session with the host, which also names
// the log file, and the AdvancedOp operation that walks a file without
// changing the settings.
constexpr const wchar_t* kLogIdentity = L"QV_CONFIGD";
constexpr const wchar_t* kTempImportOperation = L"mxq_temp_import";

}  // namespace mavrelon::tags

#endif  // MAVRELON_CONFIG_FILE_SECTION_TAGS_H_
