// SHBrowseForFolderA: the dialog's tree over the namespace, its flags, and the callback
// protocol (initialised, selection changed; status text, enable OK, set selection).
#include <algorithm>
#include <cstring>
#include <deque>

#include "browse_dialog.h"
#include "codepage.h"
#include "namespace.h"

namespace winapi::shell {
namespace {

using browse::Node;

// Two items name the same thing: the same class, drive, or name ignoring case.
bool same_item(const Item& a, const Item& b) {
  // Items with identical bytes match at once. Otherwise both are decoded and must be of the same
  // kind.
  if (a == b) return true;
  ItemInfo x, y;
  if (!read_item(a, x) || !read_item(b, y) || x.kind != y.kind) return false;
  switch (x.kind) {
    case ItemKind::Root: return x.clsid == y.clsid;
    case ItemKind::Drive: return x.drive == y.drive;
    case ItemKind::Folder:
    // Folder and file names are compared as UTF-8, without regard to case.
    case ItemKind::File: return names_equal_ignoring_case(utf16_to_utf8(x.name), utf16_to_utf8(y.name));
    default: return false;
  }
}

// The path is set only for drives and folders. Other places leave it empty, and expand uses that
// to tell whether children can get joined paths.
void fill_node(Node& node, const ItemList& id, const std::string& name, SFGAOF attributes) {
  node.id = id;
  node.name = name;
  node.may_expand = (attributes & SFGAO_HASSUBFOLDER) != 0;
  Location where;
  if (locate(id, where) && (where.place == Place::Drive || where.place == Place::Folder)) node.path = where.path;
}

class BrowseState final : public browse::Dialog {
 public:
  // info_ is a copy, but pszDisplayName still points into the caller's buffer, which run writes.
  explicit BrowseState(const BROWSEINFOA& info) : info_(info) {}

  // A root that cannot be located, or that is a file, makes the dialog refuse to open.
  bool make_root(const ItemList& id) {
    Location where;
    if (!locate(id, where) || where.place == Place::File) return false;
    fill_node(root, id, where.name, attributes_of(where, SFGAO_HASSUBFOLDER));
    return true;
  }

  // Each node is listed once. A failed listing still marks it listed and leaves it without
  // children, so it is not offered for expansion again.
  void expand(Node& node) override {
    if (node.listed) return;
    node.listed = true;
    std::vector<Child> children;
    if (SUCCEEDED(list_children(node.id, SHCONTF_FOLDERS, children))) {
      node.children.reserve(children.size());
      for (Child& c : children) {
        auto child = std::make_unique<Node>();
        child->parent = &node;
        child->id = node.id;
        child->id.push_back(std::move(c.item));
        child->name = std::move(c.name);
        child->may_expand = (c.attributes & SFGAO_HASSUBFOLDER) != 0;
        ItemInfo info;
        // A child of a file-system folder gets the joined path. Under a parent without a path,
        // only drive items get one, such as "C:\".
        if (!node.path.empty())
          child->path = join_path(node.path, child->name);
        else if (read_item(child->id.back(), info) && info.kind == ItemKind::Drive)
          child->path = std::string(1, info.drive) + ":\\";
        node.children.push_back(std::move(child));
      }
    }
    node.may_expand = !node.children.empty();
    if (view) view->tree_changed(node);
  }

  void select(Node& node) override {
    choose(node);
    notify_selection();
  }

  Node* find(const std::string& text) override {
    ItemList id;
    // A name the parser accepts is followed along its item list, which may list folders on the
    // way. Only if that fails are the nodes already read searched.
    if (SUCCEEDED(parse_name(ansi_to_utf16(text), id)))
      if (Node* n = walk(id)) return n;
    // A display name of an item already read, nearest the root first.
    std::deque<Node*> queue{&root};
    while (!queue.empty()) {
      Node* n = queue.front();
      queue.pop_front();
      if (lstrcmpiA(n->name.c_str(), text.c_str()) == 0) return n;
      for (auto& c : n->children) queue.push_back(c.get());
    }
    return nullptr;
  }

  void set_status_text(const char* text) override {
    status = text ? text : "";
    if (view) view->status_changed();
  }

  void enable_ok(bool enable) override {
    ok_enabled = enable;
    if (view) view->ok_changed();
  }

  bool set_selection(bool is_path, LPARAM what) override {
    if (!what) return false;
    Node* n = is_path ? find(reinterpret_cast<const char*>(what))
                      : walk(split_list(reinterpret_cast<LPCITEMIDLIST>(what)));
    if (!n) return false;
    // While BFFM_INITIALIZED runs, the selection is only recorded. run sends BFFM_SELCHANGED after
    // the window is shown.
    if (initializing_) {
      choose(*n);  // its callback comes once the dialog is up
    } else {
      select(*n);
    }
    return true;
  }

