// Runs TSHBrowseForFolderEx as a program does, for the component tests: its settings from the
// command line (name=value), Execute once per "runs", and one line per call with the results.
//   root=N rootname=S select=N selectname=S options=BITS style=N owner=form|none runs=K
//   handler=status|disable-windows|where|raise
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "application.h"
#include "shbffex.h"

namespace {

// The command-line settings by name. A later duplicate replaces an earlier one.
std::map<std::string, std::string> gArgs;

// Returns the value given on the command line, or otherwise when the name was not passed.
std::string Arg(const std::string& name, const std::string& otherwise = "") {
  auto it = gArgs.find(name);
  return it == gArgs.end() ? otherwise : it->second;
}

// Flushes each line, so the test reading stdout sees every result before the probe moves on to the
// next call.
void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

class TProbeForm : public TForm {
 public:
  explicit TProbeForm(TComponent* AOwner) : TForm(AOwner) {
    SetName("Form1");
    SetBounds(307, 283, 452, 162);
    SetCaption("Probe");
  }
};

// Called by the component on each selection change. The handler mode picks the action: set the
// status text, disable OK for paths containing "windows", report where the window was placed, or
// throw.
void Handler(TObject*, HWND Wnd, std::string Path, std::string& ShowText, TOKButtonState& OKButtonState) {
  const std::string mode = Arg("handler");
  if (mode == "status") ShowText = "h:" + Path;
  if (mode == "disable-windows" && Path.find("windows") != std::string::npos) OKButtonState = obsDisabled;
  if (mode == "where") {
    RECT r{};
    GetWindowRect(Wnd, &r);
    Say("placed " + std::to_string(r.left) + "," + std::to_string(r.top));
  }
  // An empty path does not throw. Throwing on any other path shows whether Execute passes the
  // exception on to the caller.
  if (mode == "raise" && !Path.empty()) throw Exception("handler failed on " + Path);
}

}  // namespace

int main(int argc, char** argv) {
  // Only name=value arguments are kept; anything without '=' is ignored.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    size_t eq = a.find('=');
    if (eq != std::string::npos) gArgs[a.substr(0, eq)] = a.substr(eq + 1);
  }
  Application->Initialize();
  TProbeForm* form = nullptr;
  Application->CreateForm(form);
  // Owned by the form, the component goes with it; without an owner it is the probe's.
  std::unique_ptr<TSHBrowseForFolderEx> unowned;
  TSHBrowseForFolderEx* browser = nullptr;
  if (Arg("owner", "form") == "form") {
    browser = new TSHBrowseForFolderEx(form);
  } else {
    unowned = std::make_unique<TSHBrowseForFolderEx>(nullptr);
    browser = unowned.get();
  }
  // atoi gives 0 for text that is not a number. The root defaults to 0, and select and style to 2.
  browser->SetRootFolder(static_cast<TRootFolder>(std::atoi(Arg("root", "0").c_str())));
  browser->SetRootFolderName(Arg("rootname"));
  browser->SetSelectFolder(static_cast<TSelectFolder>(std::atoi(Arg("select", "2").c_str())));
  browser->SetSelectFolderName(Arg("selectname"));
  browser->SetShowStyle(static_cast<TShowStyle>(std::atoi(Arg("style", "2").c_str())));
  browser->Caption = Arg("caption");
  // When options is given, the defaults are cleared first, and bit o of the number includes option
  // o, for o from 0 up to sboStatusText.
  if (!Arg("options").empty()) {
    int bits = std::atoi(Arg("options").c_str());
    browser->Options = TSHBrowseOptions{};
    for (int o = 0; o <= sboStatusText; ++o)
      if (bits & (1 << o)) browser->Options.Include(static_cast<TSHBrowseOption>(o));
  }
  if (!Arg("handler").empty()) browser->OnSelectionChanged = Handler;
  HWND app = Application->Handle();
  int runs = std::atoi(Arg("runs", "1").c_str());
  // Each run prints Execute's result or the exception text, then whether the application window is
  // enabled again after the call.
  for (int run = 0; run < runs; ++run) {
    try {
      bool ok = browser->Execute();
      Say(std::string("execute ") + (ok ? "true" : "false") + " FolderPath=\"" + browser->FolderPath() +
          "\" DisplayName=\"" + browser->DisplayName() + "\"");
    } catch (const std::exception& e) {
      Say(std::string("raised ") + e.what());
    }
    Say(std::string("application window ") + (IsWindowEnabled(app) ? "enabled" : "disabled"));
  }
  return 0;
}
