/*
 * Helpers that build yz1 archives in memory and return them as strings, and that rewrite one part
 * of an existing archive. make_archive passes each entry through ArchiveWriter with default
 * options apart from the level. with_index decodes the index, lets the caller edit it, and writes
 * it back as a new level-3 stream after the unchanged data, then patches the header to point at
 * it. with_header re-encodes only the header and changes no other byte.
 */
#include "craft.h"

#include <algorithm>

#include "io.h"
#include "reader.h"
#include "stream_codec.h"
#include "writer.h"

namespace yz1test {

namespace {
std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
}  // namespace

std::string make_archive(const Entries& entries, int level) {
  yz1::MemorySink sink;
  yz1::WriterOptions options;
  options.level = level;
  yz1::ArchiveWriter w(sink, options);
  for (const auto& [name, content] : entries) {
    yz1::EntryInfo e;
    e.name = name;
    w.begin_entry(e);
    w.write(content.data(), content.size());
    w.end_entry();
  }
  w.finish();
  return std::string(sink.bytes.begin(), sink.bytes.end());
}

std::string with_index(const std::string& archive, const std::function<void(yz1::Index&)>& edit) {
  std::vector<uint8_t> bytes = bytes_of(archive);
  yz1::MemorySource src(bytes);
  yz1::ArchiveReader reader(src);
  yz1::Header h = reader.header();
  yz1::Index index = reader.index();
  edit(index);
  yz1::MemorySink sink;
  // Bytes up to index_offset (everything before the old index) are kept as they are, and the old
  // index is dropped.
  sink.write(bytes.data(), size_t(h.index_offset));
  std::vector<uint8_t> raw = yz1::encode_index(index);
  yz1::StreamEncoder encoder(sink, 3, 0);
  encoder.begin(nullptr, h.archive_id, yz1::kIndexStream);
  encoder.feed(raw.data(), raw.size());
  yz1::BlockInfo stored = encoder.end();
  h.index_method = stored.method;
  h.index_offset = stored.offset;
  h.index_stored = stored.stored_size;
  h.index_raw = raw.size();
  h.index_crc = stored.stored_crc;
  // The archive length becomes the end of the new index stream, so the header matches the shorter
  // or longer file.
  h.archive_length = sink.position();
  std::vector<uint8_t> head = yz1::encode_header(h);
  sink.patch(0, head.data(), head.size());
  return std::string(sink.bytes.begin(), sink.bytes.end());
}

std::string with_header(const std::string& archive, const std::function<void(yz1::Header&)>& edit) {
  std::vector<uint8_t> bytes = bytes_of(archive);
  yz1::Header h = yz1::decode_header(bytes.data(), bytes.size());
  edit(h);
  std::vector<uint8_t> head = yz1::encode_header(h);
  std::string out = archive;
  // The re-encoded header is copied over the start of the archive. Bytes after its length keep
  // their places, so a header that encodes to a different size would overlap or leave old bytes
  // behind.
  std::copy(head.begin(), head.end(), out.begin());
  return out;
}

}  // namespace yz1test
