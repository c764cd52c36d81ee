/*
 * Tests the file functions in a fresh folder for each test, named from the process id and the test
 * name and removed before and after. The checks cover the atomic write (old bytes survive a failed
 * write, no temporary is left, permissions and links are kept), the refusal of folders, pipes and
 * missing parents, and reads that refuse folders and pipes. They also cover Folder's refusal of
 * links and its move that never overwrites. Results are read back with the plain stream helpers,
 * not with the code under test.
 */
#include "fennel/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_testing.h"

namespace fennel {
namespace {

namespace fs = std::filesystem;
using testing_files::names_in;
using testing_files::read;
using testing_files::write;

// Returns just the permission bits; a failed stat is recorded as a test failure and yields 0.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs and separate tests out of each other's
    // folders.
    root_ = fs::path(testing::TempDir()) /
            ("fennel-files-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers from an earlier run that ended before TearDown.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(FilesTest, ReplacesWholeFilesAndLeavesNothingElseBehind) {
  const fs::path target = root_ / "notes.txt";
  // Names a fixed temporary scheme would have used for this target are someone else's files.
  write(root_ / "notes.fountain.tmp", "the writer's own file");
  // Neither name may be touched, because the temporary name is never derived from the target.
  write(root_ / "notes.txt.tmp", "another");
  write(target, "a longer old text that must not survive");
  ASSERT_TRUE(write_file_atomically(target, "new").ok());
  EXPECT_EQ(read(target), "new");
  // Exactly three names: a leftover hidden temporary would show up here.
  EXPECT_EQ(names_in(root_),
            (std::set<std::string>{"notes.txt", "notes.fountain.tmp", "notes.txt.tmp"}));
  EXPECT_EQ(read(root_ / "notes.fountain.tmp"), "the writer's own file");

  // A new name containing a space, written with no bytes, must still become an empty file.
  ASSERT_TRUE(write_file_atomically(root_ / "new folder-less name", "").ok());
  EXPECT_EQ(read(root_ / "new folder-less name"), "");
}

TEST_F(FilesTest, KeepsTheExistingFilesPermissions) {
  const fs::path private_file = root_ / "bk.fountain";
  write(private_file, "old");
  ASSERT_EQ(::chmod(private_file.c_str(), 0600), 0);
  ASSERT_TRUE(write_file_atomically(private_file, "new").ok());
  // The private file stays 0600 instead of taking the umask's wider default.
  EXPECT_EQ(mode_of(private_file), 0600u);

  const fs::path shared = root_ / "shared.fountain";
  write(shared, "old");
  ASSERT_EQ(::chmod(shared.c_str(), 0640), 0);
  ASSERT_TRUE(write_file_atomically(shared, "new").ok());
  EXPECT_EQ(mode_of(shared), 0640u);

  // A new file gets what a plain create would give it.
  const mode_t mask = ::umask(022);
  // With umask 022 the 0666 create gives 0644. The old mask is restored straight after, so later
  // tests are unaffected.
  ASSERT_TRUE(write_file_atomically(root_ / "fresh.fountain", "x").ok());
  ::umask(mask);
  EXPECT_EQ(mode_of(root_ / "fresh.fountain"), 0644u);
}

TEST_F(FilesTest, WritesThroughLinksToTheFileTheyName) {
  const fs::path real = root_ / "real" / "script.fountain";
  write(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_directories(root_ / "links");
  // One relative link resolved from links/, and one absolute link pointing at it, so the write
  // must follow two hops.
  fs::create_symlink("../real/script.fountain", root_ / "links" / "relative.fountain");
  fs::create_symlink(root_ / "links" / "relative.fountain", root_ / "chained.fountain");

  ASSERT_TRUE(write_file_atomically(root_ / "chained.fountain", "through two links").ok());
  EXPECT_EQ(read(real), "through two links");
  // Both links stay links, and only the real file is replaced.
  EXPECT_TRUE(fs::is_symlink(root_ / "chained.fountain"));
  EXPECT_TRUE(fs::is_symlink(root_ / "links" / "relative.fountain"));
  EXPECT_EQ(mode_of(real), 0600u);
  // Neither folder on the way keeps a temporary file.
  EXPECT_EQ(names_in(root_ / "real"), std::set<std::string>{"script.fountain"});
  EXPECT_EQ(names_in(root_ / "links"), std::set<std::string>{"relative.fountain"});

  // A link to a file that does not exist yet creates that file.
  fs::create_symlink(root_ / "real" / "later.fountain", root_ / "dangling.fountain");
  ASSERT_TRUE(write_file_atomically(root_ / "dangling.fountain", "made").ok());
  EXPECT_EQ(read(root_ / "real" / "later.fountain"), "made");
  EXPECT_TRUE(fs::is_symlink(root_ / "dangling.fountain"));
}

TEST_F(FilesTest, RefusesWhatIsNotARegularFileWithoutLeavingATemporaryFile) {
  fs::create_directories(root_ / "bk.fountain" / "inside");
  ASSERT_EQ(::mkfifo((root_ / "pipe.fountain").c_str(), 0600), 0);
  // A folder, a FIFO, a missing parent chain, and root_ with a trailing slash, which has an empty
  // filename.
  for (const fs::path& target :
       {root_ / "bk.fountain", root_ / "pipe.fountain", root_ / "no" / "such" / "folder.fountain",
        fs::path(root_.string() + "/")}) {
    EXPECT_FALSE(write_file_atomically(target, "x").ok()) << target;
  }
  // Only the two prepared entries remain, so no temporary was left and no folder was created or
  // replaced.
  EXPECT_EQ(names_in(root_), (std::set<std::string>{"bk.fountain", "pipe.fountain"}));
  EXPECT_TRUE(fs::is_directory(root_ / "bk.fountain" / "inside"));
}

// The file-size limit stands in for a full disk: the write fails part-way through.
TEST_F(FilesTest, AWriteThatFailsHalfWayKeepsTheOldFileAndCleansUp) {
  const fs::path target = root_ / "draft.fountain";
  write(target, "Title: Kept\n");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ would end the process when the limit is passed; ignoring it makes the write fail with
  // EFBIG instead.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // 4096 bytes, far below the 100000 the write needs.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto failure = write_file_atomically(target, std::string(100000, 'x'));
  // Restored before any assertion that could end the test, so later tests write without the limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(failure.ok());
  // "File too large" is EFBIG's message, passed through describe.
  EXPECT_NE(failure.error().find("File too large"), std::string::npos) << failure.error();
  EXPECT_EQ(read(target), "Title: Kept\n");
  // The half-written temporary file was removed.
  EXPECT_EQ(names_in(root_), std::set<std::string>{"draft.fountain"});
}

TEST_F(FilesTest, ReadsRefuseFoldersAndRegularReadsRefusePipesAtOnce) {
  write(root_ / "a.txt", "text");
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(read_whole_file(root_ / "a.txt").value(), "text");
  // Opening a folder read-only succeeds, so the refusal comes from the fstat check.
  EXPECT_EQ(read_whole_file(root_).error(), "Is a directory");
  EXPECT_EQ(read_regular_file(root_ / "a.txt").value(), "text");
  // Returns at once, without a writer.
  EXPECT_EQ(read_regular_file(root_ / "pipe").error(), "not a regular file");
  EXPECT_EQ(read_regular_file(root_ / "none").error(), "No such file or directory");
}

TEST_F(FilesTest, AFolderIsUsedByNameWithoutFollowingLinks) {
  const fs::path outside = root_ / "outside";
  write(outside / "secret.txt", "not for the page");
  // Both data and autosave are created by Folder::open.
  auto folder = Folder::open(root_ / "data", "autosave");
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_TRUE(fs::is_directory(root_ / "data" / "autosave"));

  fs::create_symlink(outside / "secret.txt", folder->path() / "linked.fountain");
  ASSERT_EQ(::mkfifo((folder->path() / "pipe.fountain").c_str(), 0600), 0);
  write(folder->path() / "plain.fountain", "Title: Plain\n");

  bool missing = false;
  // The link fails the O_NOFOLLOW open and the FIFO fails the type check, both with the same text;
  // missing stays false because neither name is absent.
  for (const char* name : {"linked.fountain", "pipe.fountain"}) {
    const Result<std::string> refused = folder->read(name, &missing);
    EXPECT_FALSE(refused.ok()) << name;
    EXPECT_NE(refused.error().find("not a regular file"), std::string::npos) << refused.error();
  }
  EXPECT_FALSE(missing);
  EXPECT_FALSE(folder->read("none.fountain", &missing).ok());
  EXPECT_TRUE(missing);
  EXPECT_EQ(folder->read("plain.fountain").value(), "Title: Plain\n");

  // A planted link is neither written through nor replaced.
  EXPECT_FALSE(folder->replace("linked.fountain", "overwrite?").ok());
  EXPECT_EQ(read(outside / "secret.txt"), "not for the page");
  EXPECT_TRUE(fs::is_symlink(folder->path() / "linked.fountain"));

  // The link and the FIFO are not regular files, so only plain.fountain is listed.
  const auto listed = folder->regular_files();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name, "plain.fountain");

  // A folder that is itself a link is refused, so no write lands outside the real one.
  fs::create_symlink(outside, root_ / "data" / "linked-folder");
  // Opened with O_NOFOLLOW, the link fails with ELOOP, which is reported as not a folder.
  const Result<Folder> linked = Folder::open(root_ / "data", "linked-folder");
  EXPECT_FALSE(linked);
  EXPECT_NE(linked.error().find("it is not a folder"), std::string::npos) << linked.error();
  write(root_ / "data" / "a-file", "x");
  EXPECT_FALSE(Folder::open(root_ / "data", "a-file"));
  // Here the parent is a file, so the error comes from opening the parent and names a-file.
  const Result<Folder> below = Folder::open(root_ / "data" / "a-file", "below");
  EXPECT_FALSE(below);
  EXPECT_NE(below.error().find("a-file"), std::string::npos) << below.error();
}

TEST_F(FilesTest, MovingIntoAFolderNeverReplacesWhatIsThere) {
  auto from = Folder::open(root_, "autosave");
  auto into = Folder::open(root_, "discarded");
  ASSERT_TRUE(from && into);
  // The same name moved three times must find a free name each time rather than overwrite.
  for (const std::string_view text : {"first", "second", "third"}) {
    write(from->path() / "a.fountain", text);
    ASSERT_TRUE(from->move_into("a.fountain", *into).ok());
  }
  EXPECT_EQ(names_in(from->path()), std::set<std::string>{});
  EXPECT_EQ(read(into->path() / "a.fountain"), "first");
  EXPECT_EQ(read(into->path() / "a-2.fountain"), "second");
  EXPECT_EQ(read(into->path() / "a-3.fountain"), "third");

  bool missing = false;
  // a.fountain was already moved, so the name is absent.
  EXPECT_FALSE(from->move_into("a.fountain", *into, &missing).ok());
  EXPECT_TRUE(missing);
  // A dangling link is still an entry, so it is refused as not regular, and missing is reset to
  // false.
  fs::create_symlink(root_ / "x", from->path() / "link.fountain");
  EXPECT_FALSE(from->move_into("link.fountain", *into, &missing).ok());
  EXPECT_FALSE(missing);
}

}  // namespace
}  // namespace fennel
