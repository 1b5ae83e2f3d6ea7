// Writing a configuration file from a TinyXML document.
#ifndef MAVRELON_CONFIG_FILE_SAVE_H_
#define MAVRELON_CONFIG_FILE_SAVE_H_

class TiXmlDocument;

namespace mavrelon {
namespace port {
class OpenedFile;
}

// Prints document (TinyXML's layout, except for CDATA sections) into a new
// file beside the target and puts it in the target's place in one step. True
// when the file was replaced; on false the target is unchanged byte for byte
// and no temporary file remains. Never writes a byte-order mark. A printed
// form past the loader's limits for its own length (PrintedPastLimits) is not
// saved: false, and nothing is made. The text is printed whole into memory
// first.
bool SaveConfigFile(const TiXmlDocument& document, const wchar_t* path);

// The same, into exactly the file that was opened (or into nothing, where
// nothing was found): false when the path denotes another file by now.
bool SaveConfigFile(const TiXmlDocument& document, const port::OpenedFile& target);

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_SAVE_H_
