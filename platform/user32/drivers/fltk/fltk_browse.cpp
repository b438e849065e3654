// The folder-browse dialog of the FLTK driver: the title, an optional status line, a tree whose
// folders are read when the user opens them, OK and Cancel. The program's callback runs from
// the dialog's own loop, never inside FLTK's callbacks, so whatever it raises passes through
// our code only.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Tree.H>

#include <memory>

#include "browse_dialog.h"
#include "codepage.h"
#include "fltk_fonts.h"
#include "fltk_widgets.h"

namespace winapi::user32::fltk {
namespace {

using browse::Node;

constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;   // the main window's buttons
constexpr int kButtonHeight = 25;

// The font of the main window's buttons (the dialog's text looks like the window it serves).
void main_window_font(Fl_Font& font, int& size) {
  font = FL_HELVETICA;
  size = 12;
  Window* main = find_window(main_window());
  if (!main) return;
  const Window* pick = main;
  for (HWND h : main->children)
    if (Window* c = find_window(h); c && c->kind == WinKind::Button && !c->font_face.empty()) {
      pick = c;
      break;
    }
  if (pick->font_face.empty()) return;
  font = font_for(pick->font_face, pick->font_charset, false);
  if (pick->font_height > 0) size = pick->font_height;
}

// The keys of a Windows tree: Up, Down, Home, End, Page Up and Page Down move the selection,
// Right opens, Left closes or goes to the parent, Enter confirms (when OK may); Escape cancels
// through the window.
class BrowseTree : public Fl_Tree {
 public:
  BrowseTree(int x, int y, int w, int h, Fl_Button* ok) : Fl_Tree(x, y, w, h), ok_(ok) {}
  int handle(int event) override {
    if (event != FL_KEYBOARD) return Fl_Tree::handle(event);
    int key = Fl::event_key();
    Fl_Tree_Item* focus = get_item_focus();
    switch (key) {
      case FL_Enter:
      case FL_KP_Enter:
        if (ok_->active()) ok_->do_callback();
        return 1;
      case FL_Left:
        if (focus && (focus->is_close() || !focus->has_children()) && focus->parent()) {
          move_to(focus->parent());
          return 1;
        }
        break;
      case FL_Home:
        if (Fl_Tree_Item* top = first_visible_item()) move_to(top);
        return 1;
      case FL_End:
        if (Fl_Tree_Item* bottom = last_visible_item()) move_to(bottom);
        return 1;
      default: break;
    }
    int used = Fl_Tree::handle(event);
    Fl_Tree_Item* now = get_item_focus();
    if ((key == FL_Up || key == FL_Down || key == FL_Page_Up || key == FL_Page_Down) && now && !now->is_selected())
      move_to(now);
    return used;
  }

 private:
  void move_to(Fl_Tree_Item* item) {
    set_item_focus(item);
    select_only(item, 1);
    show_item(item);
  }

 private:
  Fl_Button* ok_;
};

class FltkBrowse final : public browse::View {
 public:
  explicit FltkBrowse(browse::Dialog& d) : d_(d) {}

  void build(Window& w) {
    int dx, dy, cw, ch;
    client_offset(w, dx, dy);
    client_size(w, cw, ch);
    Fl_Font font;
    int size;
    main_window_font(font, size);
    window_ = new Fl_Double_Window(w.x + dx, w.y + dy, cw, ch);
    window_->copy_label("Browse For Folder");
    window_->user_data(w.hwnd);
    window_->set_modal();
    window_->callback(on_close, this);
    int y = 8;
    title_ = new Fl_Box(kMargin, y, cw - 2 * kMargin, 2 * size + 8);
    title_->copy_label(label_text(d_.title, true).c_str());
    title_->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP);
    title_->labelfont(font);
    title_->labelsize(size);
    y += title_->h() + 2;
    if (d_.status_line) {
      status_ = new Fl_Box(kMargin, y, cw - 2 * kMargin, size + 6);
      status_->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_CLIP);
      status_->labelfont(font);
      status_->labelsize(size);
      y += status_->h() + 4;
    }
    int buttons_y = ch - kMargin - kButtonHeight;
    ok_ = new Fl_Button(cw - kMargin - 2 * kButtonWidth - 8, buttons_y, kButtonWidth, kButtonHeight, "OK");
    cancel_ = new Fl_Button(cw - kMargin - kButtonWidth, buttons_y, kButtonWidth, kButtonHeight, "Cancel");
    for (Fl_Button* b : {ok_, cancel_}) {
      b->labelfont(font);
      b->labelsize(size);
    }
    ok_->callback(on_ok, this);
    cancel_->callback(on_cancel, this);
    tree_ = new BrowseTree(kMargin, y, cw - 2 * kMargin, buttons_y - 10 - y, ok_);
    tree_->selectmode(FL_TREE_SELECT_SINGLE);
    tree_->item_labelfont(font);
    tree_->item_labelsize(size);
    tree_->linespacing(2);
    tree_->connectorstyle(FL_TREE_CONNECTOR_DOTTED);
    tree_->callback(on_tree, this);
    tree_->when(FL_WHEN_CHANGED);
    tree_->root_label(label_text(d_.root.name, true).c_str());
    tree_->root()->user_data(&d_.root);
    tree_->root()->labelfont(font);
    tree_->root()->labelsize(size);
    fill(tree_->root(), d_.root);
    window_->end();
    window_->resizable(tree_);
    w.driver_data = window_;
    show_state();
  }

