/*
 * Exercises TIniFile against real files below the scratch C: drive. WriteAll and ReadAll put exact
 * bytes on disk and read them back, so a test can fix a file's content before parsing it, or check
 * the precise text a write leaves behind. The cases cover number and flag parsing, lookup that
 * ignores case, rewrites in place, listing and deleting sections and keys, the value length limit,
 * refused writes, and how bare or dotted file names resolve.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "inifiles.h"
#include "pathutils.h"
#include "prefix_fixture.h"
#include "streams.h"

namespace {

const std::string kHyo = "\x95\x5C";  // 表: its second byte is '\\'

// Sizes the buffer from the stream's length and fills it with one ReadBuffer call, so the file
// comes back byte for byte with its line ends untouched.
std::string ReadAll(const std::string& name) {
  TFileStream f(name, fmOpenRead);
  std::string data(static_cast<size_t>(f.Size()), '\0');
  f.ReadBuffer(data.data(), static_cast<int32_t>(data.size()));
  return data;
}

void WriteAll(const std::string& name, const std::string& data) {
  TFileStream(name, fmCreate).WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
}

std::vector<std::string> Items(const TStrings& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

class IniFile : public PrefixTest {};

TEST_F(IniFile, ReadIntegerTakesDecimalOrHexAfter0x) {
  std::string name = MakeFolder("ints") + "\\n.ini";
  // -5 is the default passed to every read, so rows expecting -5 are the ones that must fall back
  // to it. Examples: "$1F", "0x" with no digits, and "99999999999", which does not fit in 32 bits.
  // "0xFFFFFFFF" instead wraps to -1.
  struct Row { const char* stored; int32_t expected; } rows[] = {
      {"12", 12}, {"-3", -3}, {"0x1F", 31}, {"0X1f", 31}, {"0xFFFFFFFF", -1}, {" 42 ", 42}, {"\"7\"", 7},
      {"255", 255}, {"$1F", -5}, {"abc", -5}, {"", -5}, {"12a", -5}, {"0x", -5}, {"0xG", -5}, {"1.0", -5},
      {"99999999999", -5},
  };
  std::string text = "[Option]\r\n";
  // Row i is stored as key "ki" under [Option], each line ending in CRLF.
  for (size_t i = 0; i < std::size(rows); ++i) text += "k" + std::to_string(i) + "=" + rows[i].stored + "\r\n";
  WriteAll(name, text);
  TIniFile ini(name);
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(ini.ReadInteger("Option", "k" + std::to_string(i), -5), rows[i].expected) << rows[i].stored;
  // A missing key and a missing section both give the default rather than raising.
  EXPECT_EQ(ini.ReadInteger("Option", "missing", 255), 255);
  EXPECT_EQ(ini.ReadInteger("Missing", "k0", 255), 255);
  // k0 holds "12", and a nonzero number reads as true.
  EXPECT_TRUE(ini.ReadBool("Option", "k0", false));
  EXPECT_FALSE(ini.ReadBool("Option", "k10", false));  // "abc": the default
  // Flipping the default flips the result, which shows that the stored text gave no flag at all.
  EXPECT_TRUE(ini.ReadBool("Option", "k10", true));
}

TEST_F(IniFile, RoundTripsThroughARealFile) {
  std::string name = MakeFolder("rt") + "\\System.ini";
  {
    // The inner scope ends this TIniFile before ReadAll, so the byte check does not depend on when
    // the writes reach the file.
    TIniFile ini(name);
    ini.WriteString("Option", "Version", "Version 3.0 rev 0.4");
    ini.WriteInteger("Option", "NORVANE", 1);
    ini.WriteBool("Other", "Flag", false);
    ini.WriteString("Other", "Path", "c:\\" + kHyo + "\\");
  }
  // Sections appear in the order first written and keys in write order. Lines end in CRLF, false
  // is stored as 0, and the path containing kHyo is stored verbatim.
  EXPECT_EQ(ReadAll(name),
            "[Option]\r\nVersion=Version 3.0 rev 0.4\r\nNORVANE=1\r\n[Other]\r\nFlag=0\r\nPath=c:\\" + kHyo + "\\\r\n");
  TIniFile ini(name);
  // "OPTION" and "version" find [Option] and Version.
  EXPECT_EQ(ini.ReadString("OPTION", "version", "--"), "Version 3.0 rev 0.4");
  EXPECT_EQ(ini.ReadInteger("option", "norvane", 255), 1);
  EXPECT_FALSE(ini.ReadBool("Other", "Flag", true));
  EXPECT_EQ(ini.ReadString("Other", "Path", ""), "c:\\" + kHyo + "\\");
  EXPECT_EQ(ini.ReadString("Other", "none", "dflt"), "dflt");
  // A file that does not exist gives defaults instead of an error.
  EXPECT_EQ(TIniFile(name + ".missing").ReadString("Option", "Version", "dflt"), "dflt");

  // A rewrite changes the value in place and leaves the other lines alone.
  ini.WriteString("option", "VERSION", "new");
  // Only the value changes. The key keeps its stored spelling "Version" and the header stays
  // "[Option]", whatever case the call used.
  EXPECT_EQ(ReadAll(name), "[Option]\r\nVersion=new\r\nNORVANE=1\r\n[Other]\r\nFlag=0\r\nPath=c:\\" + kHyo + "\\\r\n");
}

TEST_F(IniFile, SectionsAndKeys) {
  std::string name = MakeFolder("sections") + "\\s.ini";
  // The file uses LF-only line ends and ';' lines. The parser must accept both, and ";
  // k=commented" must not become a key.
  WriteAll(name, "; comment\n[A]\nz=1\n; k=commented\ny=2\n[B]\n[C]\nx=\n");
  TIniFile ini(name);
  TStringList list;
  list.Add("stale");
  // ReadSection clears the list first, so "stale" is gone, and "a" finds section A.
  ini.ReadSection("a", list);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"z", "y"}));
  ini.ReadSections(list);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"A", "B", "C"}));
  ini.ReadSectionValues("A", list);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"z=1", "y=2"}));
  EXPECT_TRUE(ini.SectionExists("A"));
  EXPECT_FALSE(ini.SectionExists("B"));  // a section without keys
  EXPECT_FALSE(ini.SectionExists("D"));
  EXPECT_TRUE(ini.ValueExists("A", "Y"));
  EXPECT_TRUE(ini.ValueExists("C", "x"));  // present with an empty value
  EXPECT_FALSE(ini.ValueExists("A", "k"));

  ini.DeleteKey("A", "z");
  EXPECT_FALSE(ini.ValueExists("A", "z"));
  ini.DeleteKey("A", "never");  // nothing to delete is fine
  ini.EraseSection("A");
  EXPECT_FALSE(ini.SectionExists("A"));
  // Erasing [A] leaves [C] alone. x still reads as its empty value, not the default "d".
  EXPECT_EQ(ini.ReadString("C", "x", "d"), "");
  TIniFile(name + ".none").EraseSection("A");  // no file, nothing to erase
  ini.UpdateFile();
  EXPECT_EQ(ini.ReadString("C", "x", "d"), "");
}

TEST_F(IniFile, LongValuesAreCutAt2047Characters) {
  std::string name = MakeFolder("long") + "\\l.ini";
  TIniFile ini(name);
  // Whether the cut happens on write or on read, the round trip returns 2047 of the 3000
  // characters.
  ini.WriteString("S", "k", std::string(3000, 'v'));
  EXPECT_EQ(ini.ReadString("S", "k", ""), std::string(2047, 'v'));
}

TEST_F(IniFile, RefusedWritesRaiseAndNameTheFile) {
  std::string folder = MakeFolder("refused");
  std::string readOnly = folder + "\\ro.ini";
  WriteAll(readOnly, "[S]\r\nk=old\r\n");
  // FileSetAttr returns 0 on success. The read-only flag makes the first name refuse writes, while
  // the second fails because its folder does not exist.
  ASSERT_EQ(FileSetAttr(readOnly, FILE_ATTRIBUTE_READONLY), 0);
  std::string missing = folder + "\\missing\\x.ini";
  for (const std::string& name : {readOnly, missing}) {
    TIniFile ini(name);
    try {
      ini.WriteString("S", "k", "new");
      ADD_FAILURE() << name;
    } catch (const EIniFileException& e) {
      // The message carries the name exactly as it was passed to the constructor.
      EXPECT_EQ(e.Message(), "Unable to write to " + name);
    }
    EXPECT_THROW(ini.WriteInteger("S", "k", 1), EIniFileException);
    EXPECT_THROW(ini.WriteBool("S", "k", true), EIniFileException);
  }
  // The refused writes left the old content in place.
  EXPECT_EQ(ReadAll(readOnly), "[S]\r\nk=old\r\n");
  EXPECT_THROW(TIniFile(readOnly).EraseSection("S"), EIniFileException);
  // Writing does not create the missing folder.
  EXPECT_FALSE(DirectoryExists(folder + "\\missing"));
}

TEST_F(IniFile, ParentFolderReferencesAndWindowsFolderNames) {
  std::string folder = MakeFolder("dots");
  ASSERT_TRUE(ForceDirectories(folder + "\\work"));
  TIniFile(folder + "\\LQRay.ini").WriteInteger("Option", "NORVANE", 1);
  // The "work\\.." detour resolves to the file written just before.
  EXPECT_EQ(TIniFile(folder + "\\work\\..\\LQRay.ini").ReadInteger("Option", "NORVANE", 255), 1);
  // A bare name is a file of the Windows folder.
  TIniFile("fwtest.ini").WriteString("Intl", "iCountry", "81");
  EXPECT_TRUE(FileExists("c:\\windows\\fwtest.ini"));
  // The file name, the section and the key all match regardless of case.
  EXPECT_EQ(TIniFile("c:\\windows\\FWTEST.INI").ReadInteger("intl", "icountry", 1), 81);
}

}  // namespace
