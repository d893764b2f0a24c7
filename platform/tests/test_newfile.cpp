// New and replaced files: names held by links, folders and files are never
// written through; a file not written whole never stays; a replaced file
// keeps its old contents until the new ones are whole, also on a full disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/ShellLink.h"
#include "platform/newfile.h"
#include "platform/tests/FileSizeLimit.h"
#include "platform/tests/NoUnnamedFiles.h"

namespace {

namespace fs = std::filesystem;

class NewFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/newfile-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every entry of the folder, hidden ones (temporary files) included.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static platform::FileContentWriter Text(const std::string& text) {
    return [text](std::FILE* file) {
      return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    };
  }

  fs::path dir;
};

TEST_F(NewFileTest, ATakenNameIsNeverWrittenThrough) {
  fs::create_directory(Path("outside"));
  fs::create_symlink(Path("outside/target"), Path("dangling"));
  fs::create_symlink(Path("old"), Path("link"));
  fs::create_directory(Path("folder"));
  std::ofstream(Path("old")) << "old";
  for (const char* name : {"dangling", "link", "folder", "old"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(platform::NameTaken(Path(name).c_str()));
    errno = 0;
    EXPECT_FALSE(platform::CreateNewFile(Path(name).c_str()));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(
        platform::WriteWholeFile(Path(name).c_str(), platform::FileCreation::NewOnly, Text("new")));
  }
  EXPECT_FALSE(platform::NameTaken(Path("free").c_str()));
  EXPECT_TRUE(fs::is_empty(Path("outside")));
  EXPECT_EQ(Read("old"), "old");

  // A new file only where the name is free, with the umask's permissions.
  const mode_t mask = ::umask(022);
  platform::UniqueFd fd = platform::CreateNewFile(Path("free").c_str());
  ::umask(mask);
  ASSERT_TRUE(fd);
  struct stat info {};
  ASSERT_EQ(::fstat(fd.get(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_TRUE(platform::WriteWholeFile(Path("fresh").c_str(), platform::FileCreation::NewOnly,
                                       Text("fresh")));
  EXPECT_EQ(Read("fresh"), "fresh");
}

TEST_F(NewFileTest, ReplacingGoesThroughATemporaryFileRenamedOverTheName) {
  fs::create_directory(Path("outside"));
  std::ofstream(Path("outside/target")) << "target";
  fs::create_symlink(Path("outside/target"), Path("link"));
  fs::create_directory(Path("folder"));
  std::ofstream(Path("old")) << "old";

  struct Case {
    const char* name;
    bool replaced;
  } cases[] = {{"old", true}, {"link", true}, {"absent", true}, {"folder", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::WriteWholeFile(Path(c.name).c_str(), platform::FileCreation::Replace,
                                       Text("new")),
              c.replaced);
  }
  EXPECT_EQ(Read("old"), "new");
  // The link itself is replaced; the file it pointed to is left alone.
  EXPECT_FALSE(fs::is_symlink(Path("link")));
  EXPECT_EQ(Read("link"), "new");
  EXPECT_EQ(Read("outside/target"), "target");
  EXPECT_TRUE(fs::is_directory(Path("folder")));
  // No temporary file stays behind, whether the rename succeeded or not.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"absent", "folder", "link", "old", "outside"}));
  // A writer that fails leaves the old contents and no temporary file.
  EXPECT_FALSE(platform::WriteWholeFile(Path("old").c_str(), platform::FileCreation::Replace,
                                        [](std::FILE*) { return false; }));
  EXPECT_EQ(Read("old"), "new");
  EXPECT_EQ(Entries().size(), 5u);
}

// A replaced file keeps its mode; one the user could not write in place
// (read-only, another user's) is left as it was and the writer fails with
// the reason. Both writers that replace through a temporary file, run by
// an unprivileged user in a forked child.
TEST_F(NewFileTest, AReplacedFileKeepsItsModeOrIsLeftAlone) {
  constexpr uid_t user = 65534;  // nobody
  if (::geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  ASSERT_EQ(::chown(dir.c_str(), user, user), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  struct Case {
    const char* name;
    uid_t owner;
    mode_t mode;
    int error;  // 0: replaced
  } const cases[] = {{"private", user, 0600, 0},
                     {"shared", user, 0644, 0},
                     {"readonly", user, 0444, EACCES},
                     {"others", 0, 0644, EACCES},
                     {"others-writable", 0, 0666, EPERM}};
  platform::ShellLink link;
  link.SetPath("/bin/sh");
  const std::vector<std::uint8_t> linkBytes = link.Bytes();
  const std::string linkText(linkBytes.begin(), linkBytes.end());
  using Writer = std::function<int(const std::string& path)>;  // 0 or errno
  const std::pair<const char*, Writer> writers[] = {
      {"WriteWholeFile",
       [](const std::string& path) {
         return platform::WriteWholeFile(path.c_str(), platform::FileCreation::Replace, Text("new"))
                    ? 0
                    : errno;
       }},
      {"ShellLink::Save", [&link](const std::string& path) {
         const std::string why = link.Save(path);
         return why.empty()                                            ? 0
                : why.find(std::strerror(EACCES)) != std::string::npos ? EACCES
                : why.find(std::strerror(EPERM)) != std::string::npos  ? EPERM
                                                                       : 255;
       }}};
  for (const auto& [writer, writeFile] : writers) {
    const Writer& write = writeFile;  // a lambda may not capture a structured binding
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer) + " " + c.name);
      std::ofstream(Path(c.name)) << "old";
      ASSERT_EQ(::chown(Path(c.name).c_str(), c.owner, c.owner), 0);
      ASSERT_EQ(::chmod(Path(c.name).c_str(), c.mode), 0);
      const int error = InChild([&] {
        if (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0) return 254;
        return write(Path(c.name));
      });
      EXPECT_EQ(error, c.error);
      struct stat after {};
      ASSERT_EQ(::stat(Path(c.name).c_str(), &after), 0);
      EXPECT_EQ(after.st_mode & 07777, c.mode);
      EXPECT_EQ(after.st_uid, c.owner);
      EXPECT_EQ(Read(c.name),
                c.error == 0 ? (writer == writers[0].first ? "new" : linkText) : "old");
    }
    // No temporary file stays behind.
    EXPECT_EQ(Entries().size(), std::size(cases));
  }
}

// The search for a free number always ends: at the first free one, after
// FreeNameSearchLimit numbers, at the largest number, or at a name that
// cannot be used; the counter is left where a next search goes on.
TEST(FreeNumber, TheSearchEnds) {
  constexpr std::int32_t last = std::numeric_limits<std::int32_t>::max(), none = -1;
  constexpr std::int32_t limit = platform::FreeNameSearchLimit;
  const struct {
    std::int32_t start, freeAt, unusableAt, counter;
    int error;  // 0: found
    std::int64_t probes;
  } cases[] = {{0, 5, none, 5, 0, 6},
               {0, none, none, limit, EEXIST, limit},
               {0, limit, none, limit, EEXIST, limit},
               {last - 2, none, none, last, EEXIST, 3},
               {last, last, none, last, 0, 1},
               {7, 12, 9, 9, EINVAL, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    std::int32_t counter = c.start;
    std::int64_t probes = 0;
    const bool found = platform::FindFreeNumber(counter, [&](std::int32_t number) {
      ++probes;
      errno = EINVAL;
      return number == c.unusableAt ? platform::NameProbe::Unusable
             : number == c.freeAt   ? platform::NameProbe::Free
                                    : platform::NameProbe::Taken;
    });
    EXPECT_EQ(found ? 0 : errno, c.error);
    EXPECT_EQ(counter, c.counter);
    EXPECT_EQ(probes, c.probes);
  }
}

TEST_F(NewFileTest, OnAFullDiskNoPartialFileStays) {
  std::ofstream(Path("old")) << "old";
  // Larger than the buffer of a C file, the failure shows in a write;
  // smaller, only when the file is closed.
  for (std::size_t size : {std::size_t{100000}, std::size_t{3000}}) {
    SCOPED_TRACE(size);
    const std::string text(size, 'x');
    EXPECT_TRUE(InChildWithFileSizeLimit(2000, [&] {
      return !platform::WriteWholeFile(Path("new").c_str(), platform::FileCreation::NewOnly,
                                       Text(text)) &&
             errno == EFBIG &&
             !platform::WriteWholeFile(Path("old").c_str(), platform::FileCreation::Replace,
                                       Text(text)) &&
             errno == EFBIG;
    }));
    EXPECT_EQ(Entries(), std::vector<std::string>{"old"});
    EXPECT_EQ(Read("old"), "old");
  }
  // Nor does a writer killed in the middle: at most a hidden temporary stays.
  const platform::FileContentWriter killed = [](std::FILE* file) {
    return std::fputs("part", file) >= 0 && std::fflush(file) == 0 && ::raise(SIGKILL) == 0;
  };
  const struct {
    const char* name;
    platform::FileCreation creation;
  } cases[] = {{"new", platform::FileCreation::NewOnly}, {"old", platform::FileCreation::Replace}};
  for (const auto& c : cases)
    InChild([&] { return platform::WriteWholeFile(Path(c.name).c_str(), c.creation, killed); });
  for (const std::string& name : Entries())
    EXPECT_TRUE(name == "old" || name.rfind(".~", 0) == 0) << name;
  EXPECT_EQ(Read("old"), "old");
}

// A file made before its name: no name holds it until it is named, then
// only a free one; one never named leaves nothing. With unnamed files, and
// where the file system has none (a hidden temporary name beside it).
TEST_F(NewFileTest, APendingFileTakesOnlyAFreeNameAndLeavesNothingUnnamed) {
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  fs::create_directory(Path("folder"));
  std::ofstream(Path("old")) << "old";
  const std::vector<std::string> before = Entries();
  platform::PendingFile missing;
  EXPECT_FALSE(missing.Create(Path("no/such/folder").c_str()));
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed files" : "a temporary name");
    NoUnnamedFiles = !unnamed;
    for (const bool name : {false, true}) {
      platform::PendingFile file;
      ASSERT_TRUE(file.Create(Path("new").c_str()));
      ASSERT_EQ(::write(file.Fd(), "new", 3), 3);
      EXPECT_EQ(Entries().size(), before.size() + (unnamed ? 0 : 1));
      for (const char* taken : {"dangling", "folder", "old"}) {
        EXPECT_FALSE(file.Name(Path(taken).c_str()));
        EXPECT_EQ(errno, EEXIST);
      }
      EXPECT_FALSE(file.Named());
      if (name) {
        ASSERT_TRUE(file.Name(Path("new").c_str()));
        file.Close();
        EXPECT_EQ(Read("new"), "new");
        platform::PendingFile removed;
        ASSERT_TRUE(removed.Create(Path("gone").c_str()));
        ASSERT_TRUE(removed.Name(Path("gone").c_str()));
        removed.Remove();
        fs::remove(Path("new"));
      }
    }  // a file never named goes with its owner
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(Read("old"), "old");
  }
  NoUnnamedFiles = false;
}

}  // namespace
