// --progress: the whole operation on one line of stderr, redrawn in place: entries and bytes
// done of the total (when known), the rate, the time left and the current entry's short name.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "archiver.h"

namespace lqr_arc {

class TProgressLine {
 public:
  // verb: "extracting", "packing"; packing names entries by their stored name.
  TProgressLine(std::string verb, bool packing);

  // What the whole operation covers; without a call the line shows only what is done.
  void SetTotal(uint64_t bytes, uint64_t entries);
  // An event of the library (begin of an entry 0, bytes of it 1, end of the operation 2).
  void Event(int state, const TExtractingInfoEx& info);
  // The last state drawn and a line break, once, if anything was drawn or the operation ended.
  void Finish();

  // The line as drawn now (without the carriage return).
  std::string Line() const;

 private:
  void CloseEntry();
  void Draw(bool force);

  std::string FVerb;
  bool FPacking;
  bool FTotalKnown = false;
  uint64_t FTotalBytes = 0, FTotalEntries = 0;
  uint64_t FDoneBytes = 0, FDoneEntries = 0;  // entries finished
  uint64_t FCurrentSize = 0, FCurrentDone = 0;
  bool FInEntry = false, FEnded = false, FDrawn = false, FFinished = false;
  std::string FName;
  size_t FWidth = 0;  // of the line last drawn, to blank what a shorter one leaves
  std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now(), FLastDraw{};
};

// The last component of a path ("Z:\tmp\src\a.txt" gives "a.txt").
std::string ShortName(const std::string& path);

}  // namespace lqr_arc
