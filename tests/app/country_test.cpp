// The country code read by Update: WIN.INI first, then the registry, then 1.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "F_update.h"
#include "app_fixture.h"
#include "application.h"

namespace {

// How SetRegistry leaves iCountry: absent, REG_SZ text or REG_DWORD.
enum RegKind { kNoValue, kString, kDword };

// Deletes any iCountry value first, so kNoValue leaves none; text is stored with its terminator.
void SetRegistry(RegKind kind, const char* text, DWORD number) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegDeleteValueA(key, "iCountry");
  LONG result = ERROR_SUCCESS;
  if (kind == kString)
    result = RegSetValueExA(key, "iCountry", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                            static_cast<DWORD>(std::strlen(text) + 1));
  if (kind == kDword)
    result = RegSetValueExA(key, "iCountry", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  EXPECT_EQ(result, ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(ReadCountryCode, WinIniThenRegistryThenOne) {
  const struct {
    const char* what;
    const char* winIni;  // nullptr: no key
    RegKind reg;
    const char* regText;
    DWORD regNumber;
    int32_t code;
  } rows[] = {
      {"WIN.INI 81", "81", kString, "44", 0, 81},
      {"WIN.INI negative", "-7", kNoValue, "", 0, -7},
      {"WIN.INI hexadecimal", "0x51", kNoValue, "", 0, 81},
      {"WIN.INI missing: the registry's text", nullptr, kString, "81", 0, 81},
      {"WIN.INI 99999 counts as missing", "99999", kString, "44", 0, 44},
      {"WIN.INI not a number counts as missing", "abc", kString, "49", 0, 49},
      {"a number value in the registry", nullptr, kDword, "", 33, 33},
      {"registry text not a number: 1", nullptr, kString, "x1", 0, 1},
      {"neither source: 1", nullptr, kNoValue, "", 0, 1},
      {"the registry's 99999 counts as missing: 1", "99999", kString, "99999", 0, 1},
  };
  // A private Application hosts the form, and the previous global is put back at the end.
  TApplication app(nullptr);
  TApplication* saved = Application;
  Application = &app;
  TForm1* form;
  Application->CreateForm(form);
  for (const auto& row : rows) {
    // A null value deletes the WIN.INI key. Both sources are set afresh in every row, so no row
    // depends on the one before.
    ASSERT_TRUE(WritePrivateProfileStringA("Intl", "iCountry", row.winIni, "WIN.INI")) << row.what;
    SetRegistry(row.reg, row.regText, row.regNumber);
    // A value no row expects, so a read that leaves the field alone shows up as a failure.
    form->FCountryCode = 12345;
    form->ReadCountryCode();
    EXPECT_EQ(form->FCountryCode, row.code) << row.what;
  }
  Application = saved;
}

}  // namespace
