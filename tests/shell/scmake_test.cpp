// TSCMake: links written from a table of properties and read back, by AnalizeLink and by an
// independent reader (lnkinfo); the property mappings; the refusals and failure paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <objbase.h>
#include <shobjidl.h>
#include <windows.h>

#include "file_util.h"
#include "pathutils.h"
#include "process.h"
#include "scmake.h"
#include "test_prefix.h"

namespace {

namespace fs = std::filesystem;

// "取扱説明書" and "表" (whose second byte is 0x5C, a backslash) in CP932.
const std::string kManualJa = "\x8E\xE6\x88\xB5\x90\xE0\x96\xBE\x8F\x91";
// Its second byte equals a backslash, so a byte-wise split at '\' would break any path that holds
// it.
const std::string kHyou = "\x95\x5C";
const std::string kManualJaUtf8 = "\xE5\x8F\x96\xE6\x89\xB1\xE8\xAA\xAC\xE6\x98\x8E\xE6\x9B\xB8";
const std::string kHyouUtf8 = "\xE8\xA1\xA8";
// F5's virtual key code, used as the key part of a hot key.
constexpr uint16_t kF5 = 0x74;

// lnkinfo's fields ("Name<tab>: value") by name.
std::map<std::string, std::string> LnkInfo(const fs::path& file) {
  // -c windows-932 makes the reader decode 8-bit strings as CP932, so its UTF-8 output can be
  // compared with the Utf8 columns.
  lqrtest::RunResult r = lqrtest::Run({"/usr/bin/lnkinfo", {"-c", "windows-932", file.string()}});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  std::map<std::string, std::string> fields;
  for (const std::string& line : r.lines()) {
    // Splits at the first colon. The key is trimmed on both sides and the value only on the left.
    // A repeated key keeps its last value.
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon), value = line.substr(colon + 1);
    key.erase(0, key.find_first_not_of(" \t"));
    key.erase(key.find_last_not_of(" \t") + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    fields[key] = value;
  }
  return fields;
}

std::string FileType(const fs::path& file) {
  return lqrtest::Run({"/usr/bin/file", {"-b", file.string()}}).out;
}

class SCMake : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test writes links into C:\links and points them at C:\prog\tool.exe, both created here
    // on the host.
    fs::create_directories(prefix_.drive_c() / "links");
    fs::create_directories(prefix_.drive_c() / "prog");
    lqrtest::WriteFile(prefix_.drive_c() / "prog" / "tool.exe", "MZ tool");
  }
  // Maps a UTF-8 path below C: to its host file. The test names the same files to the component in
  // CP932.
  fs::path Host(const std::string& utf8_below_c) { return prefix_.drive_c() / fs::u8path(utf8_below_c); }

  lqrtest::ScratchPrefix prefix_{"lqr-scmake"};
};

