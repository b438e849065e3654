/*
 * Finds where a link's target went by walking folders breadth-first below each root and scoring
 * every entry against the name and facts the link stored. One Search object serves every root, so
 * its visited set, its entry count and its best match carry from root to root: a folder reached
 * from two roots is read once, and a later root only replaces the best match with a strictly
 * higher score. The walk stops at the deadline or after kMaxEntries entries. find_moved_target
 * builds the Search, walks the roots in order, and returns the best path, empty if nothing
 * matched.
 */
#include "shelllink_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <deque>
#include <set>

#include "codepage.h"
#include "fileattr.h"
#include "pathmap.h"
#include "winbase.h"

namespace winapi {
namespace {

// The root is level 0 and subfolders are queued only while their parent's level is below this, so
// the root and three levels beneath it are read.
constexpr int kLevelsBelowRoot = 3;
// A bound besides the deadline: a search that reads this many entries has gone too wide.
constexpr size_t kMaxEntries = 100000;

// Name 4 outweighs facts plus attributes (2 + 1 = 3), so a name match always beats a facts-only
// match; name, facts and attributes together score 7.
constexpr int kNameScore = 4;
constexpr int kFactsScore = 2;
constexpr int kAttributesScore = 1;

struct Folder {
  std::string unix;
  std::u16string windows;
  int level;
};

class Search {
 public:
  // The target's name is what follows the last backslash of the old path, or the whole path if it
  // has none.
  Search(std::u16string_view old_path, const ShellLinkData& target, std::chrono::steady_clock::time_point deadline)
      : target_(target), deadline_(deadline) {
    size_t slash = old_path.find_last_of(u'\\');
    name_ = utf16_to_utf8(slash == std::u16string_view::npos ? old_path : old_path.substr(slash + 1));
    // Attributes are only known, kind included, when the target existed as the link was made.
    known_ = target.file_attributes != 0;
    folder_ = (target.file_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  void walk(const std::u16string& root) {
    ResolvedPath resolved;
    DWORD error = 0;
    if (!resolve_path_w(root, resolved, error) || !resolved.exists) return;
    std::deque<Folder> pending{{resolved.unix, resolved.windows, 0}};
    while (!pending.empty() && !out_of_time()) {
      Folder folder = std::move(pending.front());
      pending.pop_front();
      // Keyed on the Unix path, so the same folder reached twice, even from another root, is read
      // only once.
      if (!visited_.insert(folder.unix).second) continue;
      DIR* d = opendir(folder.unix.c_str());
      if (!d) continue;
      while (dirent* e = readdir(d)) {
        const char* name = e->d_name;
        // Skips "." and "..".
        if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
        // Entries count before the lstat, failed ones too. Once the bound is passed, every later
        // folder stops at its first entry, because the count keeps rising.
        if (++entries_ > kMaxEntries || out_of_time()) break;
        std::string unix_path = folder.unix + (folder.unix.back() == '/' ? "" : "/") + name;
        std::u16string windows_path = folder.windows + (folder.windows.back() == u'\\' ? u"" : u"\\") + utf8_to_utf16(name);
        struct stat lst;
        // lstat does not follow links, so a link to a folder is not S_ISDIR here and is never
        // queued, though consider may still match it.
        if (lstat(unix_path.c_str(), &lst) != 0) continue;
        consider(unix_path, windows_path, name);
        // Links to folders are not followed: they could lead back up the tree.
        if (S_ISDIR(lst.st_mode) && folder.level < kLevelsBelowRoot)
          pending.push_back({std::move(unix_path), std::move(windows_path), folder.level + 1});
      }
      closedir(d);
    }
  }

  const std::u16string& best() const { return best_; }

 private:
  bool out_of_time() const { return std::chrono::steady_clock::now() >= deadline_; }

  // The facts the link keeps of its target, taken the way the link takes them.
  void consider(const std::string& unix_path, const std::u16string& windows_path, std::string_view name) {
    struct stat st;
    // stat follows links, so a link is judged by what it points to, and a broken link is skipped.
    if (stat(unix_path.c_str(), &st) != 0) return;
    bool is_folder = S_ISDIR(st.st_mode);
    if (known_ && is_folder != folder_) return;
    DWORD attributes = attributes_of(unix_path, st, name);
    // The entry's modification time is what gets compared with the stored creation time.
    FILETIME created = filetime_from_timespec(st.st_mtim);
    // Cast to 32 bits, so a file over 4 GiB compares by the low 32 bits of its size.
    DWORD size = is_folder ? 0 : static_cast<DWORD>(st.st_size);
    bool same_name = names_equal_ignoring_case(name, name_);
    // A zero time never counts as a facts match.
    bool same_facts = known_ && size == target_.file_size && (created.dwLowDateTime || created.dwHighDateTime) &&
                      created.dwLowDateTime == target_.creation_time.dwLowDateTime &&
                      created.dwHighDateTime == target_.creation_time.dwHighDateTime;
    if (!same_name && !same_facts) return;
    int score = (same_name ? kNameScore : 0) + (same_facts ? kFactsScore : 0) +
                (known_ && attributes == target_.file_attributes ? kAttributesScore : 0);
    // Strictly greater, so an equal score keeps the entry found first; any match scores at least
    // 2, so the first match always replaces the empty start.
    if (score > best_score_) {
      best_score_ = score;
      best_ = windows_path;
    }
  }

  const ShellLinkData& target_;
  std::chrono::steady_clock::time_point deadline_;
  std::string name_;
  bool known_ = false, folder_ = false;
  std::set<std::string> visited_;
  size_t entries_ = 0;
  int best_score_ = 0;
  std::u16string best_;
};

}  // namespace

std::u16string find_moved_target(std::u16string_view old_path, const ShellLinkData& target,
                                 const std::vector<std::u16string>& roots,
                                 std::chrono::steady_clock::time_point deadline) {
  Search search(old_path, target, deadline);
  for (const std::u16string& root : roots) search.walk(root);
  return search.best();
}

}  // namespace winapi
