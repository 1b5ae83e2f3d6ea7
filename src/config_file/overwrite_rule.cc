#include "config_file/overwrite_rule.h"

#include "config_file/load.h"
#include "config_file/reprint_check.h"

namespace mavrelon {

Overwrite OverwriteRule(LoadOutcome outcome, const TiXmlDocument& document) {
  switch (outcome) {
    case LoadOutcome::kLoadedWhole:
      // A tree that its printed form would not give back is the file changed;
      // one whose printed form the loader would refuse is a file lost.
      return ReadsBackAsPrinted(document) &&
                     PrintedPastLimits(document).kind == MarkupFactKind::kNone
                 ? Overwrite::kWithTheTree
                 : Overwrite::kRefused;
    case LoadOutcome::kMissing:
    case LoadOutcome::kBlank: return Overwrite::kWithTheSectionAlone;
    case LoadOutcome::kLoadedPartly:  // saving the tree would drop the rest
    case LoadOutcome::kUnreadable:
    case LoadOutcome::kTooShort:
    case LoadOutcome::kPastMarkupLimits:
    case LoadOutcome::kNotWellFormed:
    case LoadOutcome::kStoppedBeforeAnyElement:
      return Overwrite::kRefused;  // the section alone would replace all the file held
  }
  return Overwrite::kRefused;
}

}  // namespace mavrelon
