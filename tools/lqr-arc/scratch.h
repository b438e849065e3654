// A folder of the tool's own in the temporary folder, removed with everything in it when done.
#pragma once
#include <string>

namespace lqr_arc {

class TScratchFolder {
 public:
  // Failure (main.cpp's) is not visible here: throws std::runtime_error when none can be made.
  TScratchFolder();
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  // Ends with a backslash.
  const std::string& Path() const { return FPath; }

 private:
  std::string FClaim;  // the file that claims the name
  std::string FPath;
};

}  // namespace lqr_arc