  // browse::View
  void tree_changed(Node& node) override {
    if (Fl_Tree_Item* item = item_of(node)) fill(item, node);
  }
  void selection_changed() override {
    Fl_Tree_Item* item = d_.selection ? reveal(*d_.selection) : nullptr;
    if (item && !item->is_selected()) {
      showing_ = true;
      tree_->select_only(item, 0);
      tree_->set_item_focus(item);
      tree_->show_item(item);
      showing_ = false;
    }
    show_state();
  }
  void status_changed() override { show_state(); }
  void ok_changed() override { show_state(); }

  bool run() {
    done_ = false;
    confirmed_ = false;
    window_->show();
    tree_->take_focus();
    selection_changed();
    while (!done_ && window_->shown()) {
      Fl::wait();
      // The user's choices are carried out here, outside FLTK's event handling.
      if (Node* n = pending_) {
        pending_ = nullptr;
        d_.select(*n);
      }
      if (confirm_) {
        confirm_ = false;
        if (d_.ok_enabled && d_.selection) {
          confirmed_ = true;
          done_ = true;
        }
      }
    }
    return confirmed_;
  }

 private:
  static void on_close(Fl_Widget*, void* self) { static_cast<FltkBrowse*>(self)->done_ = true; }
  static void on_cancel(Fl_Widget*, void* self) { static_cast<FltkBrowse*>(self)->done_ = true; }
  static void on_ok(Fl_Widget*, void* self) { static_cast<FltkBrowse*>(self)->confirm_ = true; }

  static void on_tree(Fl_Widget*, void* data) {
    auto* self = static_cast<FltkBrowse*>(data);
    Fl_Tree_Item* item = self->tree_->callback_item();
    if (!item || self->showing_) return;
    auto* node = static_cast<Node*>(item->user_data());
    if (!node) return;
    switch (self->tree_->callback_reason()) {
      case FL_TREE_REASON_OPENED:
        // Reading a folder calls nothing of the program's: done at once, so the children show.
        self->d_.expand(*node);
        break;
      case FL_TREE_REASON_SELECTED: self->pending_ = node; break;
      default: break;
    }
  }

  Fl_Tree_Item* item_of(Node& node) {
    if (&node == &d_.root) return tree_->root();
    Fl_Tree_Item* parent = node.parent ? item_of(*node.parent) : nullptr;
    if (!parent) return nullptr;
    for (int i = 0; i < parent->children(); ++i)
      if (parent->child(i)->user_data() == &node) return parent->child(i);
    return nullptr;
  }

  // The item of a node, its ancestors opened so that it can be seen.
  Fl_Tree_Item* reveal(Node& node) {
    if (&node == &d_.root) return tree_->root();
    if (!node.parent) return nullptr;
    Fl_Tree_Item* parent = reveal(*node.parent);
    if (!parent) return nullptr;
    if (parent->is_close()) {
      showing_ = true;
      parent->open();
      showing_ = false;
    }
    for (int i = 0; i < parent->children(); ++i)
      if (parent->child(i)->user_data() == &node) return parent->child(i);
    return nullptr;
  }

  // A node's items: its children once read, else one placeholder so that it shows as openable.
  void fill(Fl_Tree_Item* item, Node& node) {
    item->clear_children();
    if (node.listed) {
      for (auto& child : node.children) {
        Fl_Tree_Item* c = tree_->add(item, label_text(child->name, true).c_str());
        if (!c) continue;
        c->user_data(child.get());
        fill(c, *child);
        c->close();
      }
    } else if (node.may_expand) {
      tree_->add(item, "...");
      item->close();
    }
    tree_->redraw();
  }

  void show_state() {
    if (status_) status_->copy_label(label_text(d_.status, true).c_str());
    if (d_.ok_enabled)
      ok_->activate();
    else
      ok_->deactivate();
    window_->redraw();
  }

  browse::Dialog& d_;
  Fl_Double_Window* window_ = nullptr;
  Fl_Box* title_ = nullptr;
  Fl_Box* status_ = nullptr;
  BrowseTree* tree_ = nullptr;
  Fl_Button* ok_ = nullptr;
  Fl_Button* cancel_ = nullptr;
  Node* pending_ = nullptr;
  bool confirm_ = false;
  bool done_ = false;
  bool confirmed_ = false;
  bool showing_ = false;  // the program moves the selection: not the user's doing
};

}  // namespace

void browse_build(browse::Dialog& d) {
  Window* w = find_window(d.hwnd);
  if (!w) return;
  auto view = std::make_unique<FltkBrowse>(d);
  view->build(*w);
  d.view = std::move(view);
}

bool browse_run(browse::Dialog& d) {
  auto* view = dynamic_cast<FltkBrowse*>(d.view.get());
  return view && view->run();
}

}  // namespace winapi::user32::fltk
