// Registry functions over Wine-format hive files.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "registry.h"
#include "scratch_prefix.h"
#include "windows.h"

namespace {

// A user hive in the shape Wine writes, with escapes, non-ASCII names and every value type.
const char kFixture[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "#arch=win32\n"
    "\n"
    "[Software\\\\Fixture] 1700000000\n"
    "#time=1da0a0a0a0a0a0a\n"
    "\"Plain\"=\"a \\\"quoted\\\" c:\\\\dir\\\\\"\n"
    "\"Lines\"=\"one\\ntwo\\ttab\"\n"
    "\"\\x65e5\\x672c\"=\"\\x3042\\x3044\"\n"
    "\"Accent\"=\"\\x00e90\\xe9\"\n"
    "\"Count\"=dword:0000002a\n"
    "\"Blob\"=hex:00,01,fe,ff\n"
    "\"Expand\"=str(2):\"%SystemRoot%\\\\x\"\n"
    "\"Multi\"=str(7):\"a\\0b\\0\"\n"
    "\"Odd\"=hex(7):61,00,62\n"
    "@=\"default\"\n"
    "\n"
    "[Software\\\\Fixture\\\\Sub\\\\Deep] 1700000001\n"
    "#time=1da0a0a0a0a0a0b\n"
    "#class=\"kept\"\n"
    "\"Big\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
    "  17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27\n"
    "\"Empty\"=hex:\n";

// Each test starts from kFixture written as user.reg in a fresh ScratchPrefix, so changes made by
// one test never reach the next.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::prefix_dir();  // the layout first, so the fixture is not completed afterwards
    // The hive file behind HKEY_CURRENT_USER in these tests; they read it back to see what the
    // library wrote.
    user_reg_ = prefix_.dir() / "user.reg";
    ScratchPrefix::write(user_reg_, kFixture);
  }
  // Uses EXPECT and returns the key, nullptr on failure, because gtest ASSERT works only in
  // functions returning void; the path is streamed into the failure message.
  HKEY open(HKEY root, const char* path, REGSAM sam = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, path, 0, sam, &key)) << path;
    return key;
  }
  ScratchPrefix prefix_;
  std::filesystem::path user_reg_;
};

// data holds the exact bytes the query must return, terminators included, which is why each string
// is built with an explicit length.
struct Expected {
  const char* name;
  DWORD type;
  std::string data;
};

// Key paths and value names are matched ignoring case: the key is opened as "software\\FIXTURE"
// and one value is queried as "count". Each row checks type, byte count and bytes against the
// escapes in kFixture.
TEST_F(Registry, ReadsEveryTypeAndEscape) {
  HKEY key = open(HKEY_CURRENT_USER, "software\\FIXTURE");
  const Expected rows[] = {
      {"Plain", REG_SZ, std::string("a \"quoted\" c:\\dir\\", 19)},
      {"Lines", REG_SZ, std::string("one\ntwo\ttab", 12)},
      {"\x93\xfa\x96\x7b", REG_SZ, std::string("\x82\xa0\x82\xa2", 5)},  // CP932: name and data
      {"count", REG_DWORD, std::string("\x2a\0\0\0", 4)},
      {"Blob", REG_BINARY, std::string("\x00\x01\xfe\xff", 4)},
      {"Expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\x", 15)},
      {"Multi", REG_MULTI_SZ, std::string("a\0b\0", 5)},
      {"Odd", REG_MULTI_SZ, std::string("a", 1)},  // an odd byte out is dropped in the A form
      {"", REG_SZ, std::string("default", 8)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DWORD type = 0xdead, size = 0;
    // The first call passes no buffer and gets only the type and the needed size; the second
    // passes a buffer of that size.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, row.name, nullptr, &type, nullptr, &size));
    EXPECT_EQ(row.type, type);
    EXPECT_EQ(row.data.size(), size);
    // Four spare bytes set to 0xcc after the data show whether the query wrote past the size it
    // reported.
    std::vector<BYTE> data(size + 4, 0xcc);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, row.name, nullptr, &type, data.data(), &size));
    EXPECT_EQ(row.data, std::string(data.begin(), data.begin() + size));
    EXPECT_EQ(0xcc, data[size]) << "wrote past the data";
  }
  RegCloseKey(key);
}

