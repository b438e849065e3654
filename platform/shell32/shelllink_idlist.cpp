// ID lists of file-system paths in links, the shape the shell gives them: the My Computer item,
// the drive item ("C:\"), then one file-system item per path component. The items themselves
// are the namespace's (pidl.h), so a link holds what the shell's own lists hold.
#include "pidl.h"
#include "shelllink_format.h"
#include "winbase.h"

namespace winapi {

std::string id_list_for_path(std::u16string_view path, bool is_directory, const ShellLinkData& target) {
  if (path.size() < 3 || path[1] != u':' || path[2] != u'\\') return {};
  char16_t letter = path[0] & ~0x20;
  if (letter < u'A' || letter > u'Z') return {};
  shell::ItemList items{shell::make_root_item(CLSID_MyComputer), shell::make_drive_item(static_cast<char>(letter))};
  size_t total = items[0].size() + items[1].size() + 2;
  std::u16string_view rest = path.substr(3);
  while (!rest.empty()) {
    size_t slash = rest.find(u'\\');
    std::u16string_view name = rest.substr(0, slash);
    rest = slash == std::u16string_view::npos ? std::u16string_view{} : rest.substr(slash + 1);
    if (name.empty()) continue;
    bool folder = is_directory || !rest.empty();
    // Every item carries the target's times; folders their own attribute and no size.
    shell::FileFacts facts;
    facts.attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : target.file_attributes;
    facts.size = folder ? 0 : target.file_size;
    shell::item_date_time(target.write_time, facts.dos_date, facts.dos_time);
    shell::item_date_time(target.creation_time, facts.created_date, facts.created_time);
    shell::item_date_time(target.access_time, facts.accessed_date, facts.accessed_time);
    items.push_back(shell::make_file_item(folder, name, facts));
    total += items.back().size();
    if (total > 0xFFFF) return {};  // beyond what the 16-bit size can say
  }
  return shell::list_bytes(items);
}

size_t id_list_length(std::string_view data) {
  shell::ItemList items;
  if (!shell::split_stored_list(data, items)) return 0;
  size_t length = 2;
  for (const shell::Item& item : items) length += item.size();
  return length;
}

std::u16string path_from_id_list(std::string_view id_list) {
  shell::ItemList items;
  if (!shell::split_stored_list(id_list, items) || items.size() < 2) return {};
  shell::ItemInfo info;
  if (!shell::read_item(items[0], info) || info.kind != shell::ItemKind::Root || info.clsid != CLSID_MyComputer)
    return {};
  if (!shell::read_item(items[1], info) || info.kind != shell::ItemKind::Drive) return {};
  std::u16string path{static_cast<char16_t>(info.drive), u':', u'\\'};
  for (size_t i = 2; i < items.size(); ++i) {
    if (!shell::read_item(items[i], info) || (info.kind != shell::ItemKind::Folder && info.kind != shell::ItemKind::File))
      return {};
    if (path.back() != u'\\') path += u'\\';
    path += info.name;
  }
  return path;
}

}  // namespace winapi