TEST_F(SCMake, PropertiesSurviveTheRoundTripAndAnIndependentReader) {
  struct Row {
    const char* what;
    std::string name, target, workDir, args, icon;
    int iconNo;
    std::optional<WNDSTATE> state;
    uint16_t scKey;
    // What readers see.
    std::string nameUtf8, targetUtf8;
    int showCmd;
    uint16_t hotKey;
  } rows[] = {
      {"ascii, everything set", "Tool", "C:\\prog\\tool.exe", "C:\\prog", "-x /y", "C:\\prog\\tool.exe", 2,
       Maximize, 0x4041, "Tool", "C:\\prog\\tool.exe", 3, 0x0241},
      {"japanese name and target", "Lumo-Q-Ray " + kManualJa, "C:\\prog\\" + kHyou + ".pdf", "", "", "", 0,
       std::nullopt, 0, "Lumo-Q-Ray " + kManualJaUtf8, "C:\\prog\\" + kHyouUtf8 + ".pdf", 0, 0},
      {"spaces", "My Tool Link", "C:\\Program Files\\My Tool\\my tool.exe", "C:\\Program Files", "\"a b\" c",
       "", 0, Normal, 0x8000 | 0x2000 | kF5, "My Tool Link", "C:\\Program Files\\My Tool\\my tool.exe", 5,
       0x0500 | kF5},
      {"minimised, key without modifiers", "Min", "C:\\prog\\tool.exe", "", "", "", 0, Minimize, 'Z', "Min",
       "C:\\prog\\tool.exe", 7, 'Z'},
      {"maximal target", "Long", "C:\\" + std::string(256, 'a'), "", "", "", 0, std::nullopt, 0, "Long",
       "C:\\" + std::string(256, 'a'), 0, 0},
  };
  // showCmd and hotKey are what the file must hold. Maximize writes 3. scKey 0x4041 becomes
  // 0x0241, its 0x4000 turning into 0x02 in the high byte, and 0x8000|0x2000 becomes 0x05.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TSCMake maker(nullptr);
    maker.SCDir = "C:\\links";
    maker.SCName = row.name;
    maker.LinkPath = row.target;
    maker.WorkDir = row.workDir;
    maker.Argument = row.args;
    maker.IconPath = row.icon;
    maker.IconNo = row.iconNo;
    // Rows without a state leave the fresh component's show command at 0.
    if (row.state) maker.SetWndState(*row.state);
    maker.SetSCKey(row.scKey);
    ASSERT_EQ(maker.CreateLink(), 0);

    // The host file is named in UTF-8, the form of the CP932 name given to the component.
    fs::path file = Host("links/" + row.nameUtf8 + ".lnk");
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_NE(FileType(file).find("MS Windows shortcut"), std::string::npos) << FileType(file);
    auto info = LnkInfo(file);
    EXPECT_EQ(info["Local path"], row.targetUtf8);
    EXPECT_EQ(info["Working directory"], row.workDir);
    EXPECT_EQ(info["Command line arguments"], row.args);
    EXPECT_EQ(info["Icon location"], row.icon);
    // lnkinfo 20181227 prints 0 for the show command and the hot key whatever the file holds,
    // so those two are checked at their places in the header.
    std::string bytes = lqrtest::ReadFile(file);
    ASSERT_GE(bytes.size(), 0x4Cu);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0x3C]), row.showCmd);
    // The hot key is stored little-endian at 0x40, e.g. the bytes 41 02 for 0x0241.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0x40]) | static_cast<unsigned char>(bytes[0x41]) << 8, row.hotKey);

    TSCMake reader(nullptr);
    ASSERT_EQ(reader.AnalizeLink("C:\\links\\" + row.name + ".lnk"), 0);
    EXPECT_EQ(reader.SCDir, "C:\\links");
    EXPECT_EQ(reader.SCName, row.name);
    EXPECT_EQ(reader.LinkPath, row.target);
    EXPECT_EQ(reader.WorkDir, row.workDir);
    EXPECT_EQ(reader.Argument, row.args);
    EXPECT_EQ(reader.IconPath, row.icon);
    EXPECT_EQ(reader.IconNo, row.iconNo);
    EXPECT_EQ(reader.ShowCmd(), row.showCmd);
    EXPECT_EQ(reader.HotKey(), row.hotKey);
    // Reading back keeps only the modifier bits 0xE000 and the low byte.
    EXPECT_EQ(reader.GetSCKey(), row.scKey & 0xE0FF);
  }
}

// A link as another program writes it, through the shell link object itself.
void WriteLinkWithShell(const std::string& file, const std::string& target, int show, WORD hotKey,
                        const std::string& args = "") {
  // Each call initialises and uninitialises COM itself. A failing ASSERT returns early from this
  // void function.
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  IShellLinkA* link = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(&link)),
            S_OK);
  link->SetPath(target.c_str());
  link->SetShowCmd(show);
  link->SetHotkey(hotKey);
  link->SetArguments(args.c_str());
  IPersistFile* persist = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)), S_OK);
  WCHAR name[MAX_PATH];
  // The name is converted through the ANSI code page, so CP932 names reach the shell intact.
  ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, name, MAX_PATH), 0);
  EXPECT_EQ(persist->Save(name, TRUE), S_OK);
  persist->Release();
  link->Release();
  CoUninitialize();
}

// Holds everything AnalizeLink may change, including ShowCmd and HotKey. The defaulted == compares
// every field.
struct Snapshot {
  std::string SCDir, SCName, LinkPath, WorkDir, IconPath, Argument;
  int IconNo, ShowCmd;
  uint16_t HotKey;
  bool operator==(const Snapshot&) const = default;
};
Snapshot Snap(const TSCMake& m) {
  return {m.SCDir, m.SCName, m.LinkPath, m.WorkDir, m.IconPath, m.Argument, m.IconNo, m.ShowCmd(), m.HotKey()};
}
// Values no test link holds, so a failed read that touched any field shows up in the snapshot.
void Preset(TSCMake& m) {
  m.SCDir = "C:\\keep";
  m.SCName = "keep";
  m.LinkPath = "C:\\keep.exe";
  m.WorkDir = "C:\\w";
  m.IconPath = "C:\\i.ico";
  m.IconNo = 4;
  m.Argument = "-k";
  m.SetWndState(Minimize);
  m.SetSCKey(0x4042);
}

