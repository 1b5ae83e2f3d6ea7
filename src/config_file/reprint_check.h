// Whether a document comes back from its printed form as it is: what the
// export must know before it replaces the host's file with that form.
#ifndef MAVRELON_CONFIG_FILE_REPRINT_CHECK_H_
#define MAVRELON_CONFIG_FILE_REPRINT_CHECK_H_

#include "config_file/print.h"
#include "config_file/tokenizer.h"

class TiXmlDocument;

namespace mavrelon {

// True when loading what PrintConfigDocument writes gives back every node of
// document with its names, texts and attributes, apart from TinyXML's
// condensing of blanks at the ends of a text and between its words, which the
// host's own saves share. False when a value would come back changed, or
// break the file, which only a file that was not well-formed can cause:
// - where TinyXML reads as UTF-8, it takes a byte from 0xC2 to 0xF4 as the
//   lead of a sequence and copies the bytes that the lead announces without
//   looking at them. When those would include a character that the printer
//   writes as a reference, or would run past the end of the value (over a
//   closing quote, or the '<' of the next tag), the reread differs;
// - likewise a text that begins with a byte-order mark, which TinyXML skips
//   at the start of a text;
// - a declaration's version, encoding or standalone holding '&' or '"': the
//   printer writes them as they are, between double quotes.
bool ReadsBackAsPrinted(const TiXmlDocument& document);

// The first of the loader's limits (LoadLimits) that printed, what
// PrintConfigDocument wrote, passes, judged by its own length; kind kNone
// when the loader would take it. The budgets grow with a file's length, and
// the printed form can be shorter than the file it came from (TinyXML drops
// blank texts and condenses the blanks in texts and tags) or longer (four
// blanks a level of indentation), so a file within the limits can print
// past them.
MarkupFact PrintedPastLimits(const PrintedText& printed);
MarkupFact PrintedPastLimits(const TiXmlDocument& document);

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_REPRINT_CHECK_H_
