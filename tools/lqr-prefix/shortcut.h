// Shell links through the platform's shell link object, for `link` and `demo`.
#pragma once
#include <string>

#include "windows.h"

namespace lqr_prefix {

struct Shortcut {
  std::u16string target, work_dir, arguments, icon_path, description;
  int icon_index = 0;
  int show_command = 1;
  WORD hot_key = 0;
};

// Writes the link file (replacing one there); S_OK or the shell's status.
HRESULT write_shortcut(const std::u16string& link, const Shortcut& fields);
// Reads a link file; S_OK or the shell's status.
HRESULT read_shortcut(const std::u16string& link, Shortcut& fields, WIN32_FIND_DATAW& target_facts,
                      bool& has_id_list);

std::u16string widen(const std::string& utf8);
std::string narrow(const std::u16string& wide);

}  // namespace lqr_prefix
