/*
 * Writes and reads shell link files through the platform's shell link object, and converts strings
 * between UTF-8 and UTF-16. Each call builds its own LinkObject, which starts COM, creates the
 * link and its file interface, and releases them when the call returns. write_shortcut sets each
 * field and then saves the file; read_shortcut loads the file and then copies each field out.
 */
#include "shortcut.h"

#include <vector>

#include "objbase.h"
#include "shobjidl.h"

namespace lqr_prefix {
namespace {

// COM for the length of one call, and the link object with its file interface.
class LinkObject {
 public:
  LinkObject() {
    // SUCCEEDED also accepts S_FALSE (COM already started on this thread), which still needs a
    // matching CoUninitialize.
    initialized_ = SUCCEEDED(CoInitialize(nullptr));
    status_ = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&link_));
    // status_ keeps the first failure, and file_ stays null if either step fails.
    if (SUCCEEDED(status_)) status_ = link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_));
  }
  // The interfaces are released before COM is shut down.
  ~LinkObject() {
    if (file_) file_->Release();
    if (link_) link_->Release();
    if (initialized_) CoUninitialize();
  }
  // A copy would release the same interfaces twice.
  LinkObject(const LinkObject&) = delete;
  LinkObject& operator=(const LinkObject&) = delete;
  HRESULT status() const { return status_; }
  IShellLinkW* link() const { return link_; }
  IPersistFile* file() const { return file_; }

 private:
  bool initialized_ = false;
  HRESULT status_ = E_FAIL;
  IShellLinkW* link_ = nullptr;
  IPersistFile* file_ = nullptr;
};

template <class Get>
std::u16string text(Get get) {
  // The buffer starts zeroed, so a getter that writes nothing yields an empty string. The getter's
  // status is ignored.
  std::vector<WCHAR> buffer(0x10000);
  get(buffer.data(), static_cast<int>(buffer.size()));
  return std::u16string(buffer.data());
}

}  // namespace

std::u16string widen(const std::string& utf8) {
  // The first call only measures the length. An empty input gives n = 0, so the second call is
  // skipped and the result is empty.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(const std::u16string& wide) {
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  if (n)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

HRESULT write_shortcut(const std::u16string& link, const Shortcut& fields) {
  LinkObject object;
  // Returning here keeps a failed setup from using a null link.
  if (FAILED(object.status())) return object.status();
  IShellLinkW* l = object.link();
  // Stops at the first failing setter and returns its status, so nothing is saved in that case.
  HRESULT hr = l->SetPath(fields.target.c_str());
  if (SUCCEEDED(hr)) hr = l->SetWorkingDirectory(fields.work_dir.c_str());
  if (SUCCEEDED(hr)) hr = l->SetArguments(fields.arguments.c_str());
  if (SUCCEEDED(hr)) hr = l->SetIconLocation(fields.icon_path.c_str(), fields.icon_index);
  if (SUCCEEDED(hr)) hr = l->SetDescription(fields.description.c_str());
  if (SUCCEEDED(hr)) hr = l->SetShowCmd(fields.show_command);
  if (SUCCEEDED(hr)) hr = l->SetHotkey(fields.hot_key);
  if (SUCCEEDED(hr)) hr = object.file()->Save(link.c_str(), TRUE);
  return hr;
}

HRESULT read_shortcut(const std::u16string& link, Shortcut& fields, WIN32_FIND_DATAW& target_facts,
                      bool& has_id_list) {
  LinkObject object;
  if (FAILED(object.status())) return object.status();
  // The file must be loaded before the getters, or they would read an empty object.
  HRESULT hr = object.file()->Load(link.c_str(), STGM_READ);
  if (FAILED(hr)) return hr;
  IShellLinkW* l = object.link();
  fields.target = text([&](LPWSTR b, int n) { l->GetPath(b, n, &target_facts, SLGP_UNCPRIORITY); });
  fields.work_dir = text([&](LPWSTR b, int n) { l->GetWorkingDirectory(b, n); });
  fields.arguments = text([&](LPWSTR b, int n) { l->GetArguments(b, n); });
  fields.icon_path = text([&](LPWSTR b, int n) { l->GetIconLocation(b, n, &fields.icon_index); });
  fields.description = text([&](LPWSTR b, int n) { l->GetDescription(b, n); });
  l->GetShowCmd(&fields.show_command);
  l->GetHotkey(&fields.hot_key);
  PIDLIST_ABSOLUTE ids = nullptr;
  // Only S_OK counts, so S_FALSE gives false. CoTaskMemFree accepts null.
  has_id_list = l->GetIDList(&ids) == S_OK;
  CoTaskMemFree(ids);
  return S_OK;
}

}  // namespace lqr_prefix