// Creating a new key and two values makes the library rewrite user.reg; the checks then show that
// everything from the fixture comes through unchanged and the new data appears in Wine's escaped
// form.
TEST_F(Registry, WritesBackChangingOnlyWhatChanged) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, &disposition));
  EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
  const char name[] = "\x96\xbc\x91\x4f";  // CP932 for U+540D U+524D
  const char value[] = "\x92\x6c";          // U+5024
  // The size 3 counts the two bytes of the value and its NUL.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), 3));
  DWORD number = 0x01020304;
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4));
  RegCloseKey(key);

  std::string after = ScratchPrefix::read(user_reg_);
  // Every block of the fixture survives byte for byte.
  std::string fixture = kFixture;
  // Cuts the fixture into blocks that start at each "\n[" and run to the next one or to the end,
  // and looks for each block whole in the rewritten file; the header lines before the first block
  // are checked on their own below.
  for (size_t start = fixture.find("\n["); start != std::string::npos;) {
    size_t end = fixture.find("\n[", start + 1);
    std::string block = fixture.substr(start, end == std::string::npos ? std::string::npos : end - start);
    EXPECT_NE(std::string::npos, after.find(block)) << block;
    start = end;
  }
  EXPECT_EQ(0u, after.find("WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win32\n"));
  // Only the start of the new header is pinned, since the stamp written after "] " is not fixed.
  EXPECT_NE(std::string::npos, after.find("\n[Software\\\\Other] ")) << after;
  // The name and value set above come back as escapes of the code points named in their comments.
  EXPECT_NE(std::string::npos, after.find("\n\"\\x540d\\x524d\"=\"\\x5024\"\n")) << after;
  // The DWORD 0x01020304 is written as eight hex digits, most significant first.
  EXPECT_NE(std::string::npos, after.find("\n\"N\"=dword:01020304\n")) << after;
  // Nothing left behind by the atomic replace.
  for (const auto& entry : std::filesystem::directory_iterator(prefix_.dir()))
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp")) << entry.path();
}

// The key is opened before the file is replaced, yet the query sees the new value 7, so values
// come from the file as it is now rather than from what was loaded at open time.
TEST_F(Registry, SeesChangesMadeByOtherProcesses) {
  HKEY key = open(HKEY_CURRENT_USER, "Software\\Fixture");
  std::string text = kFixture;
  // 14 is the length of "dword:0000002a", the whole text replaced.
  text.replace(text.find("dword:0000002a"), 14, "dword:00000007");
  ScratchPrefix::write(user_reg_, text);
  DWORD value = 0, size = 4;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
  EXPECT_EQ(7u, value);
  RegCloseKey(key);
}

TEST_F(Registry, BufferProtocol) {
  HKEY key = open(HKEY_CURRENT_USER, "Software\\Fixture");
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  DWORD size = 4, type = 0;
  // Size 4 is too small for the 19 bytes of "Plain", so the query returns ERROR_MORE_DATA and
  // stores the needed 19 in size.
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(key, "Plain", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size));
  EXPECT_EQ(19u, size);
  size = 4;
  // A data buffer without a size pointer is refused outright.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExA(key, "Plain", nullptr, &type, reinterpret_cast<BYTE*>(buffer), nullptr));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size));
  // A failed query also sets the last error to its return code.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

  // Enumeration: values in file order, subkeys sorted; names cut short give ERROR_MORE_DATA.
  char name[64];
  DWORD name_size = sizeof name;
  ASSERT_EQ(ERROR_SUCCESS, RegEnumValueA(key, 0, name, &name_size, nullptr, &type, nullptr, nullptr));
  EXPECT_STREQ("Plain", name);
  // name_size comes back as the name's length without its NUL, 5 for "Plain".
  EXPECT_EQ(5u, name_size);
  name_size = 3;
  // Index 1 is "Lines", 5 characters, which do not fit in 3.
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueA(key, 1, name, &name_size, nullptr, nullptr, nullptr, nullptr));
  name_size = sizeof name;
  // The Fixture key holds ten values, indices 0 to 9, so index 10 is one past the end.
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueA(key, 10, name, &name_size, nullptr, nullptr, nullptr, nullptr));
  name_size = sizeof name;
  FILETIME ft{};
  ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExA(key, 0, name, &name_size, nullptr, nullptr, nullptr, &ft));
  // "Sub" is listed as the only subkey even though the fixture has no block of its own for it,
  // only one for Sub\\Deep.
  EXPECT_STREQ("Sub", name);
  name_size = sizeof name;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExA(key, 1, name, &name_size, nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(key);
}

