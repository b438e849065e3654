/*
 * Turns an exception from the archive component into one English sentence. The exception's dynamic
 * class is tested first. Then its UTF-8 message is matched against a fixed table of the
 * component's messages. Otherwise a generic sentence is chosen by whether the exception carries a
 * library error code.
 */
#include "explain.h"

#include <cstring>

namespace lqr_arc {

namespace {
struct Explanation {
  const char* Component;  // the component's own text, UTF-8
  const char* English;
};
// The archive component's fixed messages; a library's result code is described by DescribeResult.
constexpr Explanation Texts[] = {
    {"この形式では書庫ファイルの作成をサポートしておりません。", "archives of this format cannot be created"},
    {"この形式の書庫ではファイルの削除をサポートしておりません。",
     "files cannot be removed from archives of this format"},
    {"この形式の書庫では書庫の更新をサポートしておりません。", "archives of this format cannot be updated"},
    {"この形式では自己解凍書庫の作成をサポートしておりません。",
     "self-extracting archives cannot be made in this format"},
    {"この形式ではメモリへの展開をサポートしておりません。", "entries of this format cannot be read into memory"},
    {"この形式では書庫チェック機能をサポートしておりません。", "archives of this format cannot be checked"},
    {"書庫の形式を特定できませんでした。", "the archive's format could not be found"},
    {"書庫の形式を判別できません。",
     "the archive's format cannot be told (the file is missing, or no known format matches its name "
     "or content)"},
};
}  // namespace

std::string ExplainArchiverError(const EArchiver& e, const std::string& componentText) {
  if (dynamic_cast<const ENoArchiverDLL*>(&e)) return "the archiver library for this format is not installed";
  if (dynamic_cast<const EEntryNotFound*>(&e)) return "the archiver library lacks a function this operation needs";
  if (dynamic_cast<const ESfxNoRequiredFile*>(&e)) return "a file that self-extracting archives need is missing";
  // Matching is by whole-string equality, so a message that differs by any character falls through
  // to the generic sentences below.
  for (const Explanation& t : Texts)
    if (componentText == t.Component) return t.English;
  // A nonzero ErrorCode picks the library's failure; with zero, the refusal is put on the
  // component itself.
  if (e.ErrorCode) return "the archiver library reported a failure";
  return "the archive component refused the operation";
}

}  // namespace lqr_arc
