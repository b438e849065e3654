/*
 * Builds the archive layer's exception messages by joining the caller's names with fixed text, and
 * turns library result codes into exceptions. ArchiverCheck passes any code below
 * ArchiverErrorFirst through unchanged. For every code at or above it, ArchiverCheck raises
 * EArchiver with ArchiverErrorMsg's generic text and the code as ErrorCode.
 */
#include "arcerrors.h"

#include <cstdio>

// " を扱うには " / " が 必要です。"
ENoArchiverDLL::ENoArchiverDLL(const std::string& archiveKindName, const std::string& dllName)
    : EArchiver(archiveKindName + " \x82\xF0\x88\xB5\x82\xA4\x82\xC9\x82\xCD " + dllName +
                " \x82\xAA \x95K\x97v\x82\xC5\x82\xB7\x81" "B") {}

// " に " / " のエントリが見つかりません。"
EEntryNotFound::EEntryNotFound(const std::string& dllPath, const std::string& entryName)
    : EArchiver(dllPath + " \x82\xC9 " + entryName +
                " \x82\xCC\x83G\x83\x93\x83g\x83\x8A\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1"
                "\x81" "B") {}

// " 書庫からの" / "自己解凍書庫の作成には '" / "' ファイルが必要です。"
ESfxNoRequiredFile::ESfxNoRequiredFile(const std::string& archiveKind, const std::string& sfxKind,
                                       const std::string& requiredFile)
    : EArchiver(archiveKind + " \x8F\x91\x8C\xC9\x82\xA9\x82\xE7\x82\xCC" + sfxKind +
                "\x8E\xA9\x8C\xC8\x89\xF0\x93\x80\x8F\x91\x8C\xC9\x82\xCC\x8D\xEC\x90\xAC\x82\xC9\x82\xCD '" +
                requiredFile + "' \x83t\x83@\x83" "C\x83\x8B\x82\xAA\x95K\x97v\x82\xC5\x82\xB7\x81" "B") {}

// The program carries no texts of its own for library codes, so every code gets the generic one.
std::string ArchiverErrorMsg(int code) {
  // 64 bytes hold the fixed text (23 characters) plus any int in decimal (at most 11), so snprintf
  // never truncates.
  char text[64];
  std::snprintf(text, sizeof text, "ArchiverError %d occured.", code);
  return text;
}

int ArchiverCheck(int code) {
  // Example: 0, negative codes and 0x8000 return unchanged; 0x8001 raises with ErrorCode 0x8001.
  if (code < ArchiverErrorFirst) return code;
  throw EArchiver(ArchiverErrorMsg(code), code);
}