// A trailing separator and an empty path are accepted, a leading or doubled separator gives
// ERROR_BAD_PATHNAME, roots that hold nothing give ERROR_FILE_NOT_FOUND, and a handle that is no
// key gives ERROR_INVALID_HANDLE.
TEST_F(Registry, KeysAndRoots) {
  struct Row {
    HKEY root;
    const char* path;
    LONG expected;
  };
  const Row rows[] = {
      {HKEY_CURRENT_USER, "Software\\Fixture\\Sub\\Deep", ERROR_SUCCESS},
      {HKEY_CURRENT_USER, "Software\\Fixture\\", ERROR_SUCCESS},
      {HKEY_CURRENT_USER, "", ERROR_SUCCESS},
      {HKEY_CURRENT_USER, "Software\\Nothing", ERROR_FILE_NOT_FOUND},
      {HKEY_CURRENT_USER, "\\Software", ERROR_BAD_PATHNAME},
      {HKEY_CURRENT_USER, "Software\\\\Fixture", ERROR_BAD_PATHNAME},
      {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Nls\\CodePage", ERROR_SUCCESS},
      {HKEY_USERS, "", ERROR_FILE_NOT_FOUND},
      {HKEY_CURRENT_CONFIG, "Software", ERROR_FILE_NOT_FOUND},
      {HKEY_DYN_DATA, "x", ERROR_FILE_NOT_FOUND},
      {reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234)), "x", ERROR_INVALID_HANDLE},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + " " + rows[i].path);
    HKEY key = nullptr;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(rows[i].expected, RegOpenKeyExA(rows[i].root, rows[i].path, 0, KEY_READ, &key));
    // On failure the last error must match the return code; the marker set before the call shows
    // it was this call that set it.
    if (rows[i].expected == ERROR_SUCCESS)
      EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
    else
      EXPECT_EQ(static_cast<DWORD>(rows[i].expected), GetLastError());
  }
  // HKEY_CLASSES_ROOT is HKLM\Software\Classes; the roots that open nothing refuse writes.
  HKEY key = nullptr;
  // The value set here is read back below through the other root, spelled with a different case,
  // which shows both name the same key.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, ".yz1", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // A null name sets the key's default value, read back below with the empty name; 4 counts the
  // NUL.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("Yz1"), 4));
  RegCloseKey(key);
  key = open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.YZ1");
  char text[8];
  DWORD size = sizeof text;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
  EXPECT_STREQ("Yz1", text);
  RegCloseKey(key);
  // HKEY_USERS refuses to create a key with ERROR_ACCESS_DENIED rather than ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(ERROR_ACCESS_DENIED,
            RegCreateKeyExA(HKEY_USERS, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
}

// Keys are deleted only when they have no subkeys, a handle still open on a deleted key gives
// ERROR_KEY_DELETED, value deletes reach the file at once, and a KEY_READ handle refuses both
// setting and deleting values.
TEST_F(Registry, DeletesAndAccessRights) {
  HKEY fixture = open(HKEY_CURRENT_USER, "Software\\Fixture");
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Fixture\\Sub"));  // has a subkey
  // Opened before the delete so the handle can be tried on a key that is gone.
  HKEY deep = open(HKEY_CURRENT_USER, "Software\\Fixture\\Sub\\Deep");
  // The path is relative to the fixture handle and its case differs from the file.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(fixture, "sub\\deep"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(fixture, "sub\\deep"));
  DWORD size = 0;
  EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(deep, "Big", nullptr, nullptr, nullptr, &size));
  RegCloseKey(deep);
  // The handle was closed just above, so a second close finds no such handle.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(deep));

  // Value names ignore case here too; the second delete then finds nothing.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(fixture, "COUNT"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(fixture, "Count"));
  // The delete has reached the file with no other call in between.
  EXPECT_EQ(std::string::npos, ScratchPrefix::read(user_reg_).find("\"Count\""));
  RegCloseKey(fixture);

  HKEY read_only = open(HKEY_CURRENT_USER, "Software\\Fixture", KEY_READ);
  DWORD one = 1;
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExA(read_only, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteValueA(read_only, "Plain"));
  RegCloseKey(read_only);
}

