/*
 * Further checks of the DOS file layer: more errno values mapped to DOS codes, names too long for
 * any directory, Rename's refusal to replace or take wildcard names, and Erase's read-only flag on
 * files and links.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kit/files/dosfs.hh"
#include "support/paths.hh"

namespace dos = kit::dos;

// Busy files, ETXTBSY included, count as access denied alongside the permission errors.
TEST(DosFileErrors, ErrnoTable) {
  const std::pair<int, int> cases[] = {
      {EACCES, dos::kAccessDenied}, {EPERM, dos::kAccessDenied}, {EROFS, dos::kAccessDenied},
      {EISDIR, dos::kAccessDenied}, {EBUSY, dos::kAccessDenied}, {ETXTBSY, dos::kAccessDenied},
      {ENOENT, dos::kFileNotFound}, {ENOTDIR, dos::kPathNotFound}, {ENAMETOOLONG, dos::kPathNotFound},
      {EMFILE, dos::kTooManyOpen},  {EXDEV, dos::kNotSameDevice},  {ENOSPC, dos::kDiskFull},
  };
  for (auto [err, code] : cases) EXPECT_EQ(dos::ErrnoToDos(err), code) << err;
}

// A 300-character name is not found by the search and is a path error for GetAttr. It cannot be
// erased even with read-only erasing allowed.
TEST(DosFileErrors, LongNamesAreNotFound) {
  testing_support::ScratchDir dir;
  std::vector<dos::DirEntry> found;
  std::string longName(300, 'n');
  uint8_t attr;
  EXPECT_EQ(dos::FindFiles(longName, dos::kAnyFile, found), dos::kFileNotFound);
  EXPECT_EQ(dos::GetAttr(longName, attr), dos::kPathNotFound);
  EXPECT_NE(dos::Erase(longName, true), dos::kOk);
}

TEST(DosFileRename, NeverReplacesAndRefusesWildcardNames) {
  testing_support::ScratchDir dir;
  dir.Write("a.txt", "a");
  dir.Write("b.txt", "b");
  EXPECT_EQ(dos::Rename("A.TXT", "b.txt"), dos::kAccessDenied);
  // A * or ? in the new name is kPathNotFound, and both files stay unchanged.
  EXPECT_EQ(dos::Rename("a.txt", "c*.txt"), dos::kPathNotFound);
  EXPECT_EQ(dos::Rename("a.txt", "c?.txt"), dos::kPathNotFound);
  EXPECT_EQ(dir.Read("a.txt"), "a");
  EXPECT_EQ(dir.Read("b.txt"), "b");
  EXPECT_EQ(dos::Rename("a.txt", "c.txt"), dos::kOk);
  EXPECT_EQ(dir.Read("c.txt"), "a");
}

// With true, Erase removes a read-only file. On a link it removes the link itself, and the target
// keeps its 0444 mode.
TEST(DosFileErase, ReadOnlyOnlyWhenAskedAndLinksThemselves) {
  testing_support::ScratchDir dir;
  dir.Write("ro.txt", "r");
  chmod("ro.txt", 0444);
  dir.Write("target.txt", "t");
  chmod("target.txt", 0444);
  ASSERT_EQ(symlink("target.txt", "link.txt"), 0);
  EXPECT_EQ(dos::Erase("ro.txt"), dos::kAccessDenied);
  EXPECT_TRUE(dir.Exists("ro.txt"));
  EXPECT_EQ(dos::Erase("ro.txt", true), dos::kOk);
  EXPECT_FALSE(dir.Exists("ro.txt"));
  EXPECT_EQ(dos::Erase("link.txt", true), dos::kOk);
  struct stat st;
  ASSERT_EQ(stat("target.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}
