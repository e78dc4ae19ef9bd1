/*
 * Checks the DOS-style file layer against a real scratch directory: wildcard matching, case-blind
 * resolution of backslash paths, attributes mapped onto permission bits, DOS codes from errno, and
 * the refusal to touch anything but regular files. Erase, Rename, File::Open, FindFiles, SetAttr
 * and WriteFileAtomic are each driven over a table of entry kinds built by Make. The atomic write
 * is probed step by step through a fault hook that FaultAt installs and clears. The relative names
 * used throughout work because the tests run with the ScratchDir as the working directory, and
 * each case makes its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/files/dosfs.hh"
#include "support/env_var.hh"
#include "support/paths.hh"

namespace dos = kit::dos;

TEST(DosFiles, WildcardMatch) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "anything.txt", true},   {"*.*", "noext", true},        {"*.*", ".hidden", true},
      {"*.TXT", "read.me.txt", true},  {"*.TXT", "readme.doc", false}, {"A?C.*", "abc.x", true},
      {"A?C.*", "ac.x", false},        {"AB??.*", "ab.x", true},       {"AB??.*", "abcde.x", false},
      {"MODEM.LOG", "modem.log", true}, {"MODEM", "modem", true},       {"MODEM", "modem.log", false},
      {"M*.LOG", "m.log", true},       {"*", "plain", true},           {"*", "dotted.ext", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// ResolvePath drops the drive letter, accepts either separator and maps each component onto the
// existing entry that matches case-blind. A missing last component keeps the spelling it was
// given, as new.txt does.
TEST(DosFiles, CaseBlindLookupAndAttributes) {
  testing_support::ScratchDir dir;
  ASSERT_EQ(mkdir("Sub", 0755), 0);
  dir.Write("Sub/Data.Bin", "xyz");
  dir.Write(".secret", "s");
  EXPECT_EQ(dos::ResolvePath("C:\\SUB\\DATA.BIN"), "Sub/Data.Bin");
  EXPECT_EQ(dos::ResolvePath("sub/new.txt"), "Sub/new.txt");
  std::vector<dos::DirEntry> found;
  // With kReadOnly|kArchive as the mask, only the plain file in Sub is listed. An ordinary
  // writable file reports kArchive alone, and its size in bytes.
  EXPECT_EQ(dos::FindFiles("SUB\\*.*", dos::kReadOnly | dos::kArchive, found), dos::kOk);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Data.Bin");
  EXPECT_EQ(found[0].attr, dos::kArchive);
  EXPECT_EQ(found[0].size, 3u);
  // A missing directory is kPathNotFound, while a directory with no match is kFileNotFound.
  EXPECT_EQ(dos::FindFiles("NOPE\\*.*", dos::kAnyFile, found), dos::kPathNotFound);
  EXPECT_EQ(dos::FindFiles("*.zzz", dos::kAnyFile, found), dos::kFileNotFound);
  // Hidden files and directories only when asked for.
  EXPECT_EQ(dos::FindFiles(".SECRET", 0, found), dos::kFileNotFound);
  EXPECT_EQ(dos::FindFiles(".SECRET", dos::kHidden, found), dos::kOk);
  // A directory is listed only when kDirectory is in the mask, and it then carries kDirectory as
  // its attribute.
  EXPECT_EQ(dos::FindFiles("sub", 0, found), dos::kFileNotFound);
  EXPECT_EQ(dos::FindFiles("sub", dos::kDirectory, found), dos::kOk);
  EXPECT_EQ(found[0].attr, dos::kDirectory);

  uint8_t attr = 0;
  // Setting kReadOnly clears every write bit (0222) on the host file, and GetAttr reads it back
  // together with kArchive. Setting 0 restores the owner's write bit.
  ASSERT_EQ(dos::SetAttr("sub\\data.bin", dos::kReadOnly), dos::kOk);
  ASSERT_EQ(dos::GetAttr("SUB/DATA.BIN", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kReadOnly | dos::kArchive);
  struct stat st;
  ASSERT_EQ(stat("Sub/Data.Bin", &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_EQ(dos::SetAttr("sub\\data.bin", 0), dos::kOk);
  ASSERT_EQ(stat("Sub/Data.Bin", &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_EQ(dos::GetAttr("missing", attr), dos::kFileNotFound);
}

// A 300-byte file replaced by 215 bytes must hold exactly those 215, with no tail of the old data.
// It is reached through a case-blind name and ends with the requested mode 0600.
TEST(DosFiles, AtomicWriteReplacesWholeFile) {
  testing_support::ScratchDir dir;
  dir.Write("rec.dat", std::string(300, 'a'));
  std::vector<uint8_t> bytes(215, 'b');
  ASSERT_EQ(dos::WriteFileAtomic("REC.DAT", bytes, 0600), dos::kOk);
  EXPECT_EQ(dir.Read("rec.dat"), std::string(215, 'b'));
  struct stat st;
  ASSERT_EQ(stat("rec.dat", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

namespace {

// kNone leaves the name absent; kLink points the name at a regular file called "target".
enum Kind { kNone, kRegular, kReadOnly, kDirectory, kFifo, kLink };

// Makes name one kind of directory entry; regular files hold "old".
void Make(const testing_support::ScratchDir& dir, const std::string& name, Kind kind) {
  switch (kind) {
    case kRegular: dir.Write(name, "old"); break;
    // Read-only here is mode 0444, so the services see kReadOnly through the host permissions.
    case kReadOnly: dir.Write(name, "old"); chmod(name.c_str(), 0444); break;
    case kDirectory: mkdir(name.c_str(), 0755); break;
    case kFifo: mkfifo(name.c_str(), 0600); break;
    case kLink: dir.Write("target", "old"); symlink("target", name.c_str()); break;
    default: break;
  }
}

// Uses lstat, so a link shows as S_IFLNK rather than as its target's type. Gives 0 whenever lstat
// fails, as it does for a missing name.
mode_t TypeOf(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Fails one step of the file services while it lives.
class FaultAt {
 public:
  // The hook returns err for the named step and 0 for every other, so exactly one step fails. The
  // path the hook receives is ignored here.
  FaultAt(dos::Step step, int err) {
    dos::SetFaultHook([step, err](dos::Step s, const std::string&) { return s == step ? err : 0; });
  }
  // Takes any hook, for cases that fail several steps or only watch the paths passed in.
  explicit FaultAt(dos::FaultHook hook) { dos::SetFaultHook(std::move(hook)); }
  // The destructor clears the hook rather than restoring an earlier one, so two FaultAt objects
  // must not be alive at once.
  ~FaultAt() { dos::SetFaultHook(nullptr); }
};

}  // namespace

// Several path errors collapse into kPathNotFound, and every permission-style error, EEXIST and
// EISDIR included, becomes kAccessDenied.
TEST(DosFiles, ErrnoMapping) {
  const std::pair<int, int> cases[] = {
      {0, dos::kOk},           {ENOENT, dos::kFileNotFound},  {ENOTDIR, dos::kPathNotFound},
      {ENAMETOOLONG, dos::kPathNotFound}, {ELOOP, dos::kPathNotFound}, {EACCES, dos::kAccessDenied},
      {EPERM, dos::kAccessDenied}, {EROFS, dos::kAccessDenied}, {EISDIR, dos::kAccessDenied},
      {EEXIST, dos::kAccessDenied}, {EMFILE, dos::kTooManyOpen}, {ENOMEM, dos::kInsufficientMemory},
      {EXDEV, dos::kNotSameDevice}, {ENOSPC, dos::kDiskFull},   {EBADF, dos::kInvalidHandle},
      {EIO, dos::kDriveNotReady},
  };
  for (auto [err, code] : cases) EXPECT_EQ(dos::ErrnoToDos(err), code) << std::strerror(err);
}

// Each row builds one kind of entry at "x", erases the given name, then checks both the code and
// what lstat finds at "x".
TEST(DosFiles, Erase) {
  struct Case {
    const char* what;
    Kind kind;
    const char* name;
    int rc;
    mode_t left;  // what is at "x" afterwards (0: nothing)
  };
  // Read-only files and directories are kAccessDenied, and a FIFO is treated as no file
  // (kPathNotFound). A link is removed and its target kept, and "X" shows the name is matched
  // case-blind.
  const Case cases[] = {
      {"plain file", kRegular, "X", dos::kOk, 0},
      {"read-only file", kReadOnly, "x", dos::kAccessDenied, S_IFREG},
      {"directory", kDirectory, "x", dos::kAccessDenied, S_IFDIR},
      {"FIFO", kFifo, "x", dos::kPathNotFound, S_IFIFO},
      {"link: the link goes, its target stays", kLink, "x", dos::kOk, 0},
      {"missing file", kNone, "x", dos::kFileNotFound, 0},
      {"missing directory", kNone, "nodir\\x", dos::kPathNotFound, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory per case keeps one row's entries out of the next.
    testing_support::ScratchDir dir;
    Make(dir, "x", c.kind);
    EXPECT_EQ(dos::Erase(c.name), c.rc);
    EXPECT_EQ(TypeOf("x"), c.left);
    if (c.kind == kLink) {
      EXPECT_EQ(dir.Read("target"), "old");
    }
  }
  // A device is never a file to erase.
  EXPECT_EQ(dos::Erase("/DEV/NULL"), dos::kPathNotFound);
  // The device must still be there after the refused erase.
  EXPECT_EQ(TypeOf("/dev/null"), mode_t(S_IFCHR));
}

// Each row puts one kind of entry at "x" beside a directory "sub" and a file "other", then
// renames. It checks the code, where "x" ended up, and that "other" was never overwritten.
TEST(DosFiles, Rename) {
  struct Case {
    const char* what;
    Kind kind;  // of "x"
    const char* from;
    const char* to;
    int rc;
    const char* moved;  // where "x" is afterwards
  };
  // Rename never replaces an existing target. It is kPathNotFound into or out of a missing
  // directory and for a FIFO, it finds SUB as sub, and a read-only file can still be moved.
  const Case cases[] = {
      {"plain", kRegular, "X", "y", dos::kOk, "y"},
      {"into a directory, case-blind", kRegular, "x", "SUB\\y", dos::kOk, "sub/y"},
      {"onto an existing file", kRegular, "x", "other", dos::kAccessDenied, "x"},
      {"into a missing directory", kRegular, "x", "nodir\\y", dos::kPathNotFound, "x"},
      {"missing file", kNone, "x", "y", dos::kFileNotFound, nullptr},
      {"missing directory", kNone, "nodir\\x", "y", dos::kPathNotFound, nullptr},
      {"FIFO", kFifo, "x", "y", dos::kPathNotFound, "x"},
      {"read-only file keeps its attribute", kReadOnly, "x", "y", dos::kOk, "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScratchDir dir;
    Make(dir, "x", c.kind);
    mkdir("sub", 0755);
    dir.Write("other", "other");
    EXPECT_EQ(dos::Rename(c.from, c.to), c.rc);
    // A null moved means no entry is expected anywhere, so only the code and "other" are checked.
    if (c.moved) {
      EXPECT_NE(TypeOf(c.moved), 0u);
    }
    // Once the entry has moved, nothing may remain under the old name.
    if (c.moved && std::string(c.moved) != "x") {
      EXPECT_EQ(TypeOf("x"), 0u);
    }
    EXPECT_EQ(dir.Read("other"), "other");
  }
}

// Devices and FIFOs are kPathNotFound in every mode and a directory is kAccessDenied. In every
// row, IsOpen must agree with the code.
TEST(DosFiles, OnlyRegularFilesOpen) {
  testing_support::ScratchDir dir;
  ASSERT_EQ(mkfifo("pipe", 0600), 0);  // no writer and no reader: an open would wait for ever
  ASSERT_EQ(mkdir("sub", 0755), 0);
  dir.Write("plain", "p");
  using M = dos::File::Mode;
  struct Case {
    const char* name;
    M mode;
    int rc;
  };
  const Case cases[] = {
      {"/DEV/TTY", M::kCreate, dos::kPathNotFound}, {"/dev/tty", M::kAppend, dos::kPathNotFound},
      {"/dev/null", M::kCreate, dos::kPathNotFound}, {"PIPE", M::kCreate, dos::kPathNotFound},
      {"pipe", M::kAppend, dos::kPathNotFound},     {"pipe", M::kRead, dos::kPathNotFound},
      {"sub", M::kCreate, dos::kAccessDenied},      {"plain", M::kAppend, dos::kOk},
      {"missing", M::kRead, dos::kFileNotFound},    {"nodir\\new", M::kCreate, dos::kPathNotFound},
  };
  for (const Case& c : cases) {
    dos::File f;
    EXPECT_EQ(f.Open(c.name, c.mode), c.rc) << c.name;
    EXPECT_EQ(f.IsOpen(), c.rc == dos::kOk) << c.name;
  }
  // The search shows no device or FIFO as a file, and refuses one named exactly.
  std::vector<dos::DirEntry> found;
  // kHidden is in the mask so dot names would show too; the FIFO must still never appear.
  ASSERT_EQ(dos::FindFiles("*.*", dos::kHidden | dos::kArchive, found), dos::kOk);
  for (const dos::DirEntry& e : found) EXPECT_NE(e.name, "pipe");
  // Naming a FIFO or a device directly is kPathNotFound, not kFileNotFound.
  EXPECT_EQ(dos::FindFiles("PIPE", dos::kAnyFile, found), dos::kPathNotFound);
  EXPECT_EQ(dos::FindFiles("/DEV/TTY", dos::kAnyFile, found), dos::kPathNotFound);
  // SetAttr refuses a device rather than changing its mode.
  EXPECT_EQ(dos::SetAttr("/dev/null", dos::kReadOnly), dos::kPathNotFound);
}

// For entries the atomic write may not replace, it must fail, leave the lstat mode as it was, and
// leave no temporary file behind.
TEST(DosFiles, AtomicWriteRefusesWhatItMustNotReplace) {
  struct Case {
    const char* what;
    Kind kind;
    int rc;
  };
  const Case cases[] = {
      {"read-only file", kReadOnly, dos::kAccessDenied},
      {"directory", kDirectory, dos::kAccessDenied},
      {"FIFO", kFifo, dos::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScratchDir dir;
    Make(dir, "rec.dat", c.kind);
    struct stat before, after;
    ASSERT_EQ(lstat("rec.dat", &before), 0);
    // These refusals all report stage 1, the same stage a failed temporary-file creation reports
    // in FailedAtomicWriteLeavesTheOldFile.
    int stage = 0;
    EXPECT_EQ(dos::WriteFileAtomic("REC.DAT", std::vector<uint8_t>(5, 'n'), 0600, &stage), c.rc);
    EXPECT_EQ(stage, 1);
    ASSERT_EQ(lstat("rec.dat", &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (c.kind == kReadOnly) {
      EXPECT_EQ(dir.Read("rec.dat"), "old");
    }
    std::vector<dos::DirEntry> found;
    // kHidden is needed because a temporary file's name starts with a dot. The directory is not
    // counted since kDirectory is not in the mask, and a FIFO is never listed.
    dos::FindFiles("*.*", dos::kHidden | dos::kArchive, found);
    EXPECT_EQ(found.size(), c.kind == kReadOnly ? 1u : 0u);  // no temporary file left
  }
}

// Writing through a symlink replaces the file it points to and leaves the link a link. A watching
// hook records the temporary file's path and mode at the write step.
TEST(DosFiles, AtomicWriteFollowsALinkAndKeepsItTemporaryFileIsPrivate) {
  testing_support::ScratchDir dir;
  ASSERT_EQ(mkdir("real", 0755), 0);
  dir.Write("real/rec.dat", "old");
  ASSERT_EQ(symlink("real/rec.dat", "rec.dat"), 0);
  std::string tempPath;
  mode_t tempMode = 0;
  FaultAt watch([&](dos::Step s, const std::string& path) {
    struct stat st;
    // At kWrite the path passed is the temporary file, so its mode is captured before the result
    // gets its final 0644.
    if (s == dos::Step::kWrite && stat(path.c_str(), &st) == 0) tempPath = path, tempMode = st.st_mode & 0777;
    // Returning 0 lets every step succeed, so this hook only observes.
    return 0;
  });
  ASSERT_EQ(dos::WriteFileAtomic("REC.DAT", std::vector<uint8_t>(5, 'n'), 0644), dos::kOk);
  EXPECT_EQ(TypeOf("rec.dat"), mode_t(S_IFLNK));
  EXPECT_EQ(dir.Read("real/rec.dat"), "nnnnn");
  // Written beside the target, private while it holds the data, and named so a later start finds it.
  EXPECT_EQ(tempPath.rfind("real/.rec.dat.save-" + std::to_string(getpid()) + "-", 0), 0u) << tempPath;
  EXPECT_EQ(tempMode, 0600u);
  struct stat st;
  ASSERT_EQ(stat("real/rec.dat", &st), 0);
  // The final file gets the requested 0644, not the temporary file's 0600.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A file newly created by the writer would belong to the writer, so this checks that owner and
// group survive the replacement. Only root can set up a foreign owner.
TEST(DosFiles, AtomicWriteKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  testing_support::ScratchDir dir;
  dir.Write("rec.dat", "old");
  ASSERT_EQ(chown("rec.dat", 4321, 4322), 0);
  ASSERT_EQ(dos::WriteFileAtomic("rec.dat", std::vector<uint8_t>(5, 'n'), 0600), dos::kOk);
  struct stat st;
  ASSERT_EQ(stat("rec.dat", &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

TEST(DosFiles, FailedAtomicWriteLeavesTheOldFile) {
  struct Case {
    const char* what;
    dos::Step step;
    int err;
    bool exists;
    int rc, stage;
    const char* after;  // contents of rec.dat afterwards ("" for none)
  };
  // EACCES when creating the temporary file next to an existing file falls back to writing in
  // place (kOk, stage 0). With no file present, the same error is kAccessDenied; every other
  // failing step keeps the old contents.
  const Case cases[] = {
      {"disk full at the temporary file", dos::Step::kCreateTemp, ENOSPC, true, dos::kDiskFull, 1, "old"},
      {"directory takes no temporary file: written in place", dos::Step::kCreateTemp, EACCES, true, dos::kOk, 0,
       "nnnnn"},
      {"directory takes no file at all", dos::Step::kCreateTemp, EACCES, false, dos::kAccessDenied, 1, ""},
      {"write fails", dos::Step::kWrite, ENOSPC, true, dos::kDiskFull, 2, "old"},
      {"data never reaches the disk", dos::Step::kSync, EIO, true, dos::kDriveNotReady, 2, "old"},
      {"close fails", dos::Step::kClose, EIO, true, dos::kDriveNotReady, 3, "old"},
      {"rename fails", dos::Step::kReplace, EXDEV, true, dos::kNotSameDevice, 3, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScratchDir dir;
    if (c.exists) dir.Write("rec.dat", "old");
    FaultAt fault(c.step, c.err);
    // Starting at -1 tells a stage of 0 apart from one never set.
    int stage = -1;
    EXPECT_EQ(dos::WriteFileAtomic("rec.dat", std::vector<uint8_t>(5, 'n'), 0600, &stage), c.rc);
    EXPECT_EQ(stage, c.stage);
    EXPECT_EQ(dir.Read("rec.dat"), c.after);
    std::vector<dos::DirEntry> found;
    dos::FindFiles("*.*", dos::kHidden | dos::kArchive, found);
    EXPECT_EQ(found.size(), c.exists ? 1u : 0u);  // the temporary file is gone again
  }
  // Written in place, a failing write is reported as a write failure.
  testing_support::ScratchDir dir;
  dir.Write("rec.dat", "old");
  // Fails temporary-file creation so the call writes in place, then fails that write as well.
  FaultAt fault([](dos::Step s, const std::string&) {
    return s == dos::Step::kCreateTemp ? EACCES : s == dos::Step::kWrite ? ENOSPC : 0;
  });
  int stage = -1;
  EXPECT_EQ(dos::WriteFileAtomic("rec.dat", std::vector<uint8_t>(5, 'n'), 0600, &stage), dos::kDiskFull);
  // The in-place write reports stage 2, the same as a failed write to a temporary file.
  EXPECT_EQ(stage, 2);
}

// A save for the named record is removed only when the pid in its name is no longer running. A
// live pid, another record's save, the record itself and a name without a pid are all kept.
TEST(DosFiles, StaleSavesAreRemoved) {
  testing_support::ScratchDir dir;
  // A child that exits at once and is reaped gives a pid known to be dead, as long as the system
  // does not reuse it meanwhile.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string stale = ".rec.dat.save-" + std::to_string(gone) + "-a1B2c3";
  const std::string live = ".rec.dat.save-" + std::to_string(getpid()) + "-a1B2c3";
  const std::string others[] = {".other.dat.save-" + std::to_string(gone) + "-a1B2c3", "rec.dat", ".rec.dat.save-x"};
  dir.Write(stale, "password");
  dir.Write(live, "in use");
  for (const std::string& o : others) dir.Write(o, "o");
  // The upper-case name shows the record is found case-blind.
  dos::RemoveStaleSaves("REC.DAT");
  EXPECT_FALSE(dir.Exists(stale));
  EXPECT_TRUE(dir.Exists(live));
  for (const std::string& o : others) EXPECT_TRUE(dir.Exists(o)) << o;
}

// A copy in the working directory wins, then one in the home directory variable, then one in the
// share directory variable. The result is the path found, or "" when there is none.
TEST(DosFiles, DataFileLookupOrder) {
  testing_support::ScratchDir dir;
  ASSERT_EQ(mkdir("home", 0755), 0);
  ASSERT_EQ(mkdir("share", 0755), 0);
  dir.Write("share/DATA.HLP", "s");
  const std::string share = dir.path() + "/share/DATA.HLP";
  {
    testing_support::EnvVar s("QUOREL_SHARE_DIR", dir.path() + "/share");
    EXPECT_EQ(dos::FindDataFile("DATA.HLP"), share);
    dir.Write("home/data.hlp", "h");
    testing_support::EnvVar h("QUOREL_HOME", dir.path() + "/home");
    // The home copy, found under a different case than asked for, wins over the share copy.
    EXPECT_EQ(dos::FindDataFile("DATA.HLP"), dir.path() + "/home/data.hlp");
    dir.Write("Data.Hlp", "here");
    // The working-directory copy wins over both and comes back as the relative name it has.
    EXPECT_EQ(dos::FindDataFile("DATA.HLP"), "Data.Hlp");
  }
  // An empty setting: no installed folder at all.
  unlink("Data.Hlp");
  EXPECT_EQ(dos::FindDataFile("DATA.HLP"), "");
}
