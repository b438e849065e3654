/*
 * Loads the library under test once per process and gives each test its own empty folder under one
 * scratch root kept for the whole program. The first call to suite_root sets the headless UI
 * variables and makes that root. load calls suite_root first, so the variables are set before the
 * library is loaded. SetUp loads the library if needed, then clears and remakes a folder named
 * after the suite and the test. win and acp turn paths into the backslash, code-page form that
 * command lines take, and run hands such a line to the main entry point.
 */
#include <cstdlib>
#include <stdexcept>

#include "file_util.h"
#include "test_prefix.h"
#include "yz1_fixture.h"

namespace yz1test {

namespace {

// Kept to the program's end, then removed.
const std::filesystem::path& suite_root() {
  static const lqrtest::ScratchPrefix prefix([] {
    setenv("LQR_UI", "headless", 1);
    // The only prompt the tests open answers this once; a second one finds no action and cancels.
    setenv("LQR_UI_SCRIPT", "password s3cret", 1);
    return std::string("yz1-test");
  }());
  return prefix.root();
}

template <typename T>
void bind(HMODULE m, T& slot, const char* name) {
  // Each entry point is looked up by name, and a missing one throws, so a library lacking any
  // export fails at the first api() call rather than where the pointer is used.
  slot = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  if (!slot) throw std::runtime_error(std::string("missing entry point ") + name);
}

Api load() {
  suite_root();
  HMODULE m = LoadLibraryA("YYZ32.DLL");
  if (!m) throw std::runtime_error("YYZ32.DLL not found");
  Api a;
  bind(m, a.Main, "Yz1");
  bind(m, a.OpenArchive, "Yz1OpenArchive");
  bind(m, a.CloseArchive, "Yz1CloseArchive");
  bind(m, a.FindFirst, "Yz1FindFirst");
  bind(m, a.FindNext, "Yz1FindNext");
  bind(m, a.ExtractMem, "Yz1ExtractMem");
  bind(m, a.CheckArchive, "Yz1CheckArchive");
  bind(m, a.SetOwnerWindowEx, "Yz1SetOwnerWindowEx");
  bind(m, a.KillOwnerWindowEx, "Yz1KillOwnerWindowEx");
  bind(m, a.GetWriteTimeEx, "Yz1GetWriteTimeEx");
  bind(m, a.GetCreateTimeEx, "Yz1GetCreateTimeEx");
  bind(m, a.GetAccessTimeEx, "Yz1GetAccessTimeEx");
  bind(m, a.GetOriginalSizeEx, "Yz1GetOriginalSizeEx");
  bind(m, a.GetCompressedSizeEx, "Yz1GetCompressedSizeEx");
  bind(m, a.GetArchiveType, "Yz1GetArchiveType");
  bind(m, a.SetDefaultPassword, "Yz1SetDefaultPassword");
  bind(m, a.PasswordDialog, "Yz1PasswordDialog");
  return a;
}

}  // namespace

const Api& api() {
  // A function-local static is loaded once, on first use; if load throws, it stays unset and the
  // next call tries again.
  static const Api a = load();
  return a;
}

void Yz1Test::SetUp() {
  api();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  root_ = suite_root() / (std::string(info->test_suite_name()) + "." + info->name());
  // Removed first, so files left by an earlier run of the same test cannot show up in its checks.
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
}

void Yz1Test::TearDown() {
  std::error_code ec;
  // The error_code form keeps a failed cleanup from throwing out of TearDown.
  std::filesystem::remove_all(root_, ec);
}

std::filesystem::path Yz1Test::dir(const std::string& name) {
  auto p = root_ / name;
  std::filesystem::create_directories(p);
  return p;
}

std::string Yz1Test::acp(const std::string& utf8) {
  // An empty input returns at once, so neither conversion is asked to size zero bytes.
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::u16string w(size_t(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
  int m = WideCharToMultiByte(CP_ACP, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(m), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

std::string Yz1Test::win(const std::filesystem::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  // For example "/tmp/x/a b" becomes "Z:\tmp\x\a b" and is then converted to the code page.
  return acp("Z:" + s);
}

int Yz1Test::run(const std::string& cmdline, std::string* output) {
  // The buffer starts as 'J' rather than zeros, so the copied text ends at a terminator the
  // library wrote.
  std::vector<char> buf(65536, 'J');
  int code = api().Main(nullptr, cmdline.c_str(), buf.data(), DWORD(buf.size()));
  if (output) *output = buf.data();
  return code;
}

void Yz1Test::write_file(const std::filesystem::path& p, const std::string& bytes) { lqrtest::WriteFile(p, bytes); }

std::string Yz1Test::read_file(const std::filesystem::path& p) { return lqrtest::ReadFile(p); }

std::map<std::string, std::string> Yz1Test::tree(const std::filesystem::path& root) { return lqrtest::Tree(root); }

}  // namespace yz1test
