/*
 * Whole-file helpers on host paths for tests. They read and write bytes, snapshot a folder tree
 * into a map that compares as a whole, and name a host path through drive Z:.
 */
#include "file_util.h"

#include <fstream>
#include <sstream>

namespace lqrtest {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  // Bytes go to path + ".new" and are renamed over the target, so readers never see a partly
  // written file; the inner scope closes the stream, flushing it, before the rename.
  std::filesystem::path temporary = path;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::filesystem::rename(temporary, path);
}

std::map<std::string, std::string> Tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  if (!std::filesystem::exists(root)) return out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string relative = std::filesystem::relative(entry.path(), root).generic_string();
    // The trailing "/" keeps a folder's key apart from any file's and still records empty folders.
    if (entry.is_directory())
      out[relative + "/"] = "";
    else
      out[relative] = ReadFile(entry.path());
  }
  return out;
}

// For example, /tmp/a/b becomes Z:\tmp\a\b.
std::string OnDriveZ(const std::filesystem::path& path) {
  std::string s = "Z:" + path.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

}  // namespace lqrtest
