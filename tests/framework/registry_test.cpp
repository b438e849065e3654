/*
 * Tests TRegistry and TRegIniFile against the scratch prefix's registry. TRegistry keeps one open
 * key, whose path CurrentPath reports. OpenKey resolves names against that key, or against the
 * root when the name starts with a backslash, and SetRootKey closes it. Typed reads raise
 * ERegistryException when the stored type differs. TRegIniFile maps sections to subkeys of its
 * base key.
 */
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "prefix_fixture.h"
#include "registry.h"

namespace {

const std::string kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";

class Registry : public PrefixTest {};

TEST_F(Registry, OpenKeyRelativeAbsoluteAndCreate) {
  TRegistry reg;
  // The defaults are HKEY_CURRENT_USER as the root and full access.
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_EQ(reg.Access(), static_cast<REGSAM>(KEY_ALL_ACCESS));
  // With create set to false, a missing key is not made and nothing is left open.
  EXPECT_FALSE(reg.OpenKey("Software\\FwTest\\A", false));
  EXPECT_EQ(reg.CurrentKey(), nullptr);
  ASSERT_TRUE(reg.OpenKey("Software\\FwTest\\A", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\FwTest\\A");
  ASSERT_TRUE(reg.OpenKey("B", true));  // below the open key
  EXPECT_EQ(reg.CurrentPath(), "Software\\FwTest\\A\\B");
  EXPECT_TRUE(reg.OpenKey("\\Software\\FwTest", false));  // from the root
  EXPECT_EQ(reg.CurrentPath(), "Software\\FwTest");
  // KeyExists resolves relative to the open key and ignores case, so "a\\b" finds A\B.
  EXPECT_TRUE(reg.KeyExists("a\\b"));
  EXPECT_FALSE(reg.KeyExists("c"));
  EXPECT_FALSE(reg.OpenKey("c", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\FwTest");  // a failed open keeps the open key
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentKey(), nullptr);
}

TEST_F(Registry, ValuesAndTheirTypes) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\FwTest\\Values", true));
  reg.WriteString("s", "text \x95\x5C");
  // The expandable type is kept, and ReadString returns the text unexpanded.
  reg.WriteExpandString("e", "%TEMP%");
  reg.WriteInteger("n", -2);
  reg.WriteBool("b", true);
  EXPECT_EQ(reg.ReadString("s"), "text \x95\x5C");
  EXPECT_EQ(reg.ReadString("e"), "%TEMP%");
  EXPECT_EQ(reg.ReadInteger("n"), -2);
  EXPECT_TRUE(reg.ReadBool("b"));
  EXPECT_EQ(reg.GetDataType("s"), rdString);
  EXPECT_EQ(reg.GetDataType("e"), rdExpandString);
  EXPECT_EQ(reg.GetDataType("n"), rdInteger);
  EXPECT_EQ(reg.GetDataType("missing"), rdUnknown);
  // A missing value reads as an empty string here, whereas ReadInteger on a missing value raises.
  EXPECT_EQ(reg.ReadString("missing"), "");
  // Each row reads a value with the wrong typed reader, or reads a missing value as an integer.
  // The exception text names the value in quotes.
  struct Row { const char* name; bool asString; const char* message; } rows[] = {
      {"n", true, "Invalid data type for 'n'"},
      {"s", false, "Invalid data type for 's'"},
      {"missing", false, "Failed to get data for 'missing'"},
  };
  for (const auto& r : rows) {
    try {
      if (r.asString)
        reg.ReadString(r.name);
      else
        reg.ReadInteger(r.name);
      ADD_FAILURE() << r.name;
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message(), r.message);
    }
  }
  EXPECT_TRUE(reg.DeleteValue("s"));
  EXPECT_FALSE(reg.ValueExists("s"));
  // DeleteValue reports false when the value is already gone.
  EXPECT_FALSE(reg.DeleteValue("s"));

  // With KEY_READ, reads work and value names match regardless of case ("N" finds "n"), but writes
  // raise.
  TRegistry readOnly(KEY_READ);
  ASSERT_TRUE(readOnly.OpenKey("Software\\FwTest\\Values", false));
  EXPECT_EQ(readOnly.ReadInteger("N"), -2);
  try {
    readOnly.WriteString("x", "y");
    ADD_FAILURE() << "wrote through a read-only key";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to set data for 'x'");
  }
}

TEST_F(Registry, RegIniFileSectionsAreSubkeys) {
  {
    // Each section becomes a subkey of the base key, and the empty section writes to the base key
    // itself.
    TRegIniFile ini("Software\\FwTest\\Ini");
    ini.WriteString("Shell Folders", "Programs", "c:\\p");
    ini.WriteInteger("Numbers", "n", 81);
    ini.WriteBool("Numbers", "b", true);
    ini.WriteString("", "top", "level");
  }
  TRegIniFile ini("Software\\FwTest\\Ini");
  EXPECT_EQ(ini.ReadString("shell folders", "PROGRAMS", "--"), "c:\\p");
  EXPECT_EQ(ini.ReadString("Shell Folders", "Missing", "--"), "--");
  // A missing section also gives the default.
  EXPECT_EQ(ini.ReadString("No Such Key", "Programs", "--"), "--");
  EXPECT_EQ(ini.ReadString("", "top", "--"), "level");
  EXPECT_EQ(ini.ReadInteger("Numbers", "n", 1), 81);
  EXPECT_TRUE(ini.ReadBool("Numbers", "b", false));
  EXPECT_EQ(ini.ReadInteger("Numbers", "none", 7), 7);
  ini.DeleteKey("Numbers", "n");
  // After the value is deleted, reads fall back to the default.
  EXPECT_EQ(ini.ReadInteger("Numbers", "n", 1), 1);
  EXPECT_EQ(ini.CurrentPath(), "Software\\FwTest\\Ini");  // reads do not move the open key

  // A value of another type is an error, not a default.
  TRegistry raw;
  ASSERT_TRUE(raw.OpenKey("Software\\FwTest\\Ini\\Shell Folders", false));
  // An integer stored under the section's subkey: ReadString must raise on it, while ReadInteger
  // reads it.
  raw.WriteInteger("Binaryish", 5);
  try {
    ini.ReadString("Shell Folders", "Binaryish", "--");
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Invalid data type for 'Binaryish'");
  }
  EXPECT_EQ(ini.ReadInteger("Shell Folders", "Binaryish", 0), 5);
  EXPECT_EQ(ini.ReadString("Shell Folders", "Programs", "--"), "c:\\p");  // still usable
}

// The way the updater finds the Start menu: open below HKEY_CURRENT_USER, switch the root,
// open the same path there without creating it, read a value of a subkey.
TEST_F(Registry, SwitchingTheRootClosesTheKey) {
  TRegIniFile ini(kExplorer);
  EXPECT_NE(ini.CurrentKey(), nullptr);
  // This needs the prefix to hold a per-user Shell Folders entry; "--" would mean it is absent.
  std::string userPrograms = ini.ReadString("Shell Folders", "Programs", "--");
  EXPECT_NE(userPrograms, "--");
  // Switching the root closes the open key, so the path has to be reopened under
  // HKEY_LOCAL_MACHINE.
  ini.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(ini.CurrentKey(), nullptr);
  ASSERT_TRUE(ini.OpenKey(kExplorer, false));
  std::string common = ini.ReadString("Shell Folders", "Common Programs", "--");
  EXPECT_NE(common, "--");
  EXPECT_NE(common, userPrograms);

  TRegIniFile other(kExplorer);
  other.SetRootKey(HKEY_USERS);  // opens nothing on this system
  EXPECT_FALSE(other.OpenKey(kExplorer, false));
  // With no key open, the read gives the default instead of raising.
  EXPECT_EQ(other.ReadString("Shell Folders", "Common Programs", "--"), "--");
  TRegIniFile missingValue(kExplorer);
  EXPECT_EQ(missingValue.ReadString("Shell Folders", "No Such Value", "--"), "--");
}

}  // namespace
