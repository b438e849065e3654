// Forms and controls over the headless driver: geometry, fonts, text, show and close actions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "application.h"
#include "prefix_fixture.h"

namespace {

// The comma operator sets the variable during static initialization; kDriver itself is just 0.
const int kDriver = (setenv("LQR_UI", "headless", 1), 0);

// A private application object, so that each test has its own main form.
class FormsTest : public PrefixTest {
 protected:
  // CreateForm and any other code reading the global Application work on the fresh object.
  // TearDown deletes that object before restoring the saved pointer.
  void SetUp() override {
    saved_ = Application;
    app_ = new TApplication(nullptr);
    Application = app_;
  }
  void TearDown() override {
    delete app_;
    Application = saved_;
  }
  TApplication* app_ = nullptr;
  TApplication* saved_ = nullptr;
};

class TTestForm : public TForm {
 public:
  TTestForm(TComponent* AOwner) : TForm(AOwner) {}
  // The flag lets a test see when the form is freed without touching it afterwards.
  ~TTestForm() override {
    if (destroyed) *destroyed = true;
  }
  bool* destroyed = nullptr;
};

TEST_F(FormsTest, GeometryOfFormsAndControls) {
  TTestForm* form;
  Application->CreateForm(form);
  form->SetBounds(307, 283, 452, 162);
  auto* edit = new TEdit(form);
  edit->SetBounds(20, 32, 321, 23);
  RECT r{};
  ASSERT_TRUE(GetWindowRect(form->Handle(), &r));
  // SetBounds takes left, top, width and height: 307 + 452 = 759 and 283 + 162 = 445.
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{307, 283, 759, 445}));
  ASSERT_TRUE(GetClientRect(form->Handle(), &r));
  // The client area is 16 narrower and 39 shorter: an 8-pixel frame on each side, and 31 above,
  // caption included.
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 436, 123}));
  // A control sits in its form's client area, below the caption and inside the frame.
  ASSERT_TRUE(GetWindowRect(edit->Handle(), &r));
  // The edit at client (20, 32) lands at 307 + 8 + 20 = 335 and 283 + 31 + 32 = 346, its size
  // unchanged.
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{335, 346, 656, 369}));
  POINT p{1, 2};
  ASSERT_TRUE(ClientToScreen(edit->Handle(), &p));
  // The edit's client origin equals its window origin, so (1, 2) maps to (336, 348).
  EXPECT_EQ(p.x, 336);
  EXPECT_EQ(p.y, 348);
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0));
  EXPECT_GT(r.right, r.left);
  EXPECT_EQ(GetParent(edit->Handle()), form->Handle());
}

TEST_F(FormsTest, FontsFollowTheFormUntilSetThemselves) {
  TTestForm* form;
  Application->CreateForm(form);
  form->Font()->SetName("Times New Roman");
  form->Font()->SetHeight(-12);
  form->Font()->SetCharset(SHIFTJIS_CHARSET);
  auto* label = new TLabel(form);
  auto* button = new TButton(form);
  EXPECT_EQ(button->Font()->Name(), "Times New Roman");
  EXPECT_EQ(button->Font()->Height(), -12);
  label->Font()->SetHeight(-15);
  // Setting a font property on the label clears its ParentFont. Later form changes then reach the
  // button but not the label, which keeps the name it had already copied.
  EXPECT_FALSE(label->ParentFont());
  form->Font()->SetHeight(-20);
  EXPECT_EQ(button->Font()->Height(), -20);
  EXPECT_EQ(label->Font()->Height(), -15);
  EXPECT_EQ(label->Font()->Name(), "Times New Roman");
}

TEST_F(FormsTest, TextClicksAndChanges) {
  TTestForm* form;
  Application->CreateForm(form);
  auto* edit = new TEdit(form);
  auto* button = new TButton(form);
  int changes = 0, clicks = 0;
  edit->OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, edit);
    ++changes;
  };
  button->OnClick = [&](TObject*) { ++clicks; };
  edit->SetText("c:\\");
  EXPECT_EQ(changes, 1);
  // OnChange fires for text set through the window as well as through SetText.
  SetWindowTextA(edit->Handle(), "c:\\NORVANE");  // as the user or a driver would
  EXPECT_EQ(edit->Text(), "c:\\NORVANE");
  EXPECT_EQ(changes, 2);
  SendMessageA(button->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  button->SetEnabled(false);
  SendMessageA(button->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  button->SetEnabled(true);
  form->SetEnabled(false);  // nothing on a disabled form can be clicked
  SendMessageA(button->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
}

TEST_F(FormsTest, ShowRunsOnShowFirstAndPrintsTheResult) {
  TTestForm* form;
  Application->CreateForm(form);
  form->SetName("Form1");
  form->SetCaption("before");
  auto* edit = new TEdit(form);
  edit->SetName("Edit1");
  edit->SetText("c:\\");
  bool visible_in_handler = true;
  form->OnShow = [&](TObject*) {
    // Records whether the window was already visible when OnShow ran; the check below expects it
    // was not.
    visible_in_handler = IsWindowVisible(form->Handle()) != FALSE;
    form->SetCaption("Lumo \"Q\"");
    edit->SetText("c:\\NORVANE\\LQRay3.0");
  };
  testing::internal::CaptureStdout();
  form->Show();
  form->Show();  // already visible: no second OnShow, no second line
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(visible_in_handler);
  // The line is show, the form's name, its caption in quotes, then Name="text" for each named
  // control, with quotes and backslashes escaped.
  EXPECT_EQ(out, "show Form1 \"Lumo \\\"Q\\\"\" Edit1=\"c:\\\\NORVANE\\\\LQRay3.0\"\n");
}

TEST_F(FormsTest, CloseActions) {
  TTestForm* main_form;
  Application->CreateForm(main_form);
  struct Row {
    TCloseAction action;
    bool visible_after;
    bool exists_after_messages;
  };
  const Row rows[] = {
      {caNone, true, true},
      {caHide, false, true},
      {caMinimize, true, true},
      {caFree, true, false},  // freed once queued messages are handled, not inside Close
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    bool destroyed = false;
    TTestForm* form;
    Application->CreateForm(form);
    form->destroyed = &destroyed;
    TCloseAction action = rows[i].action;
    form->OnClose = [action](TObject*, TCloseAction& a) {
      EXPECT_EQ(a, caHide) << "a form is hidden unless its handler says otherwise";
      a = action;
    };
    testing::internal::CaptureStdout();
    form->Show();
    SendMessageA(form->Handle(), WM_CLOSE, 0, 0);  // the close box
    EXPECT_EQ(form->Visible(), rows[i].visible_after) << "row " << i;
    EXPECT_FALSE(destroyed) << "row " << i;
    // Handling the queued messages here is what lets a caFree form delete itself.
    Application->ProcessMessages();
    // The captured show lines are thrown away; capturing only keeps them off the console.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(!destroyed, rows[i].exists_after_messages) << "row " << i;
    EXPECT_FALSE(Application->Terminated()) << "row " << i;
    // Forms that survive are deleted here so that each row starts clean.
    if (!destroyed) delete form;
  }
  // Closing the main form ends the application, whatever its handler asks but caNone.
  main_form->OnClose = [](TObject*, TCloseAction& a) { a = caNone; };
  main_form->Close();
  // caNone keeps the main form open and the application running.
  EXPECT_FALSE(Application->Terminated());
  main_form->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  main_form->Close();
  EXPECT_TRUE(Application->Terminated());
  MSG msg;
  // Termination leaves WM_QUIT in the queue; PM_REMOVE takes it out.
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
