// The shell namespace: paths and special folders to ID lists and back, display names,
// attributes, enumeration, and what a name that leads nowhere gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_prefix.h"
#include "shlobj.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

// Parsing this name gives the "My Computer" item, as the rows and the enumeration below expect.
const char kComputer[] = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

// Releases a COM object when the test is done with it.
template <class T>
struct Ref {
  // Ref owns one reference: the destructor releases p if it is set. Code that stores a pointer it
  // does not own must call AddRef first.
  T* p = nullptr;
  ~Ref() {
    if (p) p->Release();
  }
  // Gives plain pointer access, so calls go straight to the COM methods.
  T* operator->() const { return p; }
};

// Owns an ID list and frees it with ILFree when it goes out of scope.
struct Pidl {
  LPITEMIDLIST p = nullptr;
  ~Pidl() { ILFree(p); }
};

// Widens each byte on its own, which is only right for ASCII input.
std::u16string wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Returns a STRRET's text as narrow characters and frees the string the shell allocated.
std::string take(STRRET& r) {
  std::string out;
  // Other STRRET kinds are reported as a marker string and nothing is freed.
  if (r.uType != STRRET_WSTR) return "(not WSTR)";
  // Characters above ASCII become '?', so the results compare as plain strings.
  for (LPWSTR s = r.pOleStr; *s; ++s) out += static_cast<char>(*s < 0x80 ? *s : '?');
  CoTaskMemFree(r.pOleStr);
  return out;
}

class Namespace : public ::testing::Test {
 protected:
  // The Data tree gives the tests a folder with subfolders (Data, Sub), one without (Leaf), an
  // empty folder, a file, and a dot-named folder.
  void SetUp() override {
    fs::path c = fs::path(winapi::prefix_dir()) / "drive_c";
    for (const char* d : {"Data/Sub/Leaf", "Data/Empty", "Data/.hidden/inner"}) fs::create_directories(c / d);
    ScratchPrefix::write(c / "Data/file.txt", "x");
    ASSERT_EQ(S_OK, SHGetDesktopFolder(&desktop_.p));
  }

  // The absolute list of a display name; hr is what parsing gave.
  HRESULT parse(const std::string& name, Pidl& out, ULONG* attributes = nullptr) {
    // The wide copy must outlive the call, because ParseDisplayName gets a pointer into it.
    std::u16string w = wide(name);
    // A failing parse must write a null list, or this non-null value stays and the failure checks
    // catch it.
    out.p = reinterpret_cast<LPITEMIDLIST>(0x1);  // junk: must be replaced
    // attributes carries the mask of attributes asked for in, and the subset that holds out.
    return desktop_->ParseDisplayName(nullptr, nullptr, w.data(), nullptr, &out.p, attributes);
  }

  std::string path_of(LPCITEMIDLIST pidl) {
    char buffer[MAX_PATH];
    // Filled with 'J' so a failure can be told apart: "(none)" means the call cleared the buffer,
    // "(junk left)" means it did not touch it.
    std::memset(buffer, 'J', sizeof buffer);
    if (!SHGetPathFromIDListA(pidl, buffer)) return buffer[0] == 0 ? "(none)" : "(junk left)";
    return buffer;
  }

  std::string name_of(LPCITEMIDLIST pidl, SHGDNF flags) {
    STRRET r{};
    // Asks the desktop, so the list must be absolute.
    if (desktop_->GetDisplayNameOf(pidl, flags, &r) != S_OK) return "(failed)";
    return take(r);
  }

