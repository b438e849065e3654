// String lists: TStrings (the common interface: text, comma text, files, name=value pairs) and
// TStringList (storage with optional sorting and duplicate handling). Comparisons are the user
// locale's (CompareStringA), case-insensitive unless CaseSensitive is set.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "classes.h"
#include "sysutils.h"

class TStream;

class TStrings : public TPersistent {
 public:
  virtual int Count() const = 0;
  // Index errors raise EStringListError "List index out of bounds (<index>)".
  virtual const std::string& Strings(int index) const = 0;
  virtual void SetStrings(int index, const std::string& s);
  const std::string& operator[](int index) const { return Strings(index); }
  virtual TObject* Objects(int index) const = 0;
  virtual void SetObjects(int index, TObject* object) = 0;

  // Returns the index the string landed at.
  virtual int Add(const std::string& s);
  int AddObject(const std::string& s, TObject* object);
  void AddStrings(const TStrings& strings);
  virtual void Insert(int index, const std::string& s) = 0;
  void InsertObject(int index, const std::string& s, TObject* object);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  void Exchange(int index1, int index2);
  virtual int IndexOf(const std::string& s) const;
  int IndexOfObject(const TObject* object) const;

  // "Name=Value" lines.
  std::string Names(int index) const;
  int IndexOfName(const std::string& name) const;
  std::string Values(const std::string& name) const;
  void SetValues(const std::string& name, const std::string& value);  // empty value deletes the line

  // Every line followed by CR LF. Setting splits at CR LF, LF or CR; a final line break adds
  // no empty line.
  std::string Text() const;
  void SetText(const std::string& text);
  // Items separated by commas; an empty item or one with blanks, commas, quotes or control
  // characters is double-quoted with inner quotes doubled. Setting also splits unquoted items at blanks.
  std::string CommaText() const;
  void SetCommaText(const std::string& text);

  // Files and streams hold Text. Saving replaces the file atomically.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

  void Assign(const TPersistent& source) override;
  bool Equals(const TStrings& other) const;

 protected:
  virtual int CompareStrings(const std::string& a, const std::string& b) const;
  [[noreturn]] static void IndexError(int index);
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
 public:
  int Count() const override { return static_cast<int>(FItems.size()); }
  const std::string& Strings(int index) const override;
  // Changing a string in place raises EStringListError on a sorted list.
  void SetStrings(int index, const std::string& s) override;
  TObject* Objects(int index) const override;
  void SetObjects(int index, TObject* object) override;

  // On a sorted list the string goes to its place; a duplicate is then ignored (returning the
  // existing index), accepted, or refused with EStringListError "String list does not allow
  // duplicates", as Duplicates says.
  int Add(const std::string& s) override;
  // Raises EStringListError "Operation not allowed on sorted list" when sorted.
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override { FItems.clear(); }
  int IndexOf(const std::string& s) const override;
  // Binary search of a sorted list: true when found; index is the match or the insertion place.
  bool Find(const std::string& s, int& index) const;
  void Sort();

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);

 protected:
  int CompareStrings(const std::string& a, const std::string& b) const override;

 private:
  void CheckIndex(int index, bool allowEnd = false) const;
  std::vector<std::pair<std::string, TObject*>> FItems;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FCaseSensitive = false;
};
