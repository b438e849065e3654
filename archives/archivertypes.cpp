/*
 * Keeps process-wide registries as function-local statics: the driver class of each archiver type,
 * one content-test slot per family, and the list of classes whose libraries ReleaseArchiverDLL
 * frees. Each table is built on first use, so driver modules that register during their own static
 * initialisation find it ready, whatever the link order. DetectArchiverType reads the extension
 * table or runs the registered tests. ReleaseArchiverDLL walks a copy of the release list.
 */
#include "archivertypes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "pathutils.h"
#include "strutils.h"

namespace {
// Indexed by TArchiverType from 0 to atAutoDetect; zero-filled, so a type nobody registered gives
// null.
std::array<const TArchiverClass*, atAutoDetect + 1>& ClassTable() {
  static std::array<const TArchiverClass*, atAutoDetect + 1> table{};
  return table;
}

// Slot order of the tests; a later slot overrules an earlier one. If the tar test answers atTar
// and the LHA test answers atLha, the result is atLha.
constexpr TArchiverType ContentTestOrder[] = {atTar, atRar, atArj, atZip, atBga, atYz1, atCab, atLha};
constexpr size_t ContentTestCount = sizeof ContentTestOrder / sizeof ContentTestOrder[0];

std::array<TContentTest, ContentTestCount>& ContentTests() {
  static std::array<TContentTest, ContentTestCount> tests{};
  return tests;
}

constexpr const char* ReleaseOrder[] = {"TLha32", "TZip32", "TCab32", "TTar32", "TRar32", "TArj32", "TBGA32", "TYZ1"};
constexpr int ReleaseOrderCount = sizeof ReleaseOrder / sizeof ReleaseOrder[0];

std::vector<const TArchiverClass*>& ReleaseList() {
  static std::vector<const TArchiverClass*> list;
  return list;
}

// Index of the class name in ReleaseOrder, so TCab32 gives 2; an unknown name gives 8, which sorts
// after every known one.
int ReleaseRank(const TArchiverClass* cls) {
  for (int i = 0; i < ReleaseOrderCount; ++i)
    if (std::strcmp(cls->ClassName, ReleaseOrder[i]) == 0) return i;
  return ReleaseOrderCount;
}

struct ExtensionEntry {
  const char* Extension;
  TArchiverType Type;
};
constexpr ExtensionEntry Extensions[] = {
    {".lzh", atLha}, {".zip", atZip}, {".jar", atZip}, {".ear", atZip}, {".war", atZip},  {".cab", atCab},
    {".arj", atArj}, {".tar", atTar}, {".a", atTar},   {".lib", atTar}, {".deb", atTar},  {".rpm", atTar},
    {".cpio", atTar}, {".tgz", atTgz}, {".gz", atTgz},  {".z", atTgz},   {".taz", atTgz},  {".bz2", atBZ2},
    {".rar", atRar}, {".gza", atBga}, {".bza", atBga}, {".yz1", atYz1}, {".gca", atGCA},  {".7z", at7z},
    // The short names of bzip2-compressed tar archives, beside ".tgz" and ".taz" of gzip's.
    {".tbz", atBZ2}, {".tbz2", atBZ2},
};
}  // namespace

const TArchiverClass* RegisterArchiverClass(TArchiverType type, const TArchiverClass* cls) {
  // at() throws std::out_of_range for a type past atAutoDetect, while ArchiverClassOfType answers
  // null for one.
  auto& slot = ClassTable().at(type);
  const TArchiverClass* previous = slot;
  slot = cls;
  return previous;
}

const TArchiverClass* ArchiverClassOfType(TArchiverType type) {
  return type <= atAutoDetect ? ClassTable()[type] : nullptr;
}

void RegisterContentTest(TArchiverType family, TContentTest test) {
  // Only the eight families of ContentTestOrder have a slot; atTgz, for example, raises EArchiver.
  for (size_t i = 0; i < ContentTestCount; ++i)
    if (ContentTestOrder[i] == family) {
      ContentTests()[i] = test;
      return;
    }
  throw EArchiver("no content test for this family");
}

void JoinReleaseArchiverDLL(const TArchiverClass& cls) {
  auto& list = ReleaseList();
  if (std::find(list.begin(), list.end(), &cls) != list.end()) return;
  // Keep the list in release order; a class of unknown rank goes after everything joined.
  int rank = ReleaseRank(&cls);
  // Inserts before the first class ranked higher. With [TLha32, TTar32], joining TZip32 gives
  // [TLha32, TZip32, TTar32]. Unknown classes all rank 8, so each lands at the end, after the
  // others in join order.
  auto at = std::find_if(list.begin(), list.end(), [&](const TArchiverClass* c) { return ReleaseRank(c) > rank; });
  list.insert(at, &cls);
}

void LeaveReleaseArchiverDLL(const TArchiverClass& cls) {
  auto& list = ReleaseList();
  // Nothing happens for a class that never joined.
  list.erase(std::remove(list.begin(), list.end(), &cls), list.end());
}

void ReleaseArchiverDLL() {
  // A copy: a FreeDll may not change what is released after it.
  std::vector<const TArchiverClass*> list = ReleaseList();
  for (const TArchiverClass* cls : list) cls->FreeDll();
}

TArchiverType DetectArchiverType(const std::string& fileName, bool byExtension) {
  TArchiverType result = atNone;
  if (byExtension) {
    std::string ext = ExtractFileExt(fileName);
    // Content tests decide for ".exe" files.
    if (SameText(ext, ".exe")) return DetectArchiverType(fileName, false);
    for (const ExtensionEntry& e : Extensions)
      if (SameText(ext, e.Extension)) return e.Type;
    return result;
  }
  // Every registered test runs, even after one has recognised the file, and empty slots are
  // skipped. Only std::exception-derived throws are absorbed; any other throw leaves this
  // function.
  for (TContentTest test : ContentTests()) {
    if (!test) continue;
    TArchiverType found = atNone;
    // A content test never raises; one that does has not recognised the file.
    try {
      found = test(fileName);
    } catch (const std::exception&) {
      found = atNone;
    }
    if (found != atNone) result = found;
  }
  return result;
}