TEST_F(SCMake, KeyAndWindowStateMappings) {
  TSCMake m(nullptr);
  EXPECT_EQ(m.ShowCmd(), 0) << "a fresh component stores show command 0";
  EXPECT_EQ(m.GetWndState(), Normal);
  // Maximize maps to 3, Minimize to 7, and Normal or any unknown state to 5. Reading 5 back gives
  // Normal.
  struct {
    WNDSTATE state;
    int show;
  } states[] = {{Maximize, 3}, {Minimize, 7}, {Normal, 5}, {static_cast<WNDSTATE>(9), 5}};
  for (auto s : states) {
    m.SetWndState(s.state);
    EXPECT_EQ(m.ShowCmd(), s.show);
    EXPECT_EQ(m.GetWndState(), s.show == 5 ? Normal : s.state);
  }
  // Modifiers with no key code, such as 0x2000 or 0xE000, give hot key 0 and read back as 0.
  struct {
    uint16_t scKey, hotKey, readBack;
  } keys[] = {{0x4041, 0x0241, 0x4041},           {0x2000 | 0x8000 | 0x74, 0x0574, 0xA074},
              {'Z', 'Z', 'Z'},                    {0, 0, 0},
              {0x2000, 0, 0},                     {0xE000, 0, 0}};
  for (auto k : keys) {
    m.SetSCKey(k.scKey);
    EXPECT_EQ(m.HotKey(), k.hotKey) << std::hex << k.scKey;
    EXPECT_EQ(m.GetSCKey(), k.readBack) << std::hex << k.scKey;
  }
}

TEST_F(SCMake, FreshComponentWritesTheUpdatersLink) {
  TSCMake m(nullptr);
  m.SCDir = "C:\\links\\";  // already ends in a backslash: the name gets two in a row
  m.SCName = "Manual";
  // The doubled backslash in the target is collapsed, so the reader sees C:\prog\tool.exe.
  m.LinkPath = "C:\\prog\\\\tool.exe";
  ASSERT_EQ(m.CreateLink(), 0);
  auto info = LnkInfo(Host("links/Manual.lnk"));
  EXPECT_EQ(info["Local path"], "C:\\prog\\tool.exe");
  // Empty fields are left out of the file, so the reader prints no line for them. The icon index
  // still reads 0.
  EXPECT_EQ(info.count("Working directory"), 0u);
  EXPECT_EQ(info.count("Command line arguments"), 0u);
  EXPECT_EQ(info.count("Icon location"), 0u);
  EXPECT_EQ(info["Icon index"], "0");
  TSCMake r(nullptr);
  ASSERT_EQ(r.AnalizeLink("C:\\links\\Manual.lnk"), 0);
  EXPECT_EQ(r.ShowCmd(), 0);
  EXPECT_EQ(r.HotKey(), 0);
  EXPECT_EQ(r.WorkDir, "");
  EXPECT_EQ(r.IconPath, "");
  EXPECT_EQ(r.Argument, "");
}

