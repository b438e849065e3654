// Archiver types: the driver class of each, content tests, detection by extension or content,
// and releasing the libraries. Driver modules join these tables when they are linked in:
//   static const bool joined = (RegisterArchiverClass(atYz1, TYZ1::Class),
//                               JoinReleaseArchiverDLL(TYZ1::Class),
//                               RegisterContentTest(atYz1, &Yz1ContentTest), true);
#pragma once
#include <string>

#include "archiver.h"

// The class created for `type`; replaces any earlier one (null removes it). Gives the previous.
const TArchiverClass* RegisterArchiverClass(TArchiverType type, const TArchiverClass* cls);
// Null when the type has no driver class.
const TArchiverClass* ArchiverClassOfType(TArchiverType type);

// A content test answers the type it recognises, or atNone. Tests run in a fixed order of
// their families (tar, RAR, ARJ, ZIP, BGA, Yz1, CAB, LHA) and the last recognition wins.
// `family` is one of those; registering again replaces (null removes).
typedef TArchiverType (*TContentTest)(const std::string& fileName);
void RegisterContentTest(TArchiverType family, TContentTest test);

// ReleaseArchiverDLL frees the joined classes, the known families in their fixed order
// (LHA, ZIP, CAB, tar, RAR, ARJ, BGA, Yz1), others after them in the order they joined.
void JoinReleaseArchiverDLL(const TArchiverClass& cls);
void LeaveReleaseArchiverDLL(const TArchiverClass& cls);
void ReleaseArchiverDLL();

// By extension (".exe" falls back to content) or by content; atNone when not recognised.
TArchiverType DetectArchiverType(const std::string& fileName, bool byExtension);
