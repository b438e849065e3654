// File handles and operations by name: dispositions, share modes, I/O, seeking, deleting,
// copying, moving, folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "scratch_prefix.h"
#include "windows.h"
#include "fileapi.h"

namespace fs = std::filesystem;

namespace {

// Marker loaded into the last error before a call, so a check shows whether the call set the error
// itself rather than leaving an older value.
constexpr DWORD kJunk = 0xdeadbeef;
// Read and write access together, for the handles that both write and then read back through the
// same handle.
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;

// Each test gets a fresh prefix from prefix_. SetUp then fills its C: drive with folder F, and the
// tests reach it as C:\F.
class Files : public ::testing::Test {
 protected:
  // The host folder dir_ is what Windows paths under C:\F name, so the tests can check results
  // directly on the host file system.
  void SetUp() override {
    dir_ = fs::path(winapi::prefix_dir()) / "drive_c" / "F";
    fs::create_directories(dir_);
    // Ten bytes whose content the tests use as a known value, for example the size 10 in the
    // hard-link test and the "0123456789" content checks.
    ScratchPrefix::write(dir_ / "existing.txt", "0123456789");
  }
  // Passes no security attributes and no template handle, so the tests vary only access, sharing,
  // disposition and flags.
  static HANDLE open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    return CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
  }
  // Reads by host name under dir_, so it sees the exact on-disk spelling and does not use the name
  // matching being tested.
  std::string content(const char* name) { return ScratchPrefix::read(dir_ / name); }

  // Declared before dir_, so the scratch prefix is set up before SetUp builds paths inside it.
  ScratchPrefix prefix_;
  fs::path dir_;
};

