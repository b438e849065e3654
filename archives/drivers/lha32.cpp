/*
 * Handles LHA archives by turning each request into a command line for an LHA library binding,
 * loaded on first use into Lha32Dll and shared by all TLha32 objects. BuildCmdLine writes the
 * verb, then every option field as a switch of the same name in a fixed order, then the user
 * options, the archive and the file list. UnpackFiles, PackFiles, RemoveItems, UpdateArchive and
 * MakeSfx keep its result in CommandLine and pass it to Lha, while UnpackToMem sends it to the
 * library's memory entry. Static initialisation registers the class, its release and the atLha
 * content test.
 */
#include "lha32.h"

#include "archivertypes.h"
#include "driverkit.h"
#include "pathutils.h"

TArchiverDll* Lha32Dll = nullptr;

namespace {
// "LHA 形式書庫"
const char* const KindName = "LHA \x8C`\x8E\xAE\x8F\x91\x8C\xC9";
// "jse オプションが設定されていません。"
const char* const NoJse =
    "jse \x83I\x83v\x83V\x83\x87\x83\x93\x82\xAA\x90\xDD\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9"
    "\x82\xF1\x81" "B";
// "jso オプションが設定されていません。"
const char* const NoJso =
    "jso \x83I\x83v\x83V\x83\x87\x83\x93\x82\xAA\x90\xDD\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9"
    "\x82\xF1\x81" "B";

// The first call loads the library; a failed load raises and leaves Lha32Dll null, so the next
// call retries.
TArchiverDll& Binding() { return driverkit::LoadBinding(Lha32Dll, KindName, "UNLHA32.DLL", "Unlha"); }
}  // namespace

const TArchiverClass TLha32::Class = ArchiverClassOf<TLha32>("TLha32");

TLha32::TLha32() : TArchiver(Class) {}

// Lets a subclass construct the TArchiver part with its own class record instead of TLha32::Class.
TLha32::TLha32(const TArchiverClass& cls) : TArchiver(cls) {}

void TLha32::LoadDll() { Binding(); }

void TLha32::FreeDll() { driverkit::FreeBinding(Lha32Dll); }

HARC TLha32::FindOpen(HWND hwnd, const std::string& archiveName, DWORD mode) {
  return Binding().OpenArchive(hwnd, ExpandFileName(archiveName), mode);
}

int TLha32::FindFirst(HARC harc, TIndivisualInfo& info, const std::string& wildName) {
  return Binding().FindFirst(harc, wildName, info);
}

int TLha32::FindNext(HARC harc, TIndivisualInfo& info) { return Binding().FindNext(harc, info); }

int TLha32::FindClose(HARC harc) { return Binding().CloseArchive(harc); }

std::string TLha32::BuildCmdLine(const std::string& verb, const std::string& archiveName,
                                 const TArchiverOptions& o, const std::string& baseFolder, const TFileArray& files,
                                 bool useResFile) {
  // -1 marks an unset field: jse is required only when the verb is "x", while jso is required for
  // every verb, including the empty one of UnpackToMem and the "s" of MakeSfx.
  if (verb == "x" && o.jse == -1) driverkit::AssertionFailed(NoJse, "LHA32", __LINE__);
  if (o.jso == -1) driverkit::AssertionFailed(NoJso, "LHA32", __LINE__);
  TCmdOpt cmd;
  // -+ always comes first, ahead of every option switch.
  cmd.Add("-+");
  cmd.AddIntOpt("a", o.a);
  cmd.AddIntOpt("c", o.c);
  cmd.AddIntOpt("e", o.e);
  cmd.AddIntOpt("f", o.f);
  cmd.AddIntOpt("h", o.h);
  cmd.AddIntOpt("i", o.i);
  cmd.AddIntOpt("l", o.l);
  cmd.AddIntOpt("m", o.m);
  // An enabled callback forces n to 1 whatever o.n holds.
  cmd.AddIntOpt("n", CallBackEnabled() ? 1 : o.n);
  cmd.AddIntOpt("o", o.o);
  cmd.AddIntOpt("p", o.p);
  cmd.AddIntOpt("r", o.r);
  cmd.AddIntOpt("s", o.s);
  cmd.AddIntOpt("t", o.t);
  cmd.AddIntOpt("u", o.u);
  cmd.AddPath1("w", o.w);
  // The tables keep the switches in this fixed order, so reordering entries reorders the command
  // line; each value is converted to int8_t on the way in.
  const std::pair<const char*, int8_t> mid[] = {{"x", o.x},   {"y", o.y},   {"z", o.z},   {"jc", o.jc},
                                                {"jd", o.jd}, {"je", o.je}, {"jf", o.jf}, {"jh", o.jh},
                                                {"ji", o.ji}, {"jm", o.jm}, {"jn", o.jn}};
  for (const auto& [name, value] : mid) cmd.AddIntOpt(name, value);
  cmd.AddStrOpt("jo", o.jo);
  cmd.AddStrOpt("job", o.job);
  const std::pair<const char*, int8_t> js[] = {{"jp", o.jp},   {"jr", o.jr},   {"jsb", o.jsb}, {"jsc", o.jsc},
                                               {"jsd", o.jsd}, {"jse", o.jse}, {"jsf", o.jsf}, {"jsl", o.jsl},
                                               {"jso", o.jso}, {"jss", o.jss}, {"jst", o.jst}, {"jsv", o.jsv},
                                               {"jsz", o.jsz}, {"jw", o.jw}};
  for (const auto& [name, value] : js) cmd.AddIntOpt(name, value);
  // The const_cast is needed to wrap the exclusion list in a TVarRec, which takes a non-const
  // TObject pointer; the list becomes the single element given to the jx switch.
  TStringList& exclusions = const_cast<TStringList&>(o.jx);
  cmd.AddFList2("jx", TFileArray({TVarRec(static_cast<TObject*>(&exclusions))}));
  const std::pair<const char*, int8_t> jy[] = {
      {"jyc", o.jyc}, {"jyd", o.jyd}, {"jyk", o.jyk}, {"jyn", o.jyn}, {"jyo", o.jyo}};
  for (const auto& [name, value] : jy) cmd.AddIntOpt(name, value);
  cmd.AddStrOpt("jz", o.jz);
  const std::pair<const char*, int8_t> g[] = {{"ga", o.ga}, {"gd", o.gd}, {"ge", o.ge}, {"gf", o.gf}, {"gj", o.gj},
                                              {"gm", o.gm}, {"gn", o.gn}, {"go", o.go}, {"gp", o.gp}};
  for (const auto& [name, value] : g) cmd.AddIntOpt(name, value);
  cmd.AddStrOpt("gr", o.gr);
  cmd.AddIntOpt("gs", o.gs);
  cmd.AddIntOpt("gu", o.gu);
  cmd.AddIntOpt("gw", o.gw);
  // User options follow every generated switch, and after them come the archive, the base folder
  // and the files.
  cmd.Add(o.UserOptions);
  AddFileSpec1(cmd, archiveName, baseFolder);
  AddFileSpec2(cmd, o, useResFile, files);
  // The verb is prefixed with nothing added between it and the switch text.
  return verb + cmd.Text();
}

