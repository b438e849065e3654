/*
 * Implements TStrings' shared operations purely on its virtual primitives, so a subclass gets
 * text, comma text, name=value, file and stream handling by supplying those primitives.
 * TStringList supplies them over a vector of string/object pairs. On a sorted TStringList, Add
 * keeps the order by binary search, and Insert and SetStrings refuse. Every comparison goes
 * through the virtual CompareStrings, so searching, sorting and duplicate checks follow
 * CaseSensitive. Object pointers are only stored; no code here frees them.
 */
#include "stringlist.h"

#include <algorithm>
#include <cstdint>

#include "atomicfile.h"
#include "streams.h"
#include "strutils.h"

// ---- TStrings

void TStrings::IndexError(int index) {
  throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
}

void TStrings::SetStrings(int index, const std::string& s) {
  // Removing the item and reinserting it at the same index keeps its object.
  TObject* object = Objects(index);
  Delete(index);
  InsertObject(index, s, object);
}

int TStrings::Add(const std::string& s) {
  int index = Count();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const std::string& s, TObject* object) {
  // The object goes to the index Add reports, so on a sorted list it follows its string. When
  // dupIgnore returns an existing index, that item's object is replaced.
  int index = Add(s);
  SetObjects(index, object);
  return index;
}

void TStrings::AddStrings(const TStrings& strings) {
  // Adding a list to itself works from a snapshot, since each AddObject grows the list being read
  // and, when the list is sorted, reorders it.
  if (&strings == this) {
    std::vector<std::pair<std::string, TObject*>> copy;
    for (int i = 0; i < strings.Count(); ++i) copy.emplace_back(strings.Strings(i), strings.Objects(i));
    for (auto& [s, o] : copy) AddObject(s, o);
    return;
  }
  for (int i = 0; i < strings.Count(); ++i) AddObject(strings.Strings(i), strings.Objects(i));
}

void TStrings::InsertObject(int index, const std::string& s, TObject* object) {
  Insert(index, s);
  SetObjects(index, object);
}

void TStrings::Exchange(int index1, int index2) {
  // Strings and objects are copied before either slot changes. On a sorted TStringList the first
  // SetStrings raises, so nothing is changed.
  std::string s1 = Strings(index1), s2 = Strings(index2);
  TObject* o1 = Objects(index1);
  TObject* o2 = Objects(index2);
  SetStrings(index1, s2);
  SetObjects(index1, o2);
  SetStrings(index2, s1);
  SetObjects(index2, o1);
}

int TStrings::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Strings(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < Count(); ++i)
    if (Objects(i) == object) return i;
  return -1;
}

std::string TStrings::Names(int index) const {
  const std::string& s = Strings(index);
  // AnsiPos is 1-based, so p - 1 is the length of the name: "a=b" gives p = 2 and the name "a". A
  // line without '=' has no name.
  int p = AnsiPos("=", s);
  return p > 0 ? s.substr(0, static_cast<size_t>(p) - 1) : std::string();
}

int TStrings::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = Strings(i);
    int p = AnsiPos("=", s);
    if (p > 0 && CompareStrings(s.substr(0, static_cast<size_t>(p) - 1), name) == 0) return i;
  }
  return -1;
}

std::string TStrings::Values(const std::string& name) const {
  int i = IndexOfName(name);
  if (i < 0) return {};
  const std::string& s = Strings(i);
  // p, the 1-based position of '=', is also the 0-based offset of the character after it, so "a=b"
  // gives "b". A missing name and an empty value both give "".
  return s.substr(static_cast<size_t>(AnsiPos("=", s)));
}

void TStrings::SetValues(const std::string& name, const std::string& value) {
  int i = IndexOfName(name);
  // The new line uses name as passed, so its case may differ from the line it replaces; on a
  // sorted TStringList the replace step raises.
  if (value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i < 0) {
    Add(name + "=" + value);
  } else {
    SetStrings(i, name + "=" + value);
  }
}

std::string TStrings::Text() const {
  std::string text;
  for (int i = 0; i < Count(); ++i) text += Strings(i) + "\r\n";
  return text;
}

void TStrings::SetText(const std::string& text) {
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Add(text.substr(start));
      break;
    }
    Add(text.substr(start, end - start));
    // A CR followed directly by LF is one break, and a lone CR or LF is one break each, so
    // "a\n\nb" gives "a", "" and "b". A break at the very end leaves start equal to the size and
    // ends the loop.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}

std::string TStrings::CommaText() const {
  std::string result;
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = Strings(i);
    // Empty items are quoted too, so that a trailing one survives a round trip.
    bool quote = s.empty();
    // Only bytes at character starts are tested, so trail bytes never force quoting. Example: the
    // items x, a b and c"d give x,"a b","c""d".
    for (size_t j = 0; j < s.size(); j += CharLengthAt(s, j)) {
      unsigned char c = static_cast<unsigned char>(s[j]);
      if (c <= ' ' || c == '"' || c == ',') {
        quote = true;
        break;
      }
    }
    if (i > 0) result += ',';
    if (!quote) {
      result += s;
      continue;
    }
    result += '"';
    for (size_t j = 0; j < s.size();) {
      size_t len = CharLengthAt(s, j);
      if (len == 1 && s[j] == '"') result += '"';
      result.append(s, j, len);
      j += len;
    }
    result += '"';
  }
  return result;
}

