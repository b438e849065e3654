// Shell link (.lnk) files: the reader accepts or refuses any bytes without reading outside
// them; what it accepts, the writer writes so that the reader accepts it again, and writing
// that gives the same bytes (parse, write, parse, write: identical); the target path can be
// derived from whatever was accepted.
// Input: the file's bytes.
#include "fuzz_support.h"
#include "shelllink_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  winapi::ShellLinkData first;
  if (!winapi::parse_shell_link(bytes, first)) return 0;
  winapi::link_target_path(first, true);
  winapi::link_target_path(first, false);
  std::string written = winapi::serialize_shell_link(first);
  winapi::ShellLinkData second;
  lqrfuzz::require(winapi::parse_shell_link(written, second), "a written link reads back");
  lqrfuzz::require(winapi::serialize_shell_link(second) == written, "writing what was read back gives the same bytes");
  lqrfuzz::require(second.hotkey == first.hotkey && second.show_command == first.show_command &&
                       second.icon_index == first.icon_index && second.id_list == first.id_list &&
                       second.arguments == first.arguments && second.working_dir == first.working_dir,
                   "numbers, ID list and strings survive");
  if (lqrfuzz::tracing()) lqrfuzz::trace("accepted, " + std::to_string(written.size()) + " bytes written");
  return 0;
}