int TLha32::Lha(HWND hwnd, const std::string& cmdLine, std::string& output) {
  return driverkit::CallCommand(Binding(), hwnd, cmdLine, output);
}

int TLha32::UnpackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  CommandLine = BuildCmdLine("x", archiveName, options, baseFolder, files, useResFile);
  return Lha(hwnd, CommandLine, output);
}

int TLha32::PackFiles(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                      const std::string& baseFolder, const TFileArray& files, bool useResFile, std::string& output) {
  // Packing uses the "u" verb, whereas updating below uses "f".
  CommandLine = BuildCmdLine("u", archiveName, options, baseFolder, files, useResFile);
  return Lha(hwnd, CommandLine, output);
}

int TLha32::RemoveItems(HWND hwnd, const std::string& archiveName, TArchiverOptions& options, const std::string&,
                        const TFileArray& files, bool useResFile, std::string& output) {
  // Removal drops the base folder argument and sends an empty one.
  CommandLine = BuildCmdLine("d", archiveName, options, "", files, useResFile);
  return Lha(hwnd, CommandLine, output);
}

int TLha32::UpdateArchive(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                          const std::string& baseFolder, const TFileArray& files, bool useResFile,
                          std::string& output) {
  CommandLine = BuildCmdLine("f", archiveName, options, baseFolder, files, useResFile);
  return Lha(hwnd, CommandLine, output);
}

int TLha32::MakeSfx(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                    const std::string& destFolder, std::string& output) {
  const char* none = nullptr;
  TVarRec rec(none);
  // The file list is a single null string entry, destFolder fills the base folder position, and no
  // response file is used.
  CommandLine = BuildCmdLine("s", archiveName, options, destFolder, TFileArray(&rec, 1), false);
  return Lha(hwnd, CommandLine, output);
}

int TLha32::UnpackToMem(HWND hwnd, const std::string& archiveName, TArchiverOptions& options,
                        const std::string& entryName, LPBYTE buffer, DWORD bufferSize, DWORD* writtenSize) {
  driverkit::OneName entry(entryName);
  // entry owns the name for the whole call; the verb and the base folder are empty, so the line
  // starts with the switches.
  CommandLine = BuildCmdLine("", archiveName, options, "", entry.Array(), false);
  // writtenSize receives the size the library reports; the two null arguments are passed as they
  // are.
  return Binding().ExtractMem(hwnd, CommandLine, buffer, bufferSize, nullptr, nullptr, writtenSize);
}

int TLha32::CheckArchive(const std::string& archiveName, int mode, int extraMode) {
  return Binding().CheckArchive(archiveName, mode + extraMode);
}

bool TLha32::SetOwnerWindowEx(HWND hwnd, LPARCHIVERPROC proc) {
  // OwnerWindow is set before the call and stays set if the library reports failure;
  // KillOwnerWindowEx clears it after the call in either case.
  OwnerWindow = hwnd;
  return Binding().SetOwnerWindowEx(hwnd, proc) != 0;
}

bool TLha32::KillOwnerWindowEx(HWND hwnd) {
  bool result = Binding().KillOwnerWindowEx(hwnd) != 0;
  OwnerWindow = nullptr;
  return result;
}

bool IsLhaArchive(const std::string& fileName) {
  try {
    TArchiverDll& dll = Binding();
    std::string path = ExpandFileName(fileName);
    // The library's own check must pass before the open probe runs; && skips the probe when the
    // check fails, and any exception, including a failed load, gives false.
    return dll.CheckArchive(path, 16) != 0 && driverkit::LibraryOpens(dll, path);
  } catch (...) {
    return false;
  }
}

namespace {
TArchiverType LhaContentTest(const std::string& fileName) { return IsLhaArchive(fileName) ? atLha : atNone; }

// Registers the class, its library release and the content test, left to right, at static
// initialisation.
[[maybe_unused]] const bool Joined = (RegisterArchiverClass(atLha, &TLha32::Class),
                                      JoinReleaseArchiverDLL(TLha32::Class),
                                      RegisterContentTest(atLha, &LhaContentTest), true);
}  // namespace
