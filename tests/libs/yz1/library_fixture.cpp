#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "yz1_fixture.h"

namespace yz1test {

namespace {

std::filesystem::path make_prefix() {
  std::random_device rd;
  auto p = std::filesystem::temp_directory_path() / ("yz1-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(p / "prefix");
  setenv("WINEPREFIX", (p / "prefix").c_str(), 1);
  setenv("LQR_UI", "headless", 1);
  // The only prompt the tests open answers this once; a second one finds no action and cancels.
  setenv("LQR_UI_SCRIPT", "password s3cret", 1);
  return p;
}

const std::filesystem::path& suite_root() {
  static const std::filesystem::path root = make_prefix();
  return root;
}

template <typename T>
void bind(HMODULE m, T& slot, const char* name) {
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
  static const Api a = load();
  return a;
}

void Yz1Test::SetUp() {
  api();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  root_ = suite_root() / (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
}

void Yz1Test::TearDown() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::filesystem::path Yz1Test::dir(const std::string& name) {
  auto p = root_ / name;
  std::filesystem::create_directories(p);
  return p;
}

std::string Yz1Test::acp(const std::string& utf8) {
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
  return acp("Z:" + s);
}

int Yz1Test::run(const std::string& cmdline, std::string* output) {
  std::vector<char> buf(65536, 'J');
  int code = api().Main(nullptr, cmdline.c_str(), buf.data(), DWORD(buf.size()));
  if (output) *output = buf.data();
  return code;
}

void Yz1Test::write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string Yz1Test::read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::map<std::string, std::string> Yz1Test::tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string rel = std::filesystem::relative(e.path(), root).generic_string();
    if (e.is_directory())
      out[rel + "/"] = "";
    else
      out[rel] = read_file(e.path());
  }
  return out;
}

}  // namespace yz1test