  // Opens the dialog, runs it, and closes it (also when the callback raises).
  LPITEMIDLIST run() {
    // Declared before the window opens, so even a failed open_window passes through close_window.
    struct Closer {
      browse::Dialog& d;
      ~Closer() { browse::close_window(d); }
    } closer{*this};
    // The root is listed before the window opens, so the tree starts with its first level.
    expand(root);
    if (!browse::open_window(*this)) return nullptr;
    initializing_ = true;
    callback(BFFM_INITIALIZED, 0);
    initializing_ = false;
    // If the callback chose nothing, the root is selected.
    if (!selection) choose(root);
    ShowWindow(hwnd, SW_SHOW);
    notify_selection();
    if (!browse::run_window(*this) || !selection) return nullptr;
    LPITEMIDLIST result = make_list(selection->id);
    if (result && info_.pszDisplayName) {
      // Cut to MAX_PATH - 1 bytes to leave room for the terminator.
      size_t n = std::min(selection->name.size(), static_cast<size_t>(MAX_PATH - 1));
      std::memcpy(info_.pszDisplayName, selection->name.data(), n);
      info_.pszDisplayName[n] = 0;
    }
    return result;
  }

 private:
  static std::string join_path(const std::string& folder, const std::string& name) {
    // A folder that already ends in a backslash, such as "C:\", gets no second one.
    return folder + (folder.back() == '\\' ? "" : "\\") + name;
  }

  // Selects without telling the callback; OK follows the flags.
  void choose(Node& node) {
    selection = &node;
    Location where;
    // Attributes that cannot be read count as none, so either flag then disables OK.
    SFGAOF a = locate(node.id, where) ? attributes_of(where, SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR) : 0;
    bool ok = true;
    if ((info_.ulFlags & BIF_RETURNONLYFSDIRS) && !(a & SFGAO_FILESYSTEM)) ok = false;
    if ((info_.ulFlags & BIF_RETURNFSANCESTORS) && !(a & SFGAO_FILESYSANCESTOR)) ok = false;
    ok_enabled = ok;
    if (view) view->ok_changed();
  }

  void notify_selection() {
    if (!selection) return;
    LPITEMIDLIST pidl = make_list(selection->id);
    struct Free {
      LPITEMIDLIST p;
      // The list is freed once the callback returns, even if it raises, so the callback may use it
      // only during the call.
      ~Free() { CoTaskMemFree(p); }
    } free_pidl{pidl};
    callback(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl));
    if (view) view->selection_changed();
  }

  void callback(UINT msg, LPARAM lp) {
    if (info_.lpfn) info_.lpfn(hwnd, msg, lp, info_.lParam);
  }

  // The node of an absolute list below the root, reading the folders on the way.
  Node* walk(const ItemList& id) {
    // The list must start with the root's own items. Each level below is listed as needed and
    // matched with same_item.
    if (id.size() < root.id.size()) return nullptr;
    for (size_t i = 0; i < root.id.size(); ++i)
      if (!same_item(root.id[i], id[i])) return nullptr;
    Node* n = &root;
    for (size_t level = root.id.size(); level < id.size(); ++level) {
      expand(*n);
      Node* next = nullptr;
      for (auto& c : n->children)
        if (same_item(c->id.back(), id[level])) {
          next = c.get();
          break;
        }
      if (!next) return nullptr;
      n = next;
    }
    return n;
  }

  BROWSEINFOA info_;
  bool initializing_ = false;
};

}  // namespace
}  // namespace winapi::shell

using namespace winapi::shell;

LPITEMIDLIST STDMETHODCALLTYPE SHBrowseForFolderA(LPBROWSEINFOA lpbi) {
  if (!lpbi) return nullptr;
  // The display name is emptied first, so a dialog that returns no selection leaves an empty
  // string.
  if (lpbi->pszDisplayName) lpbi->pszDisplayName[0] = 0;
  lpbi->iImage = 0;
  BrowseState state(*lpbi);
  state.owner = lpbi->hwndOwner;
  state.title = lpbi->lpszTitle ? lpbi->lpszTitle : "";
  state.status_line = (lpbi->ulFlags & BIF_STATUSTEXT) != 0;
  if (!state.make_root(split_list(lpbi->pidlRoot))) return nullptr;
  return state.run();
}