  // Display names of a folder's children.
  std::vector<std::string> children(const std::string& folder, SHCONTF flags) {
    Ref<IShellFolder> f;
    // An empty name stands for the desktop itself.
    if (folder.empty()) {
      // Adds the reference that f will release, so desktop_ keeps its own reference.
      desktop_->AddRef();
      f.p = desktop_.p;
    } else {
      Pidl p;
      EXPECT_EQ(S_OK, parse(folder, p)) << folder;
      // Binds the parsed absolute list to a folder object, which then enumerates its children.
      EXPECT_EQ(S_OK, desktop_->BindToObject(p.p, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&f.p)));
      // A failed bind returns a marker entry instead of the children.
      if (!f.p) return {"(no folder)"};
    }
    Ref<IEnumIDList> e;
    EXPECT_EQ(S_OK, f->EnumObjects(nullptr, flags, &e.p));
    std::vector<std::string> names;
    LPITEMIDLIST child = nullptr;
    // Takes one child at a time until Next stops returning S_OK.
    while (e->Next(1, &child, nullptr) == S_OK) {
      STRRET r{};
      EXPECT_EQ(S_OK, f->GetDisplayNameOf(child, SHGDN_INFOLDER, &r));
      // Asks only SFGAO_HASSUBFOLDER. The call leaves set only the bits that hold.
      SFGAOF a = SFGAO_HASSUBFOLDER;
      LPCITEMIDLIST one = child;
      EXPECT_EQ(S_OK, f->GetAttributesOf(1, &one, &a));
      // "+" marks a child that has subfolders.
      names.push_back(take(r) + ((a & SFGAO_HASSUBFOLDER) ? "+" : ""));
      // Each child list from Next is freed here, after its name and attributes were read.
      ILFree(child);
    }
    return names;
  }

  ScratchPrefix prefix_;
  Ref<IShellFolder> desktop_;
};

// The mask every parse in NamesToListsAndBack asks for. The rows expect the subset that holds.
constexpr SFGAOF kAsked = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR;
// What a file-system folder answers, before SFGAO_HASSUBFOLDER is added for folders with
// subfolders.
constexpr SFGAOF kFsFolder = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;

TEST_F(Namespace, NamesToListsAndBack) {
  struct Row {
    const char* name;
    HRESULT hr;
    const char* path;     // SHGetPathFromIDListA, "(none)" without a file-system path
    const char* display;  // SHGDN_NORMAL
    SFGAOF attributes;    // of kAsked
  } rows[] = {
      {"C:\\Data\\Sub", S_OK, "C:\\Data\\Sub", "Sub", kFsFolder | SFGAO_HASSUBFOLDER},
      {"c:\\DATA\\sub\\", S_OK, "C:\\Data\\Sub", "Sub", kFsFolder | SFGAO_HASSUBFOLDER},
      {"C:/Data/Sub/Leaf", S_OK, "C:\\Data\\Sub\\Leaf", "Leaf", kFsFolder},
      {"C:\\Data\\Empty", S_OK, "C:\\Data\\Empty", "Empty", kFsFolder},
      {"C:\\", S_OK, "C:\\", "Local Disk (C:)", kFsFolder | SFGAO_HASSUBFOLDER},
      {"C:\\Data\\file.txt", S_OK, "C:\\Data\\file.txt", "file.txt", SFGAO_FILESYSTEM},
      {"C:\\Data\\nope", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr, nullptr, 0},
      {"C:\\nope\\deeper", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), nullptr, nullptr, 0},
      {"C:\\Data\\file.txt\\x", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), nullptr, nullptr, 0},
      {"Q:\\Data", HRESULT_FROM_WIN32(ERROR_INVALID_DRIVE), nullptr, nullptr, 0},
      {"C:\\Da|ta", HRESULT_FROM_WIN32(ERROR_INVALID_NAME), nullptr, nullptr, 0},
      {kComputer, S_OK, "(none)", "My Computer", SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR},
      {"::{20d04fe0-3aea-1069-a2d8-08002b30309d}", S_OK, "(none)", "My Computer",
       SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR},
      {"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\C:\\Data", S_OK, "C:\\Data", "Data", kFsFolder | SFGAO_HASSUBFOLDER},
      {"::{00000000-0000-0000-0000-000000000000}", E_INVALIDARG, nullptr, nullptr, 0},
      {"", E_INVALIDARG, nullptr, nullptr, 0},
  };
  // The index goes into the trace, so failing rows can be told apart.
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << ": " << row.name);
    Pidl p;
    ULONG attributes = kAsked;
    // ASSERT stops the test at a wrong result, since the later checks depend on the parse.
    ASSERT_EQ(row.hr, parse(row.name, p, &attributes));
    // A failed parse must leave the list null.
    if (FAILED(row.hr)) {
      EXPECT_EQ(nullptr, p.p);
      continue;
    }
    // Case, trailing backslashes and forward slashes are normalized: "c:\DATA\sub\" reports
    // "C:\Data\Sub".
    EXPECT_EQ(row.path, path_of(p.p));
    EXPECT_EQ(row.display, name_of(p.p, SHGDN_NORMAL));
    // GetAttributesOf must agree with the attributes that parsing returned.
    EXPECT_EQ(row.attributes, attributes);
    SFGAOF again = kAsked;
    LPCITEMIDLIST one = p.p;
    EXPECT_EQ(S_OK, desktop_->GetAttributesOf(1, &one, &again));
    EXPECT_EQ(row.attributes, again);
    // The list survives a copy, and a path parses back to the same list.
    Pidl copy{ILClone(p.p)};
    EXPECT_EQ(ILGetSize(p.p), ILGetSize(copy.p));
    EXPECT_TRUE(ILIsEqual(p.p, copy.p));
    // Items without a file-system path cannot be parsed back from a path.
    if (std::string(row.path) != "(none)") {
      Pidl back;
      // Parsing the normalized path, such as "C:\Data" from the row through My Computer, gives the
      // same list.
      ASSERT_EQ(S_OK, parse(row.path, back));
      EXPECT_TRUE(ILIsEqual(p.p, back.p));
      // The SHGDN_FORPARSING name of a file-system item is its normalized path.
      EXPECT_EQ(row.path, name_of(p.p, SHGDN_FORPARSING));
    }
  }
  // A null list means the desktop itself.
  EXPECT_EQ("Desktop", name_of(nullptr, SHGDN_NORMAL));
  char buffer[MAX_PATH] = "junk";
  // A null list has no path. The call fails and clears the buffer to an empty string.
  EXPECT_FALSE(SHGetPathFromIDListA(nullptr, buffer));
  EXPECT_STREQ("", buffer);
}

