// Building an archiver command line: switches, quoted names, folders with a trailing backslash,
// response files; and turning the component's open arrays of file names into a list.
#pragma once
#include <memory>
#include <string>

#include "stringlist.h"
#include "varrec.h"

// The file list of a request: an open array whose string-like elements name files.
using TFileArray = TVarRecArray;

// The names of an open array, in order: short, ANSI and wide strings, zero-terminated texts,
// a pointer to a null-terminated array of text pointers, a string-list object (every line), and
// a variant (every element of an array, else its text). Other kinds are skipped.
// With keepEmpty false, empty names are dropped.
void CollectFileNames(const TFileArray& files, TStrings& names, bool keepEmpty);
// A new list of the non-empty names of files.
std::unique_ptr<TStringList> ArrayToList(const TFileArray& files);

enum TCmdOptFormat : uint8_t { cfInner, cfOuter };
// Gives the form of a file name that a library expects.
typedef void (*TFilterProc)(const std::string& fileName, std::string& filtered);

class TCmdOpt : public TObject {
 public:
  TCmdOptFormat Format = cfInner;
  TFilterProc Filter = nullptr;

  const std::string& Text() const { return FText; }

  // Appends a blank and s, also when s is empty.
  void Add(const std::string& s);
  // Nothing for NotGiven; otherwise the quoted value with its switch ("-" + name, or name
  // without its leading blank), inside the quotes (cfInner) or before them (cfOuter).
  void AddStrOpt(const std::string& name, const std::string& value);
  // "-<name><n>" when n >= 0.
  void AddIntOpt(const std::string& name, int n);
  // Nothing for -1, "-<name>" for the default, "-<name><n>" otherwise.
  void AddIntDef(const std::string& name, int n, int defaultValue);
  void AddBolOpt(const std::string& name, bool flag);
  void AddFName1(const std::string& name, const std::string& fileName);
  // The folder with a trailing backslash; nothing for an empty folder or NotGiven.
  void AddPath1(const std::string& name, const std::string& folder);
  void AddFName2(const std::string& name, const std::string& fileName);
  // Every name of files through Filtered; gives their number.
  int AddFList2(const std::string& name, const TFileArray& files);
  std::string Filtered(const std::string& fileName) const;
  // Writes the names, quoted, one a line (CR LF), into responseFile and adds "@responseFile"
  // quoted; gives the number of names. EFCreateError when the file cannot be written.
  int MakeResFile(const TFileArray& files, const std::string& responseFile);

 private:
  std::string FText;
};
