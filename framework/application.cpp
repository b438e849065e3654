/*
 * Holds the process's one application object. Forms it owns are deleted with it, and the first
 * form added becomes the main form and the driver's main window. Run shows that form, then pumps
 * messages until a quit message or a failed wait sets FTerminated. HandleMessage is one step of
 * that loop, and ProcessMessages drains pending messages without waiting. Exceptions thrown during
 * dispatch go to HandleException, which shows them in a box owned by the main form.
 */
#include "application.h"

#include "lqrui.h"

namespace {
// The process's application object; its forms are destroyed with it when the program ends.
TApplication gApplication(nullptr);
}  // namespace

TApplication* Application = &gApplication;

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  // Forms go last-created first, each taking its controls along.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  if (FHandle) DestroyWindow(FHandle);
  // Clears the global pointer so that later code sees no application rather than a destroyed one.
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() { FTerminated = false; }

HWND TApplication::Handle() {
  // Makes a new window when the earlier one was destroyed elsewhere.
  if (FHandle && IsWindow(FHandle)) return FHandle;
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "TApplication";
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      throw Exception("Cannot register the application window class (error " + std::to_string(GetLastError()) + ")");
    registered = true;
  }
  // Never shown: a captioned window of no size, so that its title is the task bar's name.
  FHandle = CreateWindowExA(0, "TApplication", FTitle.c_str(), WS_POPUP | WS_CAPTION, 0, 0, 0, 0, nullptr, nullptr,
                            nullptr, nullptr);
  if (!FHandle) throw Exception("Cannot create the application window (error " + std::to_string(GetLastError()) + ")");
  return FHandle;
}

void TApplication::AddForm(TForm* form) {
  // Only the first form becomes the main form; later calls change nothing.
  if (FMainForm) return;
  FMainForm = form;
  LqrSetMainWindow(form->Handle());
}

void TApplication::Terminate() {
  if (FTerminated) return;
  FTerminated = true;
  PostQuitMessage(0);
}

bool TApplication::HandleMessage(bool wait) {
  MSG msg{};
  BOOL got = wait ? GetMessageA(&msg, nullptr, 0, 0) : PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
  if (got == -1) return false;
  // When waiting, 0 means WM_QUIT was taken. When peeking, 0 only means an empty queue, hence the
  // separate WM_QUIT test below.
  if (!got && wait) {
    FTerminated = true;
    return false;
  }
  if (!got) return false;
  if (msg.message == WM_QUIT) {
    FTerminated = true;
    return false;
  }
  TranslateMessage(&msg);
  try {
    DispatchMessageA(&msg);
  } catch (...) {
    HandleException(this);
  }
  return true;
}

void TApplication::ProcessMessages() {
  while (HandleMessage(false)) {
  }
}

void TApplication::Run() {
  if (!FMainForm) return;
  try {
    FMainForm->Show();
  } catch (...) {
    HandleException(FMainForm);
  }
  while (!FTerminated) HandleMessage(true);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, UINT Flags) {
  HWND owner = FMainForm ? FMainForm->Handle() : nullptr;
  return MessageBoxA(owner, Text.c_str(), Caption.c_str(), Flags);
}

void TApplication::ShowException(const std::exception& E) {
  MessageBox(E.what(), FTitle, MB_OK | MB_ICONERROR);
}

void TApplication::HandleException(TObject* /*Sender*/) {
  try {
    // Rethrows the exception being handled, so this is only valid inside a catch block.
    throw;
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(Exception("Unknown exception"));
  }
}
