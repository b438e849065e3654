/*
 * Draws a one-line progress report on stderr from the library's progress events. Event tracks the
 * current entry and folds each finished one into the done counts, and SetTotal supplies totals
 * when the caller knows them. Draw rewrites the line in place with a carriage return, at most
 * every 100 ms unless forced. Line builds the text from these counters: files and bytes done, a
 * percentage and remaining time when totals are known, the rate, and the tail of the current name.
 * Finish ends the line once with a newline, after a last forced draw if no end event came.
 */
#include "progress.h"

#include <cstdio>

#include "arcargs.h"
#include "entry_path.h"
#include "strutils.h"

namespace lqr_arc {

namespace {
constexpr auto RedrawEvery = std::chrono::milliseconds(100);
constexpr size_t NameWidth = 40;

std::string Bytes(uint64_t n) {
  char text[32];
  if (n < 1024)
    std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(n));
  else if (n < 1024 * 1024)
    std::snprintf(text, sizeof text, "%.1f KiB", n / 1024.0);
  else if (n < 1024ull * 1024 * 1024)
    std::snprintf(text, sizeof text, "%.1f MiB", n / (1024.0 * 1024));
  else
    std::snprintf(text, sizeof text, "%.2f GiB", n / (1024.0 * 1024 * 1024));
  return text;
}

std::string Duration(double seconds) {
  auto s = static_cast<unsigned long long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%llu:%02llu", s / 60, s % 60);
  return text;
}
}  // namespace

// Keeps the part after the last \, / or :. A lead byte of the system's double-byte code page skips
// its trail byte, so a trail byte of 0x5C never splits the name.
std::string ShortName(const std::string& path) {
  // Double-byte aware: a trail byte 0x5C is not a separator.
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') start = i + 1;
  }
  return path.substr(start);
}

TProgressLine::TProgressLine(std::string verb, bool packing) : FVerb(std::move(verb)), FPacking(packing) {}

void TProgressLine::SetTotal(uint64_t bytes, uint64_t entries) {
  FTotalKnown = true;
  FTotalBytes = bytes;
  FTotalEntries = entries;
}

// A finished entry counts at its announced size, not at its last reported write, so a short final
// report still adds the whole size.
void TProgressLine::CloseEntry() {
  if (!FInEntry) return;
  FDoneBytes += FCurrentSize;
  ++FDoneEntries;
  FInEntry = false;
  FCurrentSize = FCurrentDone = 0;
}

// State 0 opens an entry and closes the one before it. State 1 reports bytes written into the open
// entry. State 2 ends the operation. Any other state is ignored.
void TProgressLine::Event(int state, const TExtractingInfoEx& info) {
  switch (state) {
    case 0: {
      CloseEntry();
      FInEntry = true;
      FCurrentSize = info.FileSize;
      FCurrentDone = 0;
      // Extraction names the entry as stored; packing gives the file's full path as source
      // and the stored name as destination.
      std::string name = FieldText(FPacking ? info.DestFileName : info.SourceFileName);
      if (name.empty()) name = ShortName(FieldText(info.SourceFileName));
      FName = arcnames::printable_name(ToUtf8(name), true);
      Draw(false);
      break;
    }
    case 1:
      if (!FInEntry) return;
      // Clamped to the entry's size, so a report past the end cannot push the done bytes beyond
      // it.
      FCurrentDone = info.WriteSize < FCurrentSize ? info.WriteSize : FCurrentSize;
      Draw(false);
      break;
    case 2:
      CloseEntry();
      FEnded = true;
      FName.clear();
      Draw(true);
      break;
    default:
      break;
  }
}

std::string TProgressLine::Line() const {
  uint64_t bytes = FDoneBytes + FCurrentDone;
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
  std::string line = FVerb + "  ";
  // Totals appear only while they are not behind the entries done. If more entries finish than
  // were counted, only counts are shown. Percent example: 512 of 2048 bytes gives 25%.
  if (FTotalKnown && FTotalEntries >= FDoneEntries) {
    line += std::to_string(FDoneEntries) + "/" + std::to_string(FTotalEntries) + " files  " + Bytes(bytes) + "/" +
            Bytes(FTotalBytes);
    if (FTotalBytes > 0) {
      char percent[16];
      std::snprintf(percent, sizeof percent, "  %3d%%",
                    static_cast<int>((bytes < FTotalBytes ? bytes : FTotalBytes) * 100 / FTotalBytes));
      line += percent;
    }
  } else {
    line += std::to_string(FDoneEntries) + " files  " + Bytes(bytes);
  }
  double rate = elapsed > 0 ? bytes / elapsed : 0;
  line += "  " + Bytes(static_cast<uint64_t>(rate)) + "/s";
  if (FEnded) {
    line += "  in " + Duration(elapsed);
  } else {
    // Remaining time is bytes left divided by the average rate so far. For example, 30 MiB left at
    // 1 MiB/s shows "0:30 left".
    if (FTotalKnown && rate > 0 && FTotalBytes >= bytes) line += "  " + Duration((FTotalBytes - bytes) / rate) + " left";
    if (!FName.empty()) {
      // A long name keeps its end, cut at the start of a UTF-8 character.
      size_t from = FName.size() > NameWidth ? FName.size() - (NameWidth - 3) : 0;
      while (from > 0 && from < FName.size() && (static_cast<unsigned char>(FName[from]) & 0xC0) == 0x80) ++from;
      line += "  " + (from > 0 ? "..." + FName.substr(from) : FName);
    }
  }
  return line;
}

void TProgressLine::Draw(bool force) {
  auto now = std::chrono::steady_clock::now();
  if (!force && FDrawn && now - FLastDraw < RedrawEvery) return;
  FLastDraw = now;
  std::string line = Line();
  size_t width = line.size();
  // Pads to the previous line's width so that a shorter line covers what the longer one left on
  // the terminal.
  if (width < FWidth) line.append(FWidth - width, ' ');
  FWidth = width;
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
  FDrawn = true;
}

void TProgressLine::Finish() {
  // Nothing is printed when no line was ever drawn, and a second call does nothing.
  if (FFinished || !FDrawn) return;
  FFinished = true;
  if (!FEnded) Draw(true);
  std::fputc('\n', stderr);
}

}  // namespace lqr_arc