// A hive edited by hand may hold raw UTF-8, or bytes of another encoding: each character keeps
// its value, and the write-back escapes it as Wine does.
TEST_F(Registry, RawBytesInAHandEditedHive) {
  // One value holds raw UTF-8 bytes and the other a single byte that is no valid UTF-8.
  ScratchPrefix::write(user_reg_,
                       "WINE REGISTRY Version 2\n[Software\\\\Raw] 0\n"
                       "\"Utf8\"=\"\xe6\x97\xa5\"\n\"Stray\"=\"caf\xe9\"\n");
  HKEY key = open(HKEY_CURRENT_USER, "Software\\Raw");
  char text[16] = {};
  DWORD size = sizeof text;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Utf8", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
  EXPECT_EQ(std::string("\x93\xfa", 3), std::string(text, size));  // U+65E5 in CP932
  DWORD one = 1;
  // Setting any value makes the library rewrite the file, so the checks below show how the two
  // hand-written values are written back.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4));
  RegCloseKey(key);
  std::string after = ScratchPrefix::read(user_reg_);
  EXPECT_NE(std::string::npos, after.find("\n\"Utf8\"=\"\\x65e5\"\n")) << after;
  EXPECT_NE(std::string::npos, after.find("\n\"Stray\"=\"caf\\xe9\"\n")) << after;
}

// Each body has one fault the reader refuses; open, create and set all return ERROR_BADDB, and the
// file must keep its exact bytes, so no call rewrites a hive it could not read.
TEST_F(Registry, MalformedHiveIsReportedAndNeverRewritten) {
  // A static char array with sizeof minus one keeps the NUL inside the value, which a string built
  // from the plain pointer would drop.
  static const char kNulBody[] = "WINE REGISTRY Version 2\n[Software\\\\A] 0\n\"N\"=\"a\0b\"\n";
  const std::string bodies[] = {
      "not a registry\n",
      "WINE REGISTRY Version 2\n\"Orphan\"=\"value before any key\"\n",
      "WINE REGISTRY Version 2\n[Software\\\\A] 0\n\"Open\"=\"no closing quote\n",
      "WINE REGISTRY Version 2\n[Software\\\\A] 0\n\"D\"=dword:xyz\n",
      "WINE REGISTRY Version 2\n[Software\\\\A] 0\n\"B\"=hex:01,0g\n",
      "WINE REGISTRY Version 2\n[Software\\\\A] 0\n\"B\"=hex:01,\\\n",
      "WINE REGISTRY Version 2\n[Software\\\\A 0\n",
      "WINE REGISTRY Version 2\n[Software\\\\A] 0\n\"T\"=unknown:1\n",
      std::string(kNulBody, sizeof kNulBody - 1),
  };
  for (size_t i = 0; i < sizeof bodies / sizeof bodies[0]; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const std::string& body = bodies[i];
    ScratchPrefix::write(user_reg_, body);
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_BADDB, RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key));
    EXPECT_EQ(static_cast<DWORD>(ERROR_BADDB), GetLastError());
    EXPECT_EQ(ERROR_BADDB,
              RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // A set on the root handle itself fails the same way.
    EXPECT_EQ(ERROR_BADDB, RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2));
    EXPECT_EQ(body, ScratchPrefix::read(user_reg_));
  }
}

// A stamp no FILETIME can hold is read as the latest one, so the next write stays readable.
TEST_F(Registry, OutOfRangeStampsAreClamped) {
  // Huge's stamp does not fit in a FILETIME; the write to Other makes the library rewrite the
  // whole hive, Huge's block included.
  ScratchPrefix::write(user_reg_,
                       "WINE REGISTRY Version 2\n[Software\\\\Huge] 9999999999999999999\n\"A\"=\"1\"\n"
                       "[Software\\\\Other] 0\n\"A\"=\"1\"\n");
  HKEY other = open(HKEY_CURRENT_USER, "Software\\Other");
  DWORD one = 1;
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(other, "N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4));
  RegCloseKey(other);
  // Huge comes back with the clamped stamp written as a fixed number, so the file stays one the
  // reader accepts.
  EXPECT_NE(std::string::npos, ScratchPrefix::read(user_reg_).find("\n[Software\\\\Huge] 1833029933770\n"))
      << ScratchPrefix::read(user_reg_);
  HKEY software = open(HKEY_CURRENT_USER, "Software");
  ASSERT_NE(nullptr, software);
  char name[16];
  DWORD size = sizeof name;
  FILETIME written{};
  // Subkeys are listed sorted, so Huge comes first at index 0, and its FILETIME shows the clamped
  // stamp.
  ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExA(software, 0, name, &size, nullptr, nullptr, nullptr, &written));
  EXPECT_STREQ("Huge", name);
  EXPECT_EQ(0xFFFFFFFFu, written.dwHighDateTime);
  RegCloseKey(software);
}

