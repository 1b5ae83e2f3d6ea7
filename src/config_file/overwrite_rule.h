// Which loaded files an export may write over, and with what: one rule for
// the module's export and for every writer of a host file around it.
#ifndef MAVRELON_CONFIG_FILE_OVERWRITE_RULE_H_
#define MAVRELON_CONFIG_FILE_OVERWRITE_RULE_H_

class TiXmlDocument;

namespace mavrelon {

enum class LoadOutcome;  // config_file/load.h

enum class Overwrite {
  kWithTheTree,          // the loaded tree with the section added
  kWithTheSectionAlone,  // there was nothing worth keeping
  kRefused,              // a save would lose or change what the file holds
};

// outcome is how the file loaded into document.
Overwrite OverwriteRule(LoadOutcome outcome, const TiXmlDocument& document);

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_OVERWRITE_RULE_H_