TEST_F(Namespace, SpecialFolders) {
  const std::string home = "C:\\users\\" + winapi::profile_user();
  const std::string roaming = home + "\\AppData\\Roaming\\Microsoft\\Windows";
  struct Row {
    int csidl;
    std::string path;  // "(none)": no file-system path; "": SHGetSpecialFolderLocation fails
  } rows[] = {
      {CSIDL_DESKTOP, home + "\\Desktop"},  // the desktop's own folder
      {CSIDL_DRIVES, "(none)"},
      {CSIDL_DESKTOPDIRECTORY, home + "\\Desktop"},
      {CSIDL_PROGRAMS, roaming + "\\Start Menu\\Programs"},
      {CSIDL_STARTMENU, roaming + "\\Start Menu"},
      {CSIDL_STARTUP, roaming + "\\Start Menu\\Programs\\Startup"},
      {CSIDL_FAVORITES, ""},  // a fresh prefix has none of these folders
      {CSIDL_RECENT, ""},
      {CSIDL_SENDTO, ""},
      {CSIDL_TEMPLATES, ""},
      {0x7F, ""},  // no such special folder
  };
  // SHGetSpecialFolderLocation returns absolute lists, which path_of turns into paths.
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "csidl " << row.csidl);
    Pidl p;
    HRESULT hr = SHGetSpecialFolderLocation(nullptr, row.csidl, &p.p);
    // An empty expected path means the call must fail and leave the list null.
    if (row.path.empty()) {
      EXPECT_TRUE(FAILED(hr));
      EXPECT_EQ(nullptr, p.p);
      continue;
    }
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(row.path, path_of(p.p));
  }
  // ILGetSize counts the 2-byte terminator, so subtracting 2 leaves 0 bytes of items: the desktop
  // is an empty list.
  EXPECT_EQ(0u, [] {
    Pidl desktop;
    SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop.p);
    return ILGetSize(desktop.p) - 2;
  }());

  // The Shell Folders value decides where a special folder is, and its folder must exist.
  HKEY key;
  // Creates the key if the fresh prefix lacks it.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                           0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // Written in lower case. The expected path "C:\Data\Sub" shows that the result uses the on-disk
  // spelling.
  const char favorites[] = "c:\\data\\sub";
  // sizeof includes the terminating NUL, so the REG_SZ data is stored with its terminator.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Favorites", 0, REG_SZ, reinterpret_cast<const BYTE*>(favorites),
                                          sizeof favorites));
  // Names an existing file rather than a folder, so CSIDL_TEMPLATES must still fail.
  const char templates[] = "C:\\Data\\file.txt";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Templates", 0, REG_SZ, reinterpret_cast<const BYTE*>(templates),
                                          sizeof templates));
  RegCloseKey(key);
  Pidl fav, tpl;
  // Favorites failed in the rows above and succeeds now, because the value names an existing
  // folder.
  ASSERT_EQ(S_OK, SHGetSpecialFolderLocation(nullptr, CSIDL_FAVORITES, &fav.p));
  EXPECT_EQ("C:\\Data\\Sub", path_of(fav.p));
  EXPECT_TRUE(FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_TEMPLATES, &tpl.p)));  // a file is no folder
}

