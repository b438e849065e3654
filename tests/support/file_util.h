// Whole-file reads and writes by host path.
#pragma once
#include <filesystem>
#include <map>
#include <string>

namespace lqrtest {

// The file's bytes; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Makes the missing folders and replaces the file through a rename, as the product's writers do.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Every file below root (relative generic path => content); folders as path + "/" => "".
// Empty when root does not exist.
std::map<std::string, std::string> Tree(const std::filesystem::path& root);

// A host path as the prefix's Windows programs name it: through drive Z:, which maps "/".
std::string OnDriveZ(const std::filesystem::path& path);

}  // namespace lqrtest