TEST_F(SCMake, CreateLinkRefusalsAndFailures) {
  // A hot key with modifiers but no key code, as another program may store it.
  WriteLinkWithShell("C:\\links\\mods.lnk", "C:\\prog\\tool.exe", 1, 0x0200);
  TSCMake m(nullptr);
  ASSERT_EQ(m.AnalizeLink("C:\\links\\mods.lnk"), 0);
  // A show command of 1 is kept as it is, though it reads back as Normal.
  EXPECT_EQ(m.ShowCmd(), 1);
  EXPECT_EQ(m.GetWndState(), Normal) << "show command 1 reads back as Normal";
  EXPECT_EQ(m.HotKey(), 0x0200);

  // Emptying the name, the folder or the target, one at a time, must return -1 with no file
  // written and the hot key untouched.
  for (std::string TSCMake::*field : {&TSCMake::SCName, &TSCMake::SCDir, &TSCMake::LinkPath}) {
    TSCMake copy(nullptr);
    ASSERT_EQ(copy.AnalizeLink("C:\\links\\mods.lnk"), 0);
    copy.SCName = "missing";
    copy.*field = "";
    EXPECT_EQ(copy.CreateLink(), -1);
    EXPECT_EQ(copy.HotKey(), 0x0200) << "untouched before COM";
    EXPECT_FALSE(fs::exists(Host("links/missing.lnk")));
  }

  m.SCName = "nokey";
  // Saving with the modifiers-only key 0x0200 clears it, both in the component and in the file.
  ASSERT_EQ(m.CreateLink(), 0);
  EXPECT_EQ(m.HotKey(), 0);
  EXPECT_EQ(m.GetSCKey(), 0);
  TSCMake r(nullptr);
  ASSERT_EQ(r.AnalizeLink("C:\\links\\nokey.lnk"), 0);
  EXPECT_EQ(r.HotKey(), 0);

  m.SCDir = "C:\\no such folder";
  int32_t status = m.CreateLink();
  // A missing folder gives the HRESULT of ERROR_PATH_NOT_FOUND, and the folder is not created.
  EXPECT_EQ(status, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(fs::exists(Host("no such folder")));

  // A name that needs more than 259 UTF-16 characters is refused, not cut.
  m.SCDir = "C:\\links";
  // "C:\links\.lnk" is 13 characters, so 247 n's make a 260-character path, one over the limit.
  // After pop_back, 246 make 259.
  m.SCName = std::string(260 - std::string("C:\\links\\.lnk").size(), 'n');
  EXPECT_EQ(m.CreateLink(), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
  m.SCName.pop_back();
  EXPECT_EQ(m.CreateLink(), 0) << "259 characters fit";
}

TEST_F(SCMake, AnalizeLinkFailuresChangeNothing) {
  WriteLinkWithShell("C:\\links\\Menu.lnk", "C:\\prog\\tool.exe", 5, 0);
  fs::copy_file(Host("links/Menu.lnk"), Host("links/Menu.LNK"));
  fs::copy_file(Host("links/Menu.lnk"), Host("links/Menu"));
  // Arguments that would not fit the 260-byte buffer.
  WriteLinkWithShell("C:\\links\\long.lnk", "C:\\prog\\tool.exe", 5, 0, std::string(260, 'x'));
  std::string tooLongName = "C:\\links\\" + std::string(260, 'y') + ".lnk";
  // An upper-case extension, no extension, a missing file, a missing folder, over-long arguments
  // and an over-long path must each return -1.
  for (const std::string& path : {std::string("C:\\links\\Menu.LNK"), std::string("C:\\links\\Menu"),
                                  std::string("C:\\links\\gone.lnk"), std::string("C:\\links.d\\Menu"),
                                  std::string("C:\\links\\long.lnk"), tooLongName}) {
    TSCMake m(nullptr);
    Preset(m);
    Snapshot before = Snap(m);
    EXPECT_EQ(m.AnalizeLink(path), -1) << path;
    // The preset values must survive each failure unchanged.
    EXPECT_TRUE(Snap(m) == before) << path;
  }
}

TEST_F(SCMake, AnalizeLinkNamesTheFolderAndTheLink) {
  WriteLinkWithShell("C:\\Tool.lnk", "C:\\prog\\tool.exe", 5, 0);
  fs::create_directories(Host("Programs"));
  WriteLinkWithShell("C:\\Programs\\Tool.lnk", "C:\\prog\\tool.exe", 5, 0);
  fs::create_directories(Host(kHyouUtf8));
  WriteLinkWithShell("C:\\" + kHyou + "\\x.y.lnk", "C:\\prog\\tool.exe", 5, 0);
  // A link at the drive root keeps the backslash in SCDir, while other folders drop it. Only the
  // final ".lnk" is stripped from the name, and the 0x5C byte in kHyou is not taken as a
  // separator.
  struct {
    std::string path, dir, name;
  } rows[] = {{"C:\\Tool.lnk", "C:\\", "Tool"},
              {"C:\\Programs\\Tool.lnk", "C:\\Programs", "Tool"},
              {"C:\\" + kHyou + "\\x.y.lnk", "C:\\" + kHyou, "x.y"}};
  for (const auto& row : rows) {
    TSCMake m(nullptr);
    ASSERT_EQ(m.AnalizeLink(row.path), 0) << row.path;
    EXPECT_EQ(m.SCDir, row.dir);
    EXPECT_EQ(m.SCName, row.name);
    EXPECT_EQ(m.LinkPath, "C:\\prog\\tool.exe");
  }
}

}  // namespace
