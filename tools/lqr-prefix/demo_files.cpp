// The demo's two releases of the product: what is installed, and what the update package holds.
// Programs and manuals have the sizes of the real ones (several MB) so that an update does real
// work; every byte comes from a seed, so each run makes the same files.
#include "demo.h"
#include "demo_content.h"

namespace lqr_prefix::demo {
namespace {

constexpr size_t kMiB = 1024 * 1024;
// Checksums of LQRay.exe: a release the updater updates, and the release it installs.
constexpr unsigned kInstalledSum = 0x15E1;
constexpr unsigned kCurrentSum = 0x0D02;

std::string program(const std::string& seed, size_t size, unsigned sum) {
  std::string bytes = generated(seed, Look::Program, size);
  settle_sum(bytes, sum);
  return bytes;
}

std::string language(const std::string& name, const std::string& open, const std::string& release) {
  return "[Language]\r\nName=" + name + "\r\nRelease=" + release + "\r\n[Text]\r\nTitle=Lumo-Q-Ray\r\nOpen=" + open +
         "\r\n";
}

// The language files of a release: name, display name, the word for "Open" (CP932 where Japanese).
struct Language {
  const char* file;
  const char* name;
  const char* open;
};
const Language kOldLanguages[] = {
    {"English.ini", "English", "Open"},
    // "日本語" and "開く" in code page 932.
    {"Japanese.ini", "\x93\xFA\x96\x7B\x8C\xEA", "\x8A\x4A\x82\xAD"},
    {"Italiano.ini", "Italiano", "Apri"},
    {"Francais.ini", "Francais", "Ouvrir"},
    {"Spanish.ini", "Espanol", "Abrir"},
    {"Cesky.ini", "Cesky", "Otevrit"},
};
const Language kNewLanguages[] = {
    {"Deutsch.ini", "Deutsch", "Offnen"},
    {"Polski.ini", "Polski", "Otworz"},
};

std::string language_list(bool with_new) {
  std::string list = "[Language]\r\nCount=" + std::to_string(with_new ? 8 : 6) + "\r\nDefault=English.ini\r\n";
  int n = 0;
  for (const Language& l : kOldLanguages) list += std::to_string(++n) + "=" + l.file + "\r\n";
  if (with_new)
    for (const Language& l : kNewLanguages) list += std::to_string(++n) + "=" + l.file + "\r\n";
  return list;
}

std::string readme(const std::string& release, bool japanese) {
  std::string text = japanese ? "Lumo-Q-Ray \x83\x8A\x83\x8A\x81\x5B\x83\x58\x83\x6D\x81\x5B\x83\x67 " + release
                              : "Lumo-Q-Ray release notes, " + release;
  text += "\r\n\r\n";
  // Enough lines to look like release notes.
  for (int i = 1; i <= 120; ++i)
    text += std::to_string(i) + ". Improved image handling and device communication (item " + std::to_string(i * 7) +
            ").\r\n";
  return text;
}

}  // namespace

std::vector<DemoFile> installed_files() {
  const std::string release = "3.0 rev 0.2";
  std::vector<DemoFile> files = {
      {"LQRay.exe", program("LQRay.exe " + release, 5 * kMiB + 700 * 1024, kInstalledSum)},
      {"LQR2DCM.exe", program("LQR2DCM.exe " + release, 1 * kMiB + 900 * 1024, 0x2000)},
  };
  for (const Language& l : kOldLanguages) files.push_back({l.file, language(l.name, l.open, release)});
  files.push_back({"Language.ini", language_list(false)});
  files.push_back({"Device.ini", "[Device]\r\nCount=1\r\nDevice1=LQ-R300\r\n[LQ-R300]\r\nPort=USB\r\nTimeout=3000\r\n"});
  files.push_back({"Section.ini", "[Section]\r\nCount=2\r\nSection1=Chest\r\nSection2=Extremity\r\n"});
  files.push_back({"System.ini", "[Option]\r\nVersion=Version 3.0 rev 0.2\r\nNORVANE=1\r\n[Window]\r\nLeft=120\r\nTop=80\r\n"});
  files.push_back({"LQRay.ini", "[Option]\r\nVersion=Version 3.0 rev 0.2\r\nLanguage=English.ini\r\n"});
  files.push_back({"LQRay.ico", generated("LQRay.ico " + release, Look::Picture, 25 * 1024)});
  files.push_back({"README.TXT", readme(release, false)});
  // The old help and manual, which the update removes when the NORVANE option is on.
  files.push_back({"Help\\LumoQRay(N)-OM-E-300.html",
                   "<html><head><title>Lumo-Q-Ray Operation Manual</title></head><body><h1>Lumo-Q-Ray 3.0</h1>"
                   "<img src=\"images/start.png\"><img src=\"images/window.png\"></body></html>\r\n"});
  files.push_back({"Help\\images\\start.png", generated("start.png", Look::Picture, 180 * 1024)});
  files.push_back({"Help\\images\\window.png", generated("window.png", Look::Picture, 240 * 1024)});
  files.push_back({"LumoQRay(N)-OM-J-200.pdf", generated("OM-J-200", Look::Document, 4 * kMiB + 300 * 1024)});
  // The user's own file: no list names it, so the update leaves it alone.
  files.push_back({"UserNotes.txt", "Calibrated on site, see the service report.\r\n"});
  return files;
}

std::vector<DemoFile> package_files() {
  const std::string release = "3.0 rev 0.4";
  std::vector<DemoFile> files = {
      {"LQRay.exe", program("LQRay.exe " + release, 6 * kMiB + 200 * 1024, kCurrentSum)},
      {"LQR2DCM.exe", program("LQR2DCM.exe " + release, 2 * kMiB + 100 * 1024, 0x2100)},
  };
  for (const Language& l : kOldLanguages) files.push_back({l.file, language(l.name, l.open, release)});
  for (const Language& l : kNewLanguages) files.push_back({l.file, language(l.name, l.open, release)});
  files.push_back({"Language.ini", language_list(true)});
  files.push_back({"Device.ini",
                   "[Device]\r\nCount=2\r\nDevice1=LQ-R300\r\nDevice2=LQ-R400\r\n[LQ-R300]\r\nPort=USB\r\nTimeout=3000\r\n"
                   "[LQ-R400]\r\nPort=USB\r\nTimeout=2000\r\n"});
  files.push_back({"Section.ini", "[Section]\r\nCount=3\r\nSection1=Chest\r\nSection2=Extremity\r\nSection3=Dental\r\n"});
  files.push_back({"LQRay.ico", generated("LQRay.ico " + release, Look::Picture, 27 * 1024)});
  files.push_back({"README.TXT", readme(release, false)});
  files.push_back({"READMEJ.TXT", readme(release, true)});
  // The package's own settings; the updater keeps the user's instead.
  files.push_back({"System.ini", "[Option]\r\nVersion=Version 3.0 rev 0.4\r\nNORVANE=1\r\n"});
  files.push_back({"LumoQRay(N)-OM-J-300.pdf", generated("OM-J-300", Look::Document, 5 * kMiB + 600 * 1024)});
  files.push_back({"LumoQRay(N)-OM-E-301.pdf", generated("OM-E-301", Look::Document, 5 * kMiB + 200 * 1024)});
  return files;
}

}  // namespace lqr_prefix::demo