TEST_F(Namespace, Enumeration) {
  using Names = std::vector<std::string>;
  // The desktop has a single folder child, which has subfolders.
  EXPECT_EQ(Names{"My Computer+"}, children("", SHCONTF_FOLDERS));
  // The expected names are in order, so the drives must be listed in this order.
  EXPECT_EQ((Names{"Local Disk (C:)+", "Local Disk (Z:)+"}), children(kComputer, SHCONTF_FOLDERS));
  // Hidden folders and files only when asked for; "+" marks a child with subfolders.
  EXPECT_EQ((Names{"Empty", "Sub+"}), children("C:\\Data", SHCONTF_FOLDERS));
  // The expected order is by name without regard to case ("Empty", "file.txt", "Sub").
  EXPECT_EQ((Names{"Empty", "file.txt", "Sub+"}), children("C:\\Data", SHCONTF_FOLDERS | SHCONTF_NONFOLDERS));
  // The dot-named folder counts as hidden: it appears only with SHCONTF_INCLUDEHIDDEN, and "+"
  // shows its own subfolder.
  EXPECT_EQ((Names{".hidden+", "Empty", "Sub+"}), children("c:\\data", SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN));
  // An empty folder lists nothing.
  EXPECT_EQ(Names{}, children("C:\\Data\\Empty", SHCONTF_FOLDERS));

  // A file is not a folder to bind to.
  Pidl file;
  ASSERT_EQ(S_OK, parse("C:\\Data\\file.txt", file));
  // Filled with a non-null value so the check after the call shows that the failing bind cleared
  // it.
  IShellFolder* none = reinterpret_cast<IShellFolder*>(0x1);
  EXPECT_EQ(E_INVALIDARG, desktop_->BindToObject(file.p, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&none)));
  EXPECT_EQ(nullptr, none);

  // Below a folder, names parse relative to it.
  Pidl data;
  // Binding C:\Data gives a folder whose ParseDisplayName takes names relative to it.
  ASSERT_EQ(S_OK, parse("C:\\Data", data));
  Ref<IShellFolder> folder;
  ASSERT_EQ(S_OK, desktop_->BindToObject(data.p, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder.p)));
  // Differs in case from the on-disk names Sub\Leaf.
  std::u16string leaf = u"sub\\LEAF";
  Pidl relative;
  // The list it returns is relative to C:\Data.
  ASSERT_EQ(S_OK, folder->ParseDisplayName(nullptr, nullptr, leaf.data(), nullptr, &relative.p, nullptr));
  STRRET r{};
  // The folder resolves its relative list to the full path, spelled as on disk.
  ASSERT_EQ(S_OK, folder->GetDisplayNameOf(relative.p, SHGDN_FORPARSING, &r));
  EXPECT_EQ("C:\\Data\\Sub\\Leaf", take(r));

  // The allocator the shell hands out is the task allocator.
  Ref<IMalloc> malloc;
  // SHGetMalloc hands back a reference that malloc releases on exit.
  ASSERT_EQ(S_OK, SHGetMalloc(&malloc.p));
  void* block = malloc->Alloc(16);
  ASSERT_NE(nullptr, block);
  // Freeing a block from that allocator with CoTaskMemFree works only because the two are the same
  // allocator.
  CoTaskMemFree(block);
}

}  // namespace
