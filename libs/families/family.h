// What makes one library of the tree differ from the others: its family, its formats, what it
// can write. Each shared object is built with one LQR_FAMILY_* definition (family.cpp).
#pragma once

struct archive;

namespace arcfam {

enum class Kind { Lha, Zip, Cab, Tar, Rar, SevenZip };

struct Family {
  Kind kind;
  const char* name;    // in messages: "ZIP", "tar", ...
  const char* mode;    // the listing's Mode field
  bool writes;         // creates, removes and updates archives
  const char* window_class;  // of the library's progress window: "<command entry>ProgressWindow"
};

const Family& family();

// Turns on the formats (and, for tar, the compression filters) this family reads.
void enable_read_formats(archive* a);

}  // namespace arcfam
