// What a host configuration file says that the module would read otherwise
// than a person reads it. The file is loaded with the module's own loader and
// walked the way the module walks it, with its rules for each element.
#ifndef QUORVANE_CONFIG_FINDINGS_H_
#define QUORVANE_CONFIG_FINDINGS_H_

#include <optional>
#include <string>
#include <vector>

#include "config_file/load.h"
#include "store.h"

class TiXmlDocument;

namespace quorvane_config {

// A place is a line of the file (LF, CR LF and a lone CR each end one, as
// the module reads it) and a byte column, both from 1, as vim counts: a tab
// and each byte of a multi-byte character are a column each; a byte-order
// mark at the start is not counted.
struct Finding {
  int line = 0;      // 0: not known
  int column = 0;    // 0: not known (a byte column)
  std::string kind;  // a stable name, for scripts
  std::string path;  // the element path as the module builds it; may be empty
  std::optional<std::string> value;
  std::string message;
};

// Why an export would refuse to save over a file.
struct ExportRefusal {
  std::string kind;    // a stable name, for scripts
  std::string reason;  // in words, without the file's name
  int line = 0;        // where, when known (as a Finding's)
  int column = 0;
};

struct FileCheck {
  bool loaded = false;
  // Set when the module's export would refuse to save over the file (by the
  // loader's outcome and the export's overwrite rule); one of the findings
  // then says so.
  std::optional<ExportRefusal> export_refusal;
  std::vector<Finding> findings;  // when not loaded: one, of kind "not_loaded"
  // The record that the module would store last; none when it would store
  // nothing. After a full reset the host gives its own default path back,
  // which the walk cannot know: database_path is then none.
  std::optional<Settings> would_store;
};

// What the module starts from: the stored settings and whether the host
// reports the WAN-acceleration component as installed.
struct CheckContext {
  Settings stored;
  bool component_installed = true;
};

// file: the path to load (UTF-8).
FileCheck CheckConfigFile(const std::string& file, const CheckContext& context);
// Why the module's loader does not load file, with the place when it is
// known, as check's finding of kind "not_loaded" says it; none when it loads.
std::optional<Finding> WhyNotLoaded(const std::string& file);
// "could not load SHOWN:LINE:COLUMN: why (check ... says more)", for a file
// that the module did not load; shown is the name to print, "-" read from
// standard input.
std::string CouldNotLoad(const std::string& file, const std::string& shown);

// Why the module's export refuses to save over file (UTF-8), by the same
// rules; none when those let it save there.
std::optional<ExportRefusal> WhyTheExportRefuses(const std::string& file);
// The same for a file already loaded into document as result, from text,
// what the parser read (LoadConfigFileResult).
std::optional<ExportRefusal> WhyTheExportRefuses(const std::string& file,
                                                 const mavrelon::LoadResult& result,
                                                 const TiXmlDocument& document,
                                                 const std::string& text);

// Why the platform layer does not follow a link to or at file (UTF-8): one
// that another user put in a folder that everyone may write, or one that
// leads to nothing, through which no new file is made. Empty for neither.
std::string LinkNotFollowed(const std::string& file);

// "FILE:LINE:COLUMN: message", leaving out what is not known.
std::string FindingLine(const std::string& shown_name, const Finding& finding);

// The closest of candidates to word, when it is close enough to be a likely
// typo; empty otherwise.
std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_FINDINGS_H_
