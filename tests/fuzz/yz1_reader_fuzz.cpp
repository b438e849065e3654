// The Yz1 reader: header, index and blocks, then every entry's name in the forms extraction and
// listing use and every entry's data. Hostile input gives the library's own errors, never a
// crash, a hang or another kind of exception.
// Input: a mode byte, then
//   even mode: an archive file as it stands;
//   odd mode:  an archive the library's encoders assemble (bit 1: sealed with the password,
//              bit 2: stored, not compressed): a block count byte, that many blocks (16-bit
//              length, bytes), a 16-bit entry count and the raw entry records of the index.
#include <algorithm>
#include <typeinfo>

#include "codes.h"
#include "entry_path.h"
#include "errors.h"
#include "fuzz_support.h"
#include "io.h"
#include "reader.h"
#include "session.h"
#include "textconv.h"
#include "yz1_build.h"

namespace {

std::vector<uint8_t> assemble(lqrfuzz::Bytes& in, uint8_t mode) {
  std::vector<std::string> blocks(in.u8() % 8);
  for (std::string& b : blocks) b = in.take(in.u16());
  uint32_t entry_count = in.u16();
  return lqrfuzz::framed_archive(blocks, entry_count, in.rest(), mode & 4 ? 0 : 1, mode & 2);
}

// Reads everything the archive holds the way listing, testing and extraction do.
void read_archive(const std::vector<uint8_t>& bytes) {
  yz1::MemorySource src(bytes);
  yz1::ArchiveReader reader(src);
  if (reader.encrypted()) {
    // A derivation that costs more than the harness's own archives is left out: its time and
    // memory are bounded by the reader's limits, not by anything the fuzzer could find.
    const yz1::Header& h = reader.header();
    if (h.ops_limit > lqrfuzz::kFuzzOpsLimit || h.mem_limit > 4 * lqrfuzz::kFuzzMemLimit) return;
    reader.unlock(lqrfuzz::kPassword);
  }
  const yz1::Index& index = reader.index();
  lqrfuzz::trace(std::to_string(index.blocks.size()) + " blocks, " + std::to_string(index.entries.size()) + " entries");
  for (const yz1::EntryInfo& e : index.entries) {
    // A name allowed to become a path is, converted back, the name that was stored.
    arcnames::EntryPath path = arcnames::check_utf8_entry_path(e.name);
    if (path.ok()) {
      std::string joined;
      for (const std::string& p : path.parts) joined += (joined.empty() ? "" : "/") + yz1::acp_to_utf8(p);
      lqrfuzz::require(joined == e.name, "an entry path differs from its name: " + e.name);
    }
    std::string shown = yz1::shown_name(e);
    lqrfuzz::require(std::none_of(shown.begin(), shown.end(), [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; }),
                     "a name is shown with control characters");
    yz1::packed_size(index, e);
  }
  std::vector<uint8_t> buf(1 << 16);
  uint64_t budget = 64ull << 20;  // data read per input, so one input cannot take minutes
  for (const yz1::EntryInfo& e : index.entries) {
    if (e.size > budget) break;
    budget -= e.size;
    reader.seek(e.data_offset);
    for (uint64_t left = e.size; left > 0;) {
      size_t n = size_t(std::min<uint64_t>(left, buf.size()));
      reader.read(buf.data(), n);
      left -= n;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  lqrfuzz::Bytes in(data + 1, size - 1);
  uint8_t mode = data[0];
  try {
    std::vector<uint8_t> bytes;
    if (mode & 1) {
      bytes = assemble(in, mode);
    } else {
      std::string rest = in.rest();
      bytes.assign(rest.begin(), rest.end());
    }
    read_archive(bytes);
  } catch (const yz1::Error& e) {
    lqrfuzz::trace(std::string("error: ") + e.what());
    // Damage, truncation, a wrong version: reported as the library reports it.
  } catch (const std::exception& e) {
    lqrfuzz::fail(std::string("the reader threw ") + typeid(e).name() + ": " + e.what());
  }
  return 0;
}