// Values of the hive's root ("[]" in a hand-edited file) survive a write elsewhere and read back.
TEST_F(Registry, ValuesOfTheRootSurviveAWrite) {
  // Both headers name the root, and both are written back as "[] 7" with their class and value,
  // ahead of Software\\A.
  const char* const roots[] = {"[] 7", "[\\\\] 7"};  // "[]" and a path of separators alone
  for (const char* root : roots) {
    SCOPED_TRACE(root);
    ScratchPrefix::write(user_reg_, "WINE REGISTRY Version 2\n\n" + std::string(root) +
                                        "\n#class=\"r\"\n\"Top\"=\"1\"\n\n[Software\\\\A] 5\n\"v\"=\"2\"\n");
    HKEY a = open(HKEY_CURRENT_USER, "Software\\A");
    // Writing to Software\\A makes the library rewrite the hive, root block included.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(a, "w", 0, REG_SZ, reinterpret_cast<const BYTE*>("3"), 2));
    RegCloseKey(a);
    const std::string written = ScratchPrefix::read(user_reg_);
    EXPECT_EQ(0u, written.find("WINE REGISTRY Version 2\n\n[] 7\n#class=\"r\"\n\"Top\"=\"1\"\n\n[Software\\\\A] "))
        << written;
    char data[8] = {};
    DWORD size = sizeof data, type = 0;
    // The root's value is read through HKEY_CURRENT_USER itself, with no subkey opened.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(HKEY_CURRENT_USER, "Top", nullptr, &type, reinterpret_cast<BYTE*>(data), &size));
    EXPECT_STREQ("1", data);
  }
}

// Reading a hive and writing it back twice gives the same bytes as writing it once.
TEST_F(Registry, SerialisingIsStable) {
  // Besides the fixture, the hives carry CR and CRLF line ends with stray CRs, keys whose names
  // differ only in case, a continued hex line and two blocks for the root; the first serialization
  // may tidy these, and the second must give the same bytes.
  const std::string hives[] = {
      kFixture,
      "WINE REGISTRY Version 2\r\n;; header\r\r\n#arch=win32\r\r\r\n\r\n[A] 5\r\n#class=\"x\"\r\r\n\"v\"=\"1\"\r\n",
      "WINE REGISTRY Version 2\n;; a\rb\n[A\\\\B] 1\n#time=1\n#x\n[a\\\\b] 2\n\"k\"=hex(7):61,\\\n  00\n",
      "WINE REGISTRY Version 2\n[] 3\n#time=2\n@=\"root\"\n[] 4\n[A] 1\n",
  };
  for (size_t i = 0; i < sizeof hives / sizeof hives[0]; ++i) {
    SCOPED_TRACE("hive " + std::to_string(i));
    winapi::reg::Document doc;
    size_t bad_line = 0;
    // bad_line is streamed into the failure message so a refused hive shows where the parse
    // stopped.
    ASSERT_TRUE(winapi::reg::parse(hives[i], doc, bad_line)) << bad_line;
    std::string once = winapi::reg::serialize(doc);
    ASSERT_TRUE(winapi::reg::parse(once, doc, bad_line)) << bad_line << "\n" << once;
    EXPECT_EQ(once, winapi::reg::serialize(doc));
  }
}

// What the reader would refuse is never renamed into place: the hive on disk stays usable.
TEST_F(Registry, NeverWritesAHiveItCannotRead) {
  std::string before = ScratchPrefix::read(user_reg_);
  // The callback marks the document changed, so a write-back is tried and must be refused with
  // ERROR_CANTWRITE instead of replacing the file.
  DWORD status = winapi::reg::with_hive(winapi::reg::Hive::user, true, [](winapi::reg::Document& doc, bool& changed) {
    doc.root.add_subkey(u"Broken").stamp = -1;  // a stamp the reader does not take
    changed = true;
    return static_cast<DWORD>(ERROR_SUCCESS);
  });
  EXPECT_EQ(static_cast<DWORD>(ERROR_CANTWRITE), status);
  // The file keeps its old bytes and still opens, and no temporary file is left in the prefix.
  EXPECT_EQ(before, ScratchPrefix::read(user_reg_));
  HKEY key = open(HKEY_CURRENT_USER, "Software\\Fixture");
  EXPECT_NE(nullptr, key);
  RegCloseKey(key);
  for (const auto& entry : std::filesystem::directory_iterator(prefix_.dir()))
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp")) << entry.path();
}

}  // namespace
