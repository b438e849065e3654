/*
 * Creates a uniquely named folder under the system temporary folder and removes the whole tree
 * when the object goes. RemoveTree first gives the owner full rights on every entry, so read-only
 * folders do not stop the removal.
 */
#include "temp_dir.h"

#include <random>
#include <stdexcept>

namespace lqrtest {

TempDir::TempDir(const std::string& stem) {
  std::random_device random;
  // Each attempt draws two random numbers for the name; after 100 names already taken, the
  // constructor throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = std::filesystem::temp_directory_path() /
                                      (stem + "-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(candidate.parent_path());
    // create_directory says false when the folder was already there: someone else's.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no fresh temporary folder for " + stem);
}

TempDir::~TempDir() { RemoveTree(path_); }

void RemoveTree(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  // Errors are ignored throughout, so a missing root or an entry that cannot be changed does not
  // stop the rest.
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ignored);
  fs::remove_all(root, ignored);
}

}  // namespace lqrtest