// Every row opens with share mode 0 and closes its handle before the next row, so no row is
// refused for sharing. The content column is checked after each row, so the rows' order matters.
TEST_F(Files, Dispositions) {
  struct Row {
    const char* what;
    const char* path;
    DWORD access;
    DWORD disposition;
    DWORD error;          // last error after the call
    bool opened;
    const char* content;  // of existing.txt afterwards
  };
  // The path spellings mix case ("c:\f\EXISTING.TXT") to show that names match the existing file
  // regardless of case. CREATE_ALWAYS on existing.txt comes last because it empties the file,
  // which is why only that row expects "".
  const Row rows[] = {
      {"create new over existing", "C:\\F\\existing.txt", GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS, false,
       "0123456789"},
      {"open existing", "c:\\f\\EXISTING.TXT", GENERIC_READ, OPEN_EXISTING, ERROR_SUCCESS, true, "0123456789"},
      {"open always, existing", "C:\\F\\existing.txt", GENERIC_READ, OPEN_ALWAYS, ERROR_ALREADY_EXISTS, true,
       "0123456789"},
      {"truncate without write access", "C:\\F\\existing.txt", GENERIC_READ, TRUNCATE_EXISTING,
       ERROR_INVALID_PARAMETER, false, "0123456789"},
      {"bad disposition", "C:\\F\\existing.txt", GENERIC_READ, 0, ERROR_INVALID_PARAMETER, false, "0123456789"},
      {"open missing", "C:\\F\\missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND, false, "0123456789"},
      {"missing folder", "C:\\F\\none\\new.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND, false,
       "0123456789"},
      {"a folder", "C:\\F", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED, false, "0123456789"},
      {"open always, new", "C:\\F\\new1.txt", GENERIC_WRITE, OPEN_ALWAYS, ERROR_SUCCESS, true, "0123456789"},
      {"create always, existing", "C:\\F\\existing.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_ALREADY_EXISTS, true,
       ""},
  };
  // SCOPED_TRACE labels any failure with the row's description.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SetLastError(kJunk);
    // Opened with share mode 0. That is enough here because no other handle is open during the
    // row.
    HANDLE file = open(row.path, row.access, 0, row.disposition);
    EXPECT_EQ(row.opened, file != INVALID_HANDLE_VALUE);
    EXPECT_EQ(row.error, GetLastError());
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // Shows that the failed rows left the file untouched, and that OPEN_ALWAYS on an existing file
    // did not truncate it.
    EXPECT_EQ(row.content, content("existing.txt"));
  }
  // OPEN_ALWAYS on a missing name created it. OPEN_EXISTING on a missing name created nothing.
  EXPECT_TRUE(fs::exists(dir_ / "new1.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "missing.txt"));
}

// Sharing is checked both ways. The second open must share what the first handle already uses, and
// the first handle must share what the second asks for. A refusal must report
// ERROR_SHARING_VIOLATION.
TEST_F(Files, ShareModesBetweenHandles) {
  struct Row {
    DWORD access1, share1, access2, share2;
    bool second_opens;
  };
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  // For example, in {W, SR, R, SR} the first handle writes but the second shares only reading, so
  // the second open is refused. Sharing writing as well, as in the next row, lets it open.
  const Row rows[] = {
      {R, SR, R, SR, true},
      {R, SR, W, SR | SW, false},  // the first does not share writing
      {R, SR | SW, W, SR | SW, true},
      {W, SR, R, SR, false},       // the second does not let the first keep writing
      {W, SR, R, SR | SW, true},
      {R, 0, R, SR | SW, false},
      {0, 0, R, 0, true},          // a handle without data access takes no part
      {R, SR, 0, 0, true},
  };
  // std::hex prints the access and share masks in hex in the trace.
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.access1 << "/" << row.share1 << " then " << row.access2 << "/"
                                    << row.share2);
    // Each row's first handle is closed at the end of its iteration, so rows do not affect each
    // other.
    HANDLE first = open("C:\\F\\existing.txt", row.access1, row.share1, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, first);
    SetLastError(kJunk);
    // The second name differs in case from the first, yet it still meets the first handle's share
    // mode.
    HANDLE second = open("C:\\F\\EXISTING.txt", row.access2, row.share2, OPEN_EXISTING);
    EXPECT_EQ(row.second_opens, second != INVALID_HANDLE_VALUE);
    if (second != INVALID_HANDLE_VALUE) {
      CloseHandle(second);
    } else {
      // A second open that fails must fail for sharing only, not for any other reason.
      EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    }
    CloseHandle(first);
  }
  // A refused overwrite leaves the content alone.
  HANDLE reader = open("C:\\F\\existing.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // Refused because the open reader does not share writing. The check on the next line shows the
  // truncation of CREATE_ALWAYS did not happen either.
  EXPECT_EQ(INVALID_HANDLE_VALUE, open("C:\\F\\existing.txt", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
  EXPECT_EQ("0123456789", content("existing.txt"));

  // Deleting and renaming need every open handle to share deletion.
  SetLastError(kJunk);
  // The reader was opened without FILE_SHARE_DELETE, so the delete is refused while it stays open.
  EXPECT_FALSE(DeleteFileA("C:\\F\\existing.txt"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
  // A rename needs the same delete sharing, so it is refused too.
  EXPECT_FALSE(MoveFileA("C:\\F\\existing.txt", "C:\\F\\moved.txt"));
  CloseHandle(reader);
  // The same reader is reopened, this time sharing deletion, so the delete on the next line
  // succeeds.
  reader = open("C:\\F\\existing.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  // The name goes away while the handle is still open.
  EXPECT_TRUE(DeleteFileA("C:\\F\\existing.txt"));
  char buffer[4];
  DWORD read = 0;
  // Four bytes are read from offset 0 of the ten-byte content that is no longer reachable by name.
  EXPECT_TRUE(ReadFile(reader, buffer, 4, &read, nullptr)) << "an open handle keeps reading";
  EXPECT_EQ(4u, read);
  CloseHandle(reader);
}

// Uses a new file opened read-write with share mode 0, so only this handle touches it.
TEST_F(Files, ReadWriteSeekAndSize) {
  HANDLE file = open("C:\\F\\io.bin", kRW, 0, CREATE_NEW);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD n = kJunk;
  EXPECT_TRUE(WriteFile(file, "hello world", 11, &n, nullptr));
  EXPECT_EQ(11u, n);
  // SetFilePointer returns the new position's low 32 bits. Position 6 skips "hello ".
  EXPECT_EQ(6u, SetFilePointer(file, 6, nullptr, FILE_BEGIN));
  char buffer[16] = {};
  // Asks for 16 bytes but gets the 5 left ("world"). buffer was zero-filled, so the byte after
  // them ends the string for EXPECT_STREQ.
  EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &n, nullptr));
  EXPECT_EQ(5u, n);
  EXPECT_STREQ("world", buffer);
  // At position 11, the end, the read still succeeds but reads nothing.
  EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &n, nullptr));
  EXPECT_EQ(0u, n) << "end of file is success with nothing read";

  SetLastError(kJunk);
  // From position 11, moving by -20 would reach -9. The move is refused with ERROR_NEGATIVE_SEEK.
  EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(file, -20, nullptr, FILE_CURRENT));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NEGATIVE_SEEK), GetLastError());
  // Two bytes back from the end of 11 is 9. SetEndOfFile then cuts the file at 9.
  EXPECT_EQ(9u, SetFilePointer(file, -2, nullptr, FILE_END));
  EXPECT_TRUE(SetEndOfFile(file));
  DWORD high = kJunk;
  EXPECT_EQ(9u, GetFileSize(file, &high));
  EXPECT_EQ(0u, high);

  // Beyond 4 GiB through the high part (a sparse file).
  LONG move_high = 1;
  // With move_high set to 1 the target is 1 * 2^32 + 16 = 0x100000010. The call returns the low
  // part, 16, and writes the high part, 1, back into move_high.
  EXPECT_EQ(16u, SetFilePointer(file, 16, &move_high, FILE_BEGIN));
  EXPECT_EQ(1, move_high);
  // Extends the file to the current position beyond 4 GiB. The size check then reads back low part
  // 16 and high part 1.
  EXPECT_TRUE(SetEndOfFile(file));
  EXPECT_EQ(16u, GetFileSize(file, &high));
  EXPECT_EQ(1u, high);
  LARGE_INTEGER size;
  EXPECT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(0x100000010LL, size.QuadPart);
  SetLastError(kJunk);
  // With no high-part pointer, the resulting position 0x100000010 cannot be returned in 32 bits,
  // so the call is refused.
  EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(file, 0, nullptr, FILE_END)) << "does not fit in 32 bits";
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  LARGE_INTEGER zero{}, position{};
  // Moving by zero from the current position reads the position without changing it.
  EXPECT_TRUE(SetFilePointerEx(file, zero, &position, FILE_CURRENT));
  EXPECT_EQ(0x100000010LL, position.QuadPart) << "a refused move leaves the position";
  EXPECT_TRUE(FlushFileBuffers(file));
  CloseHandle(file);

  // Access rights are those asked for.
  HANDLE reader = open("C:\\F\\existing.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // The reader was opened with GENERIC_READ only, so writing and truncating through it must both
  // fail with access denied.
  SetLastError(kJunk);
  EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_FALSE(SetEndOfFile(reader));
  CloseHandle(reader);
  SetLastError(kJunk);
  // After CloseHandle the handle value is no longer valid. Using it fails with
  // ERROR_INVALID_HANDLE, and a second close fails.
  EXPECT_FALSE(ReadFile(reader, buffer, 1, &n, nullptr)) << "closed";
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_FALSE(CloseHandle(reader));
  // INVALID_HANDLE_VALUE is not a closable handle.
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST_F(Files, FileTimes) {
  // Opened read-write because setting a time needs write access, as the reader below shows.
  HANDLE file = open("C:\\F\\existing.txt", kRW, 0, OPEN_EXISTING);
  // The fields run year, month, day of week, day, hour, minute, second, milliseconds. The day of
  // week is left 0; the conversion does not use it.
  SYSTEMTIME st = {2003, 7, 0, 15, 10, 20, 30, 400};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // Only the last-write time is passed. The creation and access times stay as they are.
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &ft));
  FILETIME back = {kJunk, kJunk};
  EXPECT_TRUE(GetFileTime(file, nullptr, nullptr, &back));
  // Both halves must match, so the time round-trips exactly, without rounding.
  EXPECT_EQ(ft.dwLowDateTime, back.dwLowDateTime);
  EXPECT_EQ(ft.dwHighDateTime, back.dwHighDateTime);
  CloseHandle(file);
  HANDLE reader = open("C:\\F\\existing.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  SetLastError(kJunk);
  // A handle opened for reading only cannot change times.
  EXPECT_FALSE(SetFileTime(reader, nullptr, nullptr, &ft));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  CloseHandle(reader);

  // FILE_FLAG_DELETE_ON_CLOSE keeps the file while the handle is open and removes it when the
  // handle closes.
  HANDLE temp = open("C:\\F\\temp.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(INVALID_HANDLE_VALUE, temp);
  EXPECT_TRUE(fs::exists(dir_ / "temp.txt"));
  CloseHandle(temp);
  EXPECT_FALSE(fs::exists(dir_ / "temp.txt"));
}

TEST_F(Files, DeleteCopyMove) {
  // Written on the host, then marked read-only through the API. The first row of the loop then
  // fails on that attribute alone.
  ScratchPrefix::write(dir_ / "ro.txt", "keep");
  ASSERT_TRUE(SetFileAttributesA("C:\\F\\ro.txt", FILE_ATTRIBUTE_READONLY));
  fs::create_directories(dir_ / "sub");
  struct Row {
    const char* path;
    DWORD error;
  };
  // ERROR_FILE_NOT_FOUND means the folder exists but the name does not. ERROR_PATH_NOT_FOUND means
  // a folder on the way (G) is missing. A folder cannot be deleted as a file.
  for (const Row& row : {Row{"C:\\F\\ro.txt", ERROR_ACCESS_DENIED}, Row{"C:\\F\\sub", ERROR_ACCESS_DENIED},
                         Row{"C:\\F\\gone.txt", ERROR_FILE_NOT_FOUND}, Row{"C:\\G\\gone.txt", ERROR_PATH_NOT_FOUND}}) {
    SetLastError(kJunk);
    EXPECT_FALSE(DeleteFileA(row.path)) << row.path;
    EXPECT_EQ(row.error, GetLastError()) << row.path;
  }
  // The refused delete left the read-only file in place.
  EXPECT_TRUE(fs::exists(dir_ / "ro.txt"));

  // Copy: refuses to overwrite when asked, replaces atomically otherwise, keeps time and bits.
  ASSERT_TRUE(SetFileAttributesA("C:\\F\\existing.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // The target is checked and replaced under a different case spelling, TARGET.TXT, than it has on
  // disk.
  ScratchPrefix::write(dir_ / "target.txt", "old");
  SetLastError(kJunk);
  // With fail-if-exists set to TRUE, a target matching regardless of case counts as existing, and
  // the error is ERROR_FILE_EXISTS.
  EXPECT_FALSE(CopyFileA("C:\\F\\existing.txt", "C:\\F\\TARGET.TXT", TRUE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());
  EXPECT_TRUE(CopyFileA("C:\\F\\existing.txt", "C:\\F\\TARGET.TXT", FALSE));
  EXPECT_EQ("0123456789", content("target.txt"));
  // The existing entry target.txt is overwritten under its on-disk spelling. No TARGET.TXT is
  // created beside it.
  EXPECT_FALSE(fs::exists(dir_ / "TARGET.TXT")) << "the existing entry is replaced, not a second one made";
  // The copy carries the hidden and archive attributes set above, and the last-write time.
  EXPECT_EQ(GetFileAttributesA("C:\\F\\existing.txt"), GetFileAttributesA("C:\\F\\target.txt"));
  EXPECT_EQ(fs::last_write_time(dir_ / "existing.txt"), fs::last_write_time(dir_ / "target.txt"));
  SetLastError(kJunk);
  // A read-only target is not overwritten, even with fail-if-exists off.
  EXPECT_FALSE(CopyFileA("C:\\F\\existing.txt", "C:\\F\\ro.txt", FALSE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_EQ("keep", content("ro.txt"));
  // No entry whose name contains ".tmp" may remain after the copies, the failed one included.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp")) << entry.path();

  // Move: no silent replacement, explicit replacement, renames that change only the case.
  SetLastError(kJunk);
  // MoveFileA never replaces an existing target. Its error is ERROR_ALREADY_EXISTS, while the copy
  // above reported ERROR_FILE_EXISTS.
  EXPECT_FALSE(MoveFileA("C:\\F\\existing.txt", "C:\\F\\target.txt"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  // With MOVEFILE_REPLACE_EXISTING the move succeeds. target.txt disappears and its content
  // becomes existing.txt.
  EXPECT_TRUE(MoveFileExA("C:\\F\\target.txt", "C:\\F\\existing.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(fs::exists(dir_ / "target.txt"));
  // Both names match the same file regardless of case, yet the rename changes the on-disk spelling
  // rather than failing as "already exists".
  EXPECT_TRUE(MoveFileA("C:\\F\\existing.txt", "C:\\F\\Existing.TXT"));
  EXPECT_TRUE(fs::exists(dir_ / "Existing.TXT"));
  EXPECT_FALSE(fs::exists(dir_ / "existing.txt"));
  // Folders can be renamed with MoveFileA too.
  EXPECT_TRUE(MoveFileA("C:\\F\\sub", "C:\\F\\sub2"));
  SetLastError(kJunk);
  // The target folder "none" does not exist.
  EXPECT_FALSE(MoveFileA("C:\\F\\Existing.TXT", "C:\\F\\none\\x.txt"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
}

// A second name shares the file: data, attributes, times and identity; the first name can then
// be replaced while the second keeps the old file.
TEST_F(Files, HardLinksAndFileIdentity) {
  // Attributes are set before linking, so the second name must report the same ones.
  ASSERT_TRUE(SetFileAttributesA("C:\\F\\existing.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  fs::create_directories(dir_ / "sub");
  // The link name comes first and the existing file second. The existing file is named with a
  // different case.
  ASSERT_TRUE(CreateHardLinkA("C:\\F\\sub\\second.txt", "C:\\F\\EXISTING.txt", nullptr));
  EXPECT_EQ("0123456789", ScratchPrefix::read(dir_ / "sub" / "second.txt"));
  EXPECT_EQ(GetFileAttributesA("C:\\F\\existing.txt"), GetFileAttributesA("C:\\F\\sub\\second.txt"));

  // Opens, queries and closes in one step. The handle is shared for reading only, which is enough
  // for a query.
  auto info = [](const char* path) {
    BY_HANDLE_FILE_INFORMATION i{};
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(GetFileInformationByHandle(h, &i)) << path;
    CloseHandle(h);
    return i;
  };
  // Equal file index and volume serial number mean both names lead to the same file.
  BY_HANDLE_FILE_INFORMATION first = info("C:\\F\\existing.txt"), second = info("C:\\F\\sub\\second.txt");
  EXPECT_EQ(first.nFileIndexLow, second.nFileIndexLow);
  EXPECT_EQ(first.nFileIndexHigh, second.nFileIndexHigh);
  EXPECT_EQ(first.dwVolumeSerialNumber, second.dwVolumeSerialNumber);
  // Two names, and the 10-byte content written in SetUp.
  EXPECT_EQ(2u, first.nNumberOfLinks);
  EXPECT_EQ(10u, first.nFileSizeLow);
  EXPECT_EQ(0u, first.nFileSizeHigh);
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE), first.dwFileAttributes);
  EXPECT_EQ(first.ftLastWriteTime.dwLowDateTime, second.ftLastWriteTime.dwLowDateTime);

  ScratchPrefix::write(dir_ / "new.txt", "new");
  // Replaces the name existing.txt with a different file. The linked file itself is not changed,
  // so sub\second.txt keeps the old data.
  ASSERT_TRUE(MoveFileExA("C:\\F\\new.txt", "C:\\F\\existing.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ("new", content("existing.txt"));
  EXPECT_EQ("0123456789", ScratchPrefix::read(dir_ / "sub" / "second.txt"));
  // After the replacement the two names lead to different files, so their indexes differ.
  EXPECT_NE(info("C:\\F\\existing.txt").nFileIndexLow, info("C:\\F\\sub\\second.txt").nFileIndexLow);

  struct Row {
    const char* link;
    const char* existing;
    DWORD error;
  };
  // A name that is already taken, a folder as the source, a missing source, and a missing folder
  // for the new name each have their own error.
  for (const Row& row : {Row{"C:\\F\\sub\\second.txt", "C:\\F\\existing.txt", ERROR_ALREADY_EXISTS},
                         Row{"C:\\F\\folder-link", "C:\\F\\sub", ERROR_ACCESS_DENIED},
                         Row{"C:\\F\\x.txt", "C:\\F\\gone.txt", ERROR_FILE_NOT_FOUND},
                         Row{"C:\\F\\none\\x.txt", "C:\\F\\existing.txt", ERROR_PATH_NOT_FOUND}}) {
    SetLastError(kJunk);
    EXPECT_FALSE(CreateHardLinkA(row.link, row.existing, nullptr)) << row.link;
    EXPECT_EQ(row.error, GetLastError()) << row.link;
  }
  SetLastError(kJunk);
  BY_HANDLE_FILE_INFORMATION unused{};
  // GetFileInformationByHandle rejects an invalid handle with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(GetFileInformationByHandle(INVALID_HANDLE_VALUE, &unused));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

// Sets or clears the append-only flag of a folder: nothing in it can then be removed, not even
// by root. False when the file system or the process's rights do not allow it.
bool set_append_only(const fs::path& folder, bool on) {
  // Opened read-only as a directory. That is enough for the flag ioctls, and O_CLOEXEC keeps the
  // descriptor out of child processes.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // Reads the current flags first, so only FS_APPEND_FL is changed and the other inode flags are
  // written back as they were.
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
  // The set is skipped if the read failed. Either way the descriptor is closed before returning.
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

// A move to another device whose source cannot be removed after the copy takes the copy back:
// the failed move leaves the source, and a target it would have replaced, as they were.
TEST_F(Files, MoveAcrossDevicesThatCannotRemoveItsSource) {
  // The process id in the folder name keeps test runs that happen at the same time apart.
  const fs::path far = fs::path("/dev/shm") / ("lqr-move-" + std::to_string(getpid()));
  struct stat here, there;
  // Compares the st_dev device numbers. If /dev/shm is on the same device as the prefix, the move
  // would be a rename and would not cover the copy path.
  if (stat("/dev/shm", &there) != 0 || stat(dir_.c_str(), &here) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second device at /dev/shm";
  // The source is written before the folder is locked, and deleting it is what the lock then
  // refuses.
  fs::create_directories(dir_ / "locked");
  ScratchPrefix::write(dir_ / "locked" / "src.txt", "new");
  if (!set_append_only(dir_ / "locked", true)) GTEST_SKIP() << "cannot make a folder append-only here";
  // Declared only after the lock succeeded. Its destructor clears the lock and removes the far
  // folder on any exit, including failed assertions. The scratch prefix can then remove the folder
  // too.
  struct Cleanup {
    fs::path locked, far;
    ~Cleanup() {
      set_append_only(locked, false);
      std::error_code ec;
      fs::remove_all(far, ec);
    }
  } cleanup{dir_ / "locked", far};
  fs::create_directories(far);
  // Drive Z: names host paths, so this Windows path names far/t.txt.
  const std::string target = "Z:\\dev\\shm\\" + far.filename().string() + "\\t.txt";
  // The first pass has no target. The second pass first writes "old" as a target that the move
  // would replace.
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "replacing a target" : "new target");
    if (existing) ScratchPrefix::write(far / "t.txt", "old");
    SetLastError(kJunk);
    // The copy to the other device can happen, but removing the source is refused. The move must
    // fail and undo the copy.
    EXPECT_FALSE(MoveFileExA("C:\\F\\locked\\src.txt", target.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_EQ("new", ScratchPrefix::read(dir_ / "locked" / "src.txt"));
    if (existing) {
      EXPECT_EQ("old", ScratchPrefix::read(far / "t.txt"));
    } else {
      EXPECT_FALSE(fs::exists(far / "t.txt"));
    }
    // The folder must hold only the original target, or nothing. No copy or leftover file may stay
    // behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(far)) ++entries;
    EXPECT_EQ(existing ? 1u : 0u, entries) << "left behind in " << far;
  }
  // With the lock cleared the same move succeeds. The source is removed and the target replaced.
  ASSERT_TRUE(set_append_only(dir_ / "locked", false));
  EXPECT_TRUE(MoveFileExA("C:\\F\\locked\\src.txt", target.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(fs::exists(dir_ / "locked" / "src.txt"));
  EXPECT_EQ("new", ScratchPrefix::read(far / "t.txt"));
}

TEST_F(Files, Folders) {
  // Created as "New". The rows below reach it as "new" and "NEW" regardless of case.
  EXPECT_TRUE(CreateDirectoryA("C:\\F\\New", nullptr));
  struct Row {
    const char* path;
    DWORD error;
  };
  // An existing folder, a missing parent, and a name with '?' in it fail with three different
  // errors.
  for (const Row& row : {Row{"C:\\F\\new", ERROR_ALREADY_EXISTS}, Row{"C:\\F\\a\\b", ERROR_PATH_NOT_FOUND},
                         Row{"C:\\F\\bad?", ERROR_INVALID_NAME}}) {
    SetLastError(kJunk);
    EXPECT_FALSE(CreateDirectoryA(row.path, nullptr)) << row.path;
    EXPECT_EQ(row.error, GetLastError()) << row.path;
  }
  // Written on the host so the folder is not empty for the first RemoveDirectoryA row.
  ScratchPrefix::write(dir_ / "New" / "inside", "x");
  // RemoveDirectoryA on a file gives ERROR_DIRECTORY, not a not-found error.
  for (const Row& row : {Row{"C:\\F\\NEW", ERROR_DIR_NOT_EMPTY}, Row{"C:\\F\\existing.txt", ERROR_DIRECTORY},
                         Row{"C:\\F\\absent", ERROR_FILE_NOT_FOUND}}) {
    SetLastError(kJunk);
    EXPECT_FALSE(RemoveDirectoryA(row.path)) << row.path;
    EXPECT_EQ(row.error, GetLastError()) << row.path;
  }
  // Both the folder and the file are named in a different case than on disk.
  EXPECT_TRUE(DeleteFileA("C:\\F\\new\\INSIDE"));
  EXPECT_TRUE(RemoveDirectoryA("C:\\F\\new"));
  EXPECT_FALSE(fs::exists(dir_ / "New"));
}

}  // namespace
