// Visual controls: the common base (a window with geometry, text, font, colour, visibility),
// fonts, and the label, edit box and push button the system's windows are made of.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "classes.h"
#include "lqrui.h"
#include "windows.h"

using TNotifyEvent = std::function<void(TObject* Sender)>;

// 0x00BBGGRR, or a system colour with the high byte 0xFF.
using TColor = int32_t;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clBlack = 0x00000000;

using TFontCharset = uint8_t;

class TFont : public TPersistent {
 public:
  const std::string& Name() const { return FName; }
  void SetName(const std::string& value);
  // Negative: character height in pixels (without internal leading), as forms store it.
  int Height() const { return FHeight; }
  void SetHeight(int value);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset value);
  void Assign(const TPersistent& Source) override;

  // Called after every change (the owning control applies the font to its window).
  std::function<void()> OnChange;

 private:
  void Changed();
  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  TFontCharset FCharset = DEFAULT_CHARSET;
};

class TForm;

class TControl : public TComponent {
 public:
  // A control owned by a form is placed on it; others need SetParent before they appear.
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  HWND Handle() const { return FHandle; }
  TControl* Parent() const { return FParent; }
  void SetParent(TControl* AParent);
  // Names the window too, so that automation finds it ("Edit1", "Button2").
  void SetName(const std::string& name);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
  void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
  void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
  void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);

  TFont* Font() { return &FFont; }
  // True while the control shows its parent's font; changing Font turns it off.
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);

  // Paints the control now (a long operation that follows keeps it drawn).
  void Repaint();
  void Update() { Repaint(); }

  // The window's text: Caption of forms, labels and buttons, Text of edit boxes.
  std::string GetTextBuf() const;
  void SetTextBuf(const std::string& text);

  // A notification code (BN_CLICKED, EN_CHANGE) from the control's window.
  virtual void CommandNotify(WORD code) {}

 protected:
  // The window class, styles and initial text of the control's window.
  virtual const char* WindowClass() const = 0;
  virtual DWORD WindowStyle() const { return WS_CHILD | WS_TABSTOP; }
  void CreateHandle();
  void DestroyHandle();
  void ApplyFont();
  void FontChangedByParent();

  HWND FHandle = nullptr;
  TControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clBtnFace;
  std::string FText;  // kept while there is no window

 private:
  TFont FFont;
  bool FParentFont = true;
  bool FApplyingParentFont = false;
};

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);
  std::string Caption() const { return GetTextBuf(); }
  void SetCaption(const std::string& value) { SetTextBuf(value); }

 protected:
  const char* WindowClass() const override { return "STATIC"; }
  DWORD WindowStyle() const override { return WS_CHILD; }
};

class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* AOwner);
  std::string Text() const { return GetTextBuf(); }
  void SetText(const std::string& value) { SetTextBuf(value); }
  TNotifyEvent OnChange;
  void CommandNotify(WORD code) override;

 protected:
  const char* WindowClass() const override { return "EDIT"; }
};

class TButton : public TControl {
 public:
  explicit TButton(TComponent* AOwner);
  std::string Caption() const { return GetTextBuf(); }
  void SetCaption(const std::string& value) { SetTextBuf(value); }
  TNotifyEvent OnClick;
  // Runs OnClick as a click by the user would.
  void Click();
  void CommandNotify(WORD code) override;

 protected:
  const char* WindowClass() const override { return "BUTTON"; }
};