void TStrings::SetCommaText(const std::string& commaText) {
  Clear();
  // The text ends at a NUL character, as the zero-terminated form it comes from would.
  const std::string text = commaText.substr(0, commaText.find('\0'));
  auto blank = [&](size_t i) { return i < text.size() && static_cast<unsigned char>(text[i]) <= ' '; };
  size_t i = 0;
  while (blank(i)) ++i;
  while (i < text.size()) {
    std::string item;
    // Inside quotes, a doubled quote stands for one quote and the next single quote closes the
    // item; if the closing quote is missing, the item takes the rest of the text.
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        size_t len = CharLengthAt(text, i);
        if (len == 1 && text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item.append(text, i, len);
        i += len;
      }
    } else {
      while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ' && text[i] != ',') {
        size_t len = CharLengthAt(text, i);
        item.append(text, i, len);
        i += len;
      }
    }
    // An item is added even when empty, so "a,,b" gives "a", "" and "b", while a trailing comma
    // adds nothing.
    Add(item);
    while (blank(i)) ++i;
    // At most one comma is consumed per item, and blanks alone also separate items, so "a b" gives
    // two items.
    if (i < text.size() && text[i] == ',') {
      ++i;
      while (blank(i)) ++i;
    }
  }
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string& fileName) const { WriteFileAtomically(fileName, Text()); }

void TStrings::LoadFromStream(TStream& stream) {
  // Reads from the current position to the end. A negative remainder reads as nothing, and one
  // over INT32_MAX raises.
  int64_t size = stream.Size() - stream.Position();
  if (size > INT32_MAX) throw EReadError("Stream read error");
  std::string text(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
  SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const {
  std::string text = Text();
  // An empty list writes nothing, since WriteBuffer skips a count of 0.
  stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TStrings::Assign(const TPersistent& source) {
  if (auto* strings = dynamic_cast<const TStrings*>(&source)) {
    // Assigning a list to itself returns early; otherwise Clear would empty the source before it
    // is copied.
    if (strings == this) return;
    Clear();
    AddStrings(*strings);
    return;
  }
  TPersistent::Assign(source);
}

bool TStrings::Equals(const TStrings& other) const {
  // The comparison is byte-exact and case-sensitive whatever CompareStrings does, and objects are
  // not compared.
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Strings(i) != other.Strings(i)) return false;
  return true;
}

int TStrings::CompareStrings(const std::string& a, const std::string& b) const { return AnsiCompareText(a, b); }

// ---- TStringList

void TStringList::CheckIndex(int index, bool allowEnd) const {
  if (index < 0 || index > Count() || (!allowEnd && index == Count())) IndexError(index);
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)].first;
}

void TStringList::SetStrings(int index, const std::string& s) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index);
  FItems[static_cast<size_t>(index)].first = s;
}

TObject* TStringList::Objects(int index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)].second;
}

void TStringList::SetObjects(int index, TObject* object) {
  CheckIndex(index);
  FItems[static_cast<size_t>(index)].second = object;
}

int TStringList::Add(const std::string& s) {
  if (!FSorted) {
    FItems.emplace_back(s, nullptr);
    return Count() - 1;
  }
  int index;
  // Find reports the first equal item, and dupAccept then steps past all equal items, so the new
  // one goes last among them. Example, case-insensitive: adding "b" to A, b, B, c finds 1,
  // advances to 3 and inserts there.
  if (Find(s, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
    while (index < Count() && CompareStrings(FItems[static_cast<size_t>(index)].first, s) == 0) ++index;
  }
  FItems.insert(FItems.begin() + index, {s, nullptr});
  return index;
}

void TStringList::Insert(int index, const std::string& s) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index, true);
  FItems.insert(FItems.begin() + index, {s, nullptr});
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  FItems.erase(FItems.begin() + index);
}

int TStringList::IndexOf(const std::string& s) const {
  if (!FSorted) return TStrings::IndexOf(s);
  int index;
  // The binary search returns the first of equal strings, as the linear search would.
  return Find(s, index) ? index : -1;
}

bool TStringList::Find(const std::string& s, int& index) const {
  // Lower bound, so that among equal strings the first is reported.
  int lo = 0, hi = Count();
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (CompareStrings(FItems[static_cast<size_t>(mid)].first, s) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  index = lo;
  // The result is meaningful only when the list is in CompareStrings order.
  return lo < Count() && CompareStrings(FItems[static_cast<size_t>(lo)].first, s) == 0;
}

void TStringList::Sort() {
  // The sort is stable, so equal strings keep their relative order, and objects move with their
  // strings.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const auto& a, const auto& b) { return CompareStrings(a.first, b.first) < 0; });
}

void TStringList::SetSorted(bool value) {
  if (value && !FSorted) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive) return;
  FCaseSensitive = value;
  // A different comparison can change the order, so a sorted list is sorted again; existing equal
  // items are not merged.
  if (FSorted) Sort();
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
  return FCaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}
