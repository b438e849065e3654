/*
 * Controls keep their settings in fields and copy each one onto the window once a window exists.
 * CreateHandle builds the window from those fields, and DestroyHandle saves its text back, so
 * re-parenting keeps the settings. A child window waits until its parent has a window. Every font
 * change goes through OnChange, which applies the font to the window and to owned controls that
 * follow their parent's font. Edit and button windows pass notification codes to CommandNotify,
 * which raises OnChange or OnClick.
 */
#include "controls.h"

#include <algorithm>

#include "forms.h"
#include "lqrui.h"

namespace {
LONG_PTR NextControlId() {
  // Ids start at 100 and rise by one for each child window of any control.
  static LONG_PTR next = 100;
  return next++;
}

DWORD ToWindowColor(TColor c) {
  // Any colour with a high byte set, such as clBtnFace 0xFF00000F, becomes LQR_DEFAULT_COLOR; a
  // plain 0x00BBGGRR value passes unchanged.
  return (static_cast<uint32_t>(c) & 0xFF000000u) ? LQR_DEFAULT_COLOR : static_cast<DWORD>(c);
}
}  // namespace

// ---- TFont

void TFont::SetName(const std::string& value) {
  // An unchanged value returns early, so OnChange is not raised.
  if (value == FName) return;
  FName = value;
  Changed();
}

void TFont::SetHeight(int value) {
  if (value == FHeight) return;
  FHeight = value;
  Changed();
}

void TFont::SetCharset(TFontCharset value) {
  if (value == FCharset) return;
  FCharset = value;
  Changed();
}

void TFont::Assign(const TPersistent& Source) {
  // A source that is not a TFont goes to TPersistent::Assign, which asks the source's AssignTo.
  const auto* other = dynamic_cast<const TFont*>(&Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  FName = other->FName;
  FHeight = other->FHeight;
  FCharset = other->FCharset;
  // One Changed call covers all three fields.
  Changed();
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

// ---- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  FFont.OnChange = [this] {
    // A change made while copying the parent's font keeps ParentFont on; any other change turns it
    // off.
    if (!FApplyingParentFont) FParentFont = false;
    ApplyFont();
  };
  // Forms are the only implicit parents: a control made by a form sits on it.
  if (auto* parent = dynamic_cast<TControl*>(AOwner); parent && dynamic_cast<TForm*>(AOwner)) FParent = parent;
}

TControl::~TControl() { DestroyHandle(); }

void TControl::SetName(const std::string& name) {
  TComponent::SetName(name);
  if (FHandle) LqrSetWindowName(FHandle, name.c_str());
}

void TControl::CreateHandle() {
  if (FHandle) return;
  bool child = (WindowStyle() & WS_CHILD) != 0;
  // A child control with no parent window gets no window yet; SetParent creates it later.
  if (child && (!FParent || !FParent->FHandle)) return;  // made when it gets a parent
  DWORD style = WindowStyle();
  if (child && FVisible) style |= WS_VISIBLE;
  if (!FEnabled) style |= WS_DISABLED;
  HWND parent = child ? FParent->FHandle : nullptr;
  HMENU id = child ? reinterpret_cast<HMENU>(NextControlId()) : nullptr;
  FHandle = CreateWindowExA(0, WindowClass(), FText.c_str(), style, FLeft, FTop, FWidth, FHeight, parent, id,
                            nullptr, nullptr);
  if (!FHandle)
    throw Exception("Cannot create window " + Name() + " (error " + std::to_string(GetLastError()) + ")");
  // The window's user data points back to this control; DestroyHandle clears it before destroying
  // the window.
  SetWindowLongPtrA(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  LqrSetWindowName(FHandle, Name().c_str());
  // The parent's font is copied first, so the new window starts with it.
  if (FParentFont && FParent) {
    FApplyingParentFont = true;
    FFont.Assign(*FParent->Font());
    FApplyingParentFont = false;
  }
  ApplyFont();
  // The default colour is left to the window.
  if (FColor != clBtnFace) LqrSetWindowColor(FHandle, ToWindowColor(FColor));
}

void TControl::DestroyHandle() {
  if (!FHandle) return;
  HWND h = FHandle;
  // The text is read while FHandle is still set, because GetTextBuf reads it from the window then.
  FText = GetTextBuf();
  FHandle = nullptr;
  // IsWindow skips a window that is already gone, such as one destroyed along with its parent
  // window.
  if (IsWindow(h)) {
    SetWindowLongPtrA(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
  }
}

void TControl::SetParent(TControl* AParent) {
  if (AParent == FParent) return;
  // Re-parenting destroys and recreates the window; FText carries the text across.
  DestroyHandle();
  FParent = AParent;
  CreateHandle();
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (FHandle) SetWindowPos(FHandle, nullptr, FLeft, FTop, FWidth, FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::SetVisible(bool value) {
  FVisible = value;
  if (FHandle) ShowWindow(FHandle, value ? SW_SHOW : SW_HIDE);
}

void TControl::SetEnabled(bool value) {
  FEnabled = value;
  if (FHandle) EnableWindow(FHandle, value ? TRUE : FALSE);
}

void TControl::SetParentFont(bool value) {
  FParentFont = value;
  // Turning it on copies the parent's font at once; turning it off keeps the current font.
  if (value && FParent) {
    FApplyingParentFont = true;
    FFont.Assign(*FParent->Font());
    FApplyingParentFont = false;
  }
}

void TControl::ApplyFont() {
  if (FHandle) LqrSetWindowFont(FHandle, FFont.Name().c_str(), FFont.Height(), FFont.Charset());
  // Controls that show this control's font follow it.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(Components(i));
    if (c && c->FParent == this && c->FParentFont) c->FontChangedByParent();
  }
}

void TControl::FontChangedByParent() {
  FApplyingParentFont = true;
  FFont.Assign(*FParent->Font());
  FApplyingParentFont = false;
}

void TControl::SetColor(TColor value) {
  FColor = value;
  if (FHandle) LqrSetWindowColor(FHandle, ToWindowColor(value));
}

void TControl::Repaint() {
  if (FHandle) UpdateWindow(FHandle);
}

std::string TControl::GetTextBuf() const {
  if (!FHandle) return FText;
  int n = GetWindowTextLengthA(FHandle);
  // The buffer has one extra byte for the terminating null. The result is cut to the count
  // actually copied, with a negative count treated as 0.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  int got = GetWindowTextA(FHandle, text.data(), n + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

void TControl::SetTextBuf(const std::string& text) {
  FText = text;
  if (FHandle) SetWindowTextA(FHandle, text.c_str());
}

// ---- TLabel, TEdit, TButton

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
  // CreateHandle runs in the derived constructor, where WindowClass and WindowStyle already
  // resolve to this class's overrides.
  FWidth = 65;
  FHeight = 17;
  CreateHandle();
}

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner) {
  FWidth = 121;
  FHeight = 21;
  CreateHandle();
}

void TEdit::CommandNotify(WORD code) {
  if (code == EN_CHANGE && OnChange) OnChange(this);
}

TButton::TButton(TComponent* AOwner) : TControl(AOwner) {
  FWidth = 75;
  FHeight = 25;
  CreateHandle();
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

void TButton::CommandNotify(WORD code) {
  // A user's click and a call to Click both run through Click, so OnClick behaves the same for
  // both.
  if (code == BN_CLICKED) Click();
}
