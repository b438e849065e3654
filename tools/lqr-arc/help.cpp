/*
 * Holds the usage text that main prints for --help. It covers each command and what it does, each
 * option and how it reaches the libraries, how paths are read, and the exit status.
 */
#include "arcargs.h"

namespace lqr_arc {

// The text restates behaviour kept in main.cpp, so changing that behaviour means changing these
// lines too. Pack sets r=1 unless some --option r is given. The password is appended as a quoted
// -p switch after the user options, while list and check hand it to the Yz1 library as its default
// password instead. Types are matched by name, case-insensitively, with atNone refused. --verbose
// prints the command line after the operation even when it failed.
const char* const HelpText =
    "usage: lqr-arc [OPTIONS] list|extract|pack|remove|update|check|sfx|type ARCHIVE [FILES...]\n"
    "\n"
    "  list      one line per entry: size, date and time of last write (local), name\n"
    "  extract   extracts FILES (wildcards; all when none) into the base folder\n"
    "  pack      creates ARCHIVE from FILES (wildcards; all when none) below the base folder;\n"
    "            subfolders are included (r=1) unless --option r=VALUE says otherwise\n"
    "  remove    removes FILES from ARCHIVE (families that support it)\n"
    "  update    updates ARCHIVE with FILES (families that support it)\n"
    "  check     tests the whole archive\n"
    "  sfx       writes a self-extracting archive (ARCHIVE with .exe) into the base folder, or\n"
    "            beside ARCHIVE without -C\n"
    "  type      prints the archive's family, found from its content (atYz1, atZip, ...)\n"
    "\n"
    "  -C DIR              base folder (extract into / pack from); default the current folder\n"
    "  --type NAME         atYz1, atZip, ... or auto (default: by extension, as TArchiveFile does;\n"
    "                      by content when the extension says nothing)\n"
    "  --password TEXT     password for libraries that take one: extract, pack and the other\n"
    "                      commands pass it as the switch \"-pTEXT\" after the user options; list\n"
    "                      and check set it as the library's default password. Without it, listing\n"
    "                      a protected archive asks for the password through the display driver\n"
    "                      (up to four times). Note that --verbose prints the command line with it.\n"
    "  --user-options TEXT Options.UserOptions, verbatim (e.g. \" -y\" to overwrite files)\n"
    "  --option NAME=VALUE any TArchiverOptions property: a number for the switches, the text for\n"
    "                      w, jo, job, jz, gr, ResFileName and UserFileList, pfArchiver or\n"
    "                      pfComponent for PackFilter, a comma list of ruOnPack, ruOnUnpack,\n"
    "                      ruOnRemoveItem, ruOnUpdate for ResFileUsage; jx takes one list line per use\n"
    "  --verbose           after the operation, print \"command: \" followed by CommandLine\n"
    "  --progress          a progress bar on stderr, fed by OnProgress\n"
    "\n"
    "ARCHIVE, DIR and FILES are Windows paths in $WINEPREFIX, or Unix paths (starting with /)\n"
    "reached through Z:. Exit status 0 on success; otherwise 1, with the library's code and a\n"
    "message on stderr.\n";

}  // namespace lqr_arc
