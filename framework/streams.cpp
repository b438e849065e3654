/*
 * Implements the byte streams. TStream builds all-or-nothing reads and writes, copying and a
 * generic size on the virtual Read, Write and Seek. THandleStream maps these onto Win32
 * file-handle calls, and TFileStream opens that handle from a name and mode and closes it when
 * destroyed. TMemoryStream keeps its bytes in a vector with its own position, loads a whole file
 * in chunks and saves through WriteFileAtomically.
 */
#include "streams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <windows.h>

#include "atomicfile.h"
#include "pathutils.h"
#include "strutils.h"

// A count of 0 never calls Read; any shorter result, including 0 at the end of the data, raises.
void TStream::ReadBuffer(void* buffer, int32_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

// Copies in chunks of at most 64 KB, each through ReadBuffer and WriteBuffer, so a source that
// runs short raises EReadError after the earlier chunks are already written. Example: count 150000
// gives chunks of 65536, 65536 and 18928.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  int64_t copied = 0;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 64 * 1024)));
  while (copied < count) {
    int32_t n = static_cast<int32_t>(std::min<int64_t>(count - copied, static_cast<int64_t>(buffer.size())));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    copied += n;
  }
  return copied;
}

// Measures by seeking to the end and back, so the original position is restored; a stream that
// cannot seek gives -1.
int64_t TStream::Size() {
  int64_t position = Seek(0, soCurrent);
  int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

int32_t THandleStream::Read(void* buffer, int32_t count) {
  DWORD done = 0;
  // A non-positive count or a failed call reads as 0; at the end of a file ReadFile succeeds with
  // nothing read, which also gives 0.
  if (count <= 0 || !ReadFile(FHandle, buffer, static_cast<DWORD>(count), &done, nullptr)) return 0;
  return static_cast<int32_t>(done);
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
  DWORD done = 0;
  if (count <= 0 || !WriteFile(FHandle, buffer, static_cast<DWORD>(count), &done, nullptr)) return 0;
  return static_cast<int32_t>(done);
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
  LARGE_INTEGER distance, result;
  distance.QuadPart = offset;
  DWORD method = origin == soCurrent ? FILE_CURRENT : (origin == soEnd ? FILE_END : FILE_BEGIN);
  if (!SetFilePointerEx(FHandle, distance, &result, method)) return -1;
  return result.QuadPart;
}

int64_t THandleStream::Size() {
  LARGE_INTEGER size;
  // Handles that are not plain files can fail here, and seeking then measures the size.
  if (!GetFileSizeEx(FHandle, &size)) return TStream::Size();
  return size.QuadPart;
}

void THandleStream::SetSize(int64_t newSize) {
  int64_t position = Position();
  if (Seek(newSize, soBeginning) != newSize || !SetEndOfFile(FHandle)) {
    // The error code is taken before the restoring Seek, which could replace the thread's last
    // error.
    DWORD error = GetLastError();
    Seek(position, soBeginning);
    throw EStreamError(SysErrorMessage(error));
  }
  // The old position is restored only when it lies inside the new size; otherwise the file pointer
  // stays at the new end.
  if (position < newSize) Seek(position, soBeginning);
}

namespace {
DWORD ShareFlags(uint16_t mode) {
  // The share mode sits in bits 4-7 of the mode; only deny-write, deny-read and deny-none grant
  // any sharing.
  switch (mode & 0xF0) {
    case fmShareDenyWrite: return FILE_SHARE_READ;
    case fmShareDenyRead: return FILE_SHARE_WRITE;
    case fmShareDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: return 0;  // compatibility and exclusive modes share nothing
  }
}
}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : THandleStream(INVALID_HANDLE_VALUE), FFileName(fileName) {
  // fmCreate is tested with all of its bits set, so it still matches when or-ed with a share mode.
  // CREATE_ALWAYS empties an existing file.
  if ((mode & fmCreate) == fmCreate) {
    FHandle = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, ShareFlags(mode), nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      throw EFCreateError("Cannot create file \"" + ExpandFileName(fileName) + "\". " + SysErrorMessage(error));
    }
    return;
  }
  DWORD access;
  // The access mode is the low four bits; any value other than the three modes raises before the
  // file is touched.
  switch (mode & 0x0F) {
    case fmOpenRead: access = GENERIC_READ; break;
    case fmOpenWrite: access = GENERIC_WRITE; break;
    case fmOpenReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: throw EFOpenError("Cannot open file \"" + ExpandFileName(fileName) + "\". " + SysErrorMessage(ERROR_INVALID_PARAMETER));
  }
  FHandle = CreateFileA(fileName.c_str(), access, ShareFlags(mode), nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (FHandle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    throw EFOpenError("Cannot open file \"" + ExpandFileName(fileName) + "\". " + SysErrorMessage(error));
  }
}

TFileStream::~TFileStream() {
  if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
  // This is negative after a Seek past the end, and Read then returns 0.
  int64_t available = static_cast<int64_t>(FData.size()) - FPosition;
  if (count <= 0 || available <= 0) return 0;
  int32_t n = static_cast<int32_t>(std::min<int64_t>(count, available));
  std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  size_t end = static_cast<size_t>(FPosition) + static_cast<size_t>(count);
  // Growing fills with zeros. Example: with size 10 and position 20, writing 4 bytes leaves size
  // 24 with bytes 10-19 zero.
  if (end > FData.size()) FData.resize(end);
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = static_cast<int64_t>(end);
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soCurrent ? FPosition : (origin == soEnd ? static_cast<int64_t>(FData.size()) : 0);
  // A positive offset may not carry the position past INT32_MAX, and a negative one may not take
  // it below 0; on failure the position is unchanged. Example: position 100 with offset -200 gives
  // -1.
  if (offset > 0 ? offset > INT32_MAX - base : base + offset < 0) return -1;  // memory holds at most 2 GB
  FPosition = base + offset;  // beyond the end is allowed; a write there fills the gap with zeros
  return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  FData.resize(static_cast<size_t>(newSize));
  if (FPosition > newSize) FPosition = newSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  int64_t size = file.Size();
  if (size < 0) throw EReadError("Stream read error");
  // Reading into a local buffer means a failed read leaves the stream's contents and position as
  // they were.
  std::vector<uint8_t> data(static_cast<size_t>(size));
  for (int64_t done = 0; done < size;) {
    // Chunks are at most 1 GB because ReadBuffer takes an int32_t count.
    int32_t n = static_cast<int32_t>(std::min<int64_t>(size - done, 1 << 30));
    file.ReadBuffer(data.data() + done, n);
    done += n;
  }
  FData = std::move(data);
  FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  WriteFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(FData.data()), FData.size()));
}
