/*
 * Builds the command line sent to an archiver. CollectFileNames flattens the element kinds of an
 * open array into a string list, and ArrayToList and the file-list methods build on it. TCmdOpt
 * gathers the text in FText, with a blank before every piece, so once anything is added Text()
 * starts with a blank. The Add methods choose the switch form from Format and skip values that
 * mean "not given": NotGiven, -1 and false. File names pass through Filter when one is set, either
 * inline (AddFList2) or in a response file named by "@file" (MakeResFile).
 */
#include "cmdopt.h"

#include "archiveroptions.h"
#include "atomicfile.h"
#include "strutils.h"

namespace {
void AddName(TStrings& names, const std::string& name, bool keepEmpty) {
  if (keepEmpty || !name.empty()) names.Add(name);
}

void AddVariant(TStrings& names, const Variant& v, bool keepEmpty) {
  // Visits every index from LowBound to HighBound inclusive.
  if (v.IsArray()) {
    for (int i = v.LowBound(); i <= v.HighBound(); ++i) AddName(names, v[i].ToString(), keepEmpty);
  } else {
    AddName(names, v.ToString(), keepEmpty);
  }
}
}  // namespace

void CollectFileNames(const TFileArray& files, TStrings& names, bool keepEmpty) {
  for (const TVarRec& rec : files) {
    switch (rec.VType) {
      case vtString:
        // At most 255 characters are kept, the limit of a short string.
        if (rec.VString) AddName(names, rec.VString->substr(0, 255), keepEmpty);
        break;
      case vtPointer:
        // A null-terminated array of pointers to zero-terminated texts.
        if (rec.VPointer)
          for (auto p = static_cast<const char* const*>(rec.VPointer); *p; ++p) AddName(names, *p, keepEmpty);
        break;
      case vtPChar:
        if (rec.VPChar) AddName(names, rec.VPChar, keepEmpty);
        break;
      case vtObject:
        // An object that is not a TStrings adds nothing.
        if (auto* list = dynamic_cast<const TStrings*>(rec.VObject))
          for (int i = 0; i < list->Count(); ++i) AddName(names, list->Strings(i), keepEmpty);
        break;
      case vtAnsiString:
        if (rec.VAnsiString) AddName(names, *rec.VAnsiString, keepEmpty);
        break;
      case vtWideString:
        if (rec.VWideString) AddName(names, WideToAnsi(*rec.VWideString), keepEmpty);
        break;
      case vtVariant:
        if (rec.VVariant) AddVariant(names, *rec.VVariant, keepEmpty);
        break;
      default:
        break;
    }
  }
}

std::unique_ptr<TStringList> ArrayToList(const TFileArray& files) {
  auto list = std::make_unique<TStringList>();
  CollectFileNames(files, *list, false);
  return list;
}

void TCmdOpt::Add(const std::string& s) { FText += " " + s; }

void TCmdOpt::AddStrOpt(const std::string& name, const std::string& value) {
  if (value == NotGiven) return;
  const std::string quote = "\"";
  if (name.empty()) {
    Add(quote + value + quote);
    return;
  }
  // Example: name "o", value "C:\x" gives "-oC:\x" in quotes under cfInner, and -o followed by the
  // quoted value under cfOuter. A name such as " -Cx" loses only its blank and is used as given.
  std::string sw = name[0] == ' ' ? name.substr(1) : "-" + name;
  if (Format == cfInner)
    Add(quote + sw + value + quote);
  else
    Add(sw + " " + quote + value + quote);
}

void TCmdOpt::AddIntOpt(const std::string& name, int n) {
  // Example: ("c", 2) adds " -c2"; -1 adds nothing.
  if (n >= 0) Add("-" + name + std::to_string(n));
}

void TCmdOpt::AddIntDef(const std::string& name, int n, int defaultValue) {
  if (n == -1) return;
  // Example: with default 1, n = 1 adds "-x" and n = 2 adds "-x2".
  if (n == defaultValue)
    Add("-" + name);
  else
    Add("-" + name + std::to_string(n));
}

void TCmdOpt::AddBolOpt(const std::string& name, bool flag) {
  if (flag) Add("-" + name);
}

void TCmdOpt::AddFName1(const std::string& name, const std::string& fileName) { AddStrOpt(name, fileName); }

void TCmdOpt::AddPath1(const std::string& name, const std::string& folder) {
  if (folder.empty() || folder == NotGiven) return;
  // Multi-byte aware: a double-byte character whose second byte is 0x5C is not a backslash.
  AddFName1(name, AnsiLastChar(folder) == "\\" ? folder : folder + "\\");
}

void TCmdOpt::AddFName2(const std::string& name, const std::string& fileName) {
  AddFName1(name, Filtered(fileName));
}

int TCmdOpt::AddFList2(const std::string& name, const TFileArray& files) {
  auto list = ArrayToList(files);
  // Each name gets its own switch; empty names were already dropped, so the count leaves them out.
  for (int i = 0; i < list->Count(); ++i) AddFName2(name, list->Strings(i));
  return list->Count();
}

std::string TCmdOpt::Filtered(const std::string& fileName) const {
  if (!Filter) return fileName;
  std::string filtered = fileName;
  // filtered starts as the original, so a filter that writes nothing leaves the name unchanged.
  Filter(fileName, filtered);
  return filtered;
}

int TCmdOpt::MakeResFile(const TFileArray& files, const std::string& responseFile) {
  auto list = ArrayToList(files);
  std::string text;
  for (int i = 0; i < list->Count(); ++i) text += "\"" + Filtered(list->Strings(i)) + "\"\r\n";
  // The file is written before the switch is added, so when writing raises, the command text stays
  // as it was.
  WriteFileAtomically(responseFile, text);
  // An empty name adds only the quoted "@file", with no switch.
  AddFName1("", "@" + responseFile);
  return list->Count();
}
