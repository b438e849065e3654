// The folder-browse dialog between shell32, which owns its namespace and callback protocol,
// and the display drivers, which show it and report the user's actions.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "windef.h"

namespace winapi::browse {

// One item of the dialog's tree.
struct Node {
  std::string name;          // display name (ANSI)
  std::string path;          // Windows path (ANSI), empty for items without one
  bool may_expand = false;   // has subfolders, as far as is known before listing them
  bool listed = false;       // children read
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  std::vector<std::string> id;  // the absolute item-ID list, item by item (shell32's business)
};

// Told by the dialog when what it shows changes.
class View {
 public:
  virtual ~View() = default;
  virtual void tree_changed(Node& node) = 0;  // node's children were read
  virtual void selection_changed() = 0;       // after the selection's callback has run
  virtual void status_changed() = 0;
  virtual void ok_changed() = 0;
};

class Dialog {
 public:
  virtual ~Dialog() = default;

  HWND hwnd = nullptr;        // the dialog's window; the callback's messages go there
  HWND owner = nullptr;
  std::string title;          // text above the tree (ANSI)
  bool status_line = false;   // BIF_STATUSTEXT
  std::string status;         // status text (ANSI)
  bool ok_enabled = true;
  Node root;
  Node* selection = nullptr;
  std::unique_ptr<View> view;  // the driver's, made when it builds the dialog

  // Reads a node's children once. Costs one listing of that folder.
  virtual void expand(Node& node) = 0;
  // The user selects a node: OK follows the dialog's flags, then the callback hears of it.
  virtual void select(Node& node) = 0;
  // The node of a Windows path, a "::{CLSID}" name or the display name of a node already read,
  // below the root; expands the folders on the way. nullptr when there is none.
  virtual Node* find(const std::string& path_or_name) = 0;
  // What the program asks through the dialog's window (BFFM_* messages).
  virtual void set_status_text(const char* text) = 0;
  virtual void enable_ok(bool enable) = 0;
  virtual bool set_selection(bool is_path, LPARAM what) = 0;
};

}  // namespace winapi::browse

namespace winapi::browse {

// user32's side (platform/user32/browse_dialog.cpp).
// Makes the dialog's window, hidden, owned by dialog.owner, named "Browse" with the title as its
// text, and the driver's view of it; centred on the visible main window or else the work area.
bool open_window(Dialog& dialog);
// Runs the shown dialog until the user confirms (true) or cancels (false).
bool run_window(Dialog& dialog);
// Hides and destroys the window (safe to call twice).
void close_window(Dialog& dialog);

}  // namespace winapi::browse
