/*
 * Removes a folder tree depth-first: each subfolder is emptied by recursion before its parent, and
 * the folder itself is removed last.
 */
#include "deletetree.h"

#include "filesearch.h"
#include "updatefsops.h"

void DeleteTree(const std::string& folder) {
  TSearchRec entry;
  // All eight low attribute bits: nothing is filtered out.
  if (FindFirst(folder + "\\*.*", 0xFF, entry) == 0) {
    do {
      // Entries with higher attribute bits, such as reparse points, are never followed or deleted.
      if (entry.Attr & ~0xFF) continue;
      if (entry.Name == "." || entry.Name == "..") continue;
      if (entry.Attr & faDirectory) {
        DeleteTree(folder + "\\" + entry.Name);
      } else {
        RemoveFileEntry(folder + "\\" + entry.Name);
      }
    } while (FindNext(entry) == 0);
    FindClose(entry);
  }
  RemoveEmptyFolder(folder);
}
