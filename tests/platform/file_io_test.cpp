#include "platform/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "tests/support/child_process.h"
#include "platform/folder_listing.h"
#include "tests/support/files.h"
#include "tests/support/kill_at_step.h"
#include "tests/support/locked_file.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/own_mounts.h"

namespace korvale::platform {
namespace {

TEST(FileIo, OnlyRegularFilesOpenAndNothingBlocks) {
  test::ScratchFolder folder;
  std::string fifo = folder / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, folder.path(), std::string("/dev/null"), std::string(), folder / "none"}) {
    InputFile file(path);
    EXPECT_FALSE(file.isOpen()) << path;
    EXPECT_FALSE(readWholeFile(path).has_value()) << path;
    EXPECT_FALSE(regularFileSize(path).has_value()) << path;
  }
}

TEST(FileIo, ReplaceKeepsNoTemporaryAndExclusiveCreateNeverReplaces) {
  test::ScratchFolder folder;
  // A name as long as a name may be still leaves room for the file written beside it.
  std::string longest = folder / std::string(255, 'n');
  ASSERT_TRUE(replaceFile(longest, "long"));
  ASSERT_TRUE(replaceFile(longest, "longer"));
  EXPECT_EQ(test::readFile(longest), "longer");
  EXPECT_TRUE(createFileExclusive(folder / std::string(254, 'm'), ""));
  std::filesystem::remove(longest);
  std::filesystem::remove(folder / std::string(254, 'm'));
  std::string target = folder / "t";
  ASSERT_TRUE(replaceFile(target, "one"));
  ASSERT_TRUE(replaceFile(target, "two"));
  EXPECT_EQ(test::readFile(target), "two");
  EXPECT_FALSE(createFileExclusive(target, "three"));
  EXPECT_EQ(test::readFile(target), "two");
  EXPECT_TRUE(createFileExclusive(folder / "u", ""));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
  EXPECT_FALSE(replaceFile(folder / "missing/t", "x"));
}

TEST(FileIo, ReplacingKeepsTheFilesPermissionsAndOwner) {
  test::ScratchFolder folder;
  std::string target = folder / "settings.ini";
  ASSERT_TRUE(replaceFile(target, "one"));
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(target.c_str(), 4321, 4321), 0);
  }
  ASSERT_TRUE(replaceFile(target, "two"));
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
  }
  EXPECT_EQ(test::readFile(target), "two");
}

// Files of /proc report 0 bytes and files of /sys 4096, whatever they hold.
TEST(FileIo, WholeFileReadsGoOnToTheEndWhateverTheSizeSays) {
  test::ScratchFolder folder;
  std::vector<std::string> paths = {"/proc/self/mounts", "/sys/devices/system/cpu/online",
                                    "/proc/kallsyms"};  // megabytes behind a size of 0
  for (std::size_t size : {0, 1, 4095, 4096, 4097, 3 << 20}) {
    paths.push_back(folder / ("f" + std::to_string(size)));
    test::writeFile(paths.back(), test::randomBytes(size, static_cast<std::uint32_t>(size)));
  }
  for (const std::string& path : paths) {
    std::string expected = test::readFile(path);
    if (path.rfind("/proc", 0) == 0 || path.rfind("/sys", 0) == 0) {
      ASSERT_FALSE(expected.empty()) << path;
    }
    EXPECT_EQ(readWholeFile(path), expected) << path;
    std::optional<FileContent> loaded = loadWholeFile(path);
    ASSERT_TRUE(loaded) << path;
    EXPECT_EQ(std::string(loaded->data(), loaded->size()), expected) << path;
  }
}

std::string linkText(const std::string& link) {
  std::error_code error;
  return std::filesystem::read_symlink(link, error).string();
}

std::size_t entries(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The settings file in "run" is a link to a file kept elsewhere: the file it
// names is replaced, in its own folder, and the link stays a link.
TEST(FileIo, ReplacingALinkReplacesTheFileItNames) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link in "run" → what it names
    std::string named;  // the file that must hold the new content, under the scratch folder
  } cases[] = {
      {"relative", {{"a.ini", "../kept/real.ini"}}, "kept/real.ini"},
      {"absolute", {{"a.ini", "<scratch>/kept/real.ini"}}, "kept/real.ini"},
      {"chain", {{"a.ini", "b.ini"}, {"b.ini", "../kept/real.ini"}}, "kept/real.ini"},
      {"dangling", {{"a.ini", "../kept/new.ini"}}, "kept/new.ini"},
  };
  for (const auto& c : cases) {
    test::ScratchFolder folder;
    ASSERT_EQ(mkdir((folder / "run").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder / "kept").c_str(), 0755), 0);
    test::writeFile(folder / "kept/real.ini", "old");
    ASSERT_EQ(chmod((folder / "kept/real.ini").c_str(), 0640), 0);
    for (auto [link, named] : c.links) {
      if (named.rfind("<scratch>", 0) == 0) named = folder.path() + named.substr(9);
      ASSERT_EQ(symlink(named.c_str(), (folder / "run/" + link).c_str()), 0);
    }
    ASSERT_TRUE(replaceFile(folder / "run/a.ini", "new")) << c.name;
    EXPECT_EQ(test::readFile(folder / c.named), "new") << c.name;
    for (const auto& [link, named] : c.links) EXPECT_FALSE(linkText(folder / "run/" + link).empty()) << c.name;
    EXPECT_EQ(entries(folder / "run"), c.links.size()) << c.name;
    EXPECT_EQ(entries(folder / "kept"), c.named == "kept/real.ini" ? 1u : 2u) << c.name;
    struct stat st {};
    ASSERT_EQ(stat((folder / "kept/real.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.name;
  }
  test::ScratchFolder folder;
  ASSERT_EQ(symlink("b", (folder / "a").c_str()), 0);
  ASSERT_EQ(symlink("a", (folder / "b").c_str()), 0);
  EXPECT_FALSE(replaceFile(folder / "a", "x"));  // a loop of links names no file
  EXPECT_EQ(entries(folder.path()), 2u);
}

// A rename needs only the folder's permission; replacing needs the right to
// write into the file, as writing into it would.
TEST(FileIo, AFileTheUserMayNotWriteIsNotReplaced) {
  test::ScratchFolder folder;
  test::handToOrdinaryUser(folder.path());
  const struct {
    const char* name;
    mode_t mode;
    bool replaced;
  } cases[] = {{"read-only.ini", 0444, false}, {"writable.ini", 0644, true}};
  for (const auto& c : cases) {
    std::string file = folder / c.name;
    test::writeFile(file, "old");
    test::handToOrdinaryUser(file);
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    int answer = test::asOrdinaryUser([&] { return replaceFile(file, "new") ? 1 : 0; });
    EXPECT_EQ(answer, c.replaced ? 1 : 0) << c.name;
    EXPECT_EQ(test::readFile(file), c.replaced ? "new" : "old") << c.name;
    EXPECT_EQ(entries(folder.path()), &c - cases + 1u) << c.name;  // nothing left beside it
  }
}

// One batch of files that each meet a different fate: each answer and each
// file is what replaceFile alone would give. A write that fails part-way (the
// file size limit stands in for a full disk) leaves its file's old content
// whole, and the files after it are still replaced.
TEST(FileIo, ABatchReplacesEachFileOnItsOwn) {
  test::ScratchFolder folder;
  const std::string run = folder / "run", kept = folder / "kept";
  ASSERT_EQ(mkdir(run.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(kept.c_str(), 0755), 0);
  test::writeFile(kept + "/real.def", "old real");
  ASSERT_EQ(chmod((kept + "/real.def").c_str(), 0640), 0);
  ASSERT_EQ(symlink("../kept/real.def", (run + "/link.def").c_str()), 0);
  constexpr rlim_t SizeLimit = 16 << 10;
  const struct {
    std::string path;  // what the batch names
    std::string named;  // the file that must hold the outcome
    std::optional<std::string> old;  // its content before, if any
    mode_t mode;  // its mode before, and after
    std::string data;
    bool replaced;
  } cases[] = {
      {run + "/plain.def", run + "/plain.def", "old plain", 0640, "new plain", true},
      {run + "/too-large.def", run + "/too-large.def", "old large", 0644, test::randomBytes(4 * SizeLimit, 7), false},
      {run + "/read-only.def", run + "/read-only.def", "old read-only", 0444, "new read-only", false},
      {run + "/link.def", kept + "/real.def", std::nullopt, 0640, "through the link", true},
      {run + "/fresh.def", run + "/fresh.def", std::nullopt, 0640, "fresh under umask 027", true},
      {run + "/emptied.def", run + "/emptied.def", "old emptied", 0600, "", true},
      {folder / "missing/x.def", folder / "missing/x.def", std::nullopt, 0, "no folder", false},
  };
  for (const auto& c : cases) {
    if (!c.old) continue;
    test::writeFile(c.path, *c.old);
    ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
  }
  for (const std::string& path : {run, kept, kept + "/real.def"}) test::handToOrdinaryUser(path);
  for (const auto& c : cases)
    if (c.old) test::handToOrdinaryUser(c.path);

  const int answers = test::asOrdinaryUser([&] {
    umask(027);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = SizeLimit;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 255;
    std::vector<FileReplacement> batch;
    for (const auto& c : cases) batch.push_back({c.path, c.data});
    std::vector<bool> done = replaceFiles(batch);
    int bits = 0;
    for (std::size_t i = 0; i < done.size(); ++i) bits |= done[i] ? 1 << i : 0;
    return bits;
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ((answers >> i) & 1, c.replaced ? 1 : 0) << c.path;
    if (!c.replaced && !c.old) {
      EXPECT_FALSE(std::filesystem::exists(c.named)) << c.path;
      continue;
    }
    EXPECT_EQ(test::readFile(c.named), c.replaced ? c.data : *c.old) << c.path;
    EXPECT_EQ(modeOf(c.named) & 07777, c.mode) << c.path;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(run + "/link.def"));
  EXPECT_EQ(entries(run), 6u) << "nothing left beside the files";
  EXPECT_EQ(entries(kept), 1u) << "nothing left beside the file the link names";
}

TEST(FileIo, NewFilesTakeTheirModeFromTheUmask) {
  for (mode_t mask : {022, 077, 002}) {
    test::ScratchFolder folder;
    mode_t previous = umask(mask);
    bool replaced = replaceFile(folder / "replaced", "r");
    bool created = createFileExclusive(folder / "created", "c");
    umask(previous);
    ASSERT_TRUE(replaced && created);
    for (const char* name : {"replaced", "created"}) {
      struct stat st {};
      ASSERT_EQ(stat((folder / name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << name << " under umask " << std::oct << mask;
    }
  }
}

// Only the names the program gives its own files are leftovers; names of
// the user's, even of a like form, never are.
TEST(FileIo, LeftoversOfAReplaceAreToldByTheirWholeName) {
  const struct {
    const char* name;
    bool leftover;
  } cases[] = {{".Orvund1.def.korvale-tmp-Ab3dE9", true}, {".a.korvale-tmp-000000", true},
               {"Orvund1.def.tmp-Ab3dE9", false},         {"Notes.tmp-backup", false},
               {"a.korvale-tmp-000000", false},           {".korvale-tmp-abcdef", false},
               {".x.korvale-tmp-abcde", false},           {".x.korvale-tmp-abcdefg", false},
               {".x.korvale-tmp-ab-def", false},          {".x.KORVALE-tmp-abcdef", false},
               {".x.korvale-tmp-abcdef~", false},         {"Orvund1.def", false}};
  for (const auto& c : cases) EXPECT_EQ(isReplaceLeftover(c.name), c.leftover) << c.name;
}

// Makes the system refuse a call whose argument `argument` carries all of
// `bits`, answering `error`, as a file system that lacks what they ask does.
bool refuseCallsWith(int call, int argument, unsigned bits, int error) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 6),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * argument)),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, bits),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, bits, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Makes the system refuse unnamed files, as a file system without them does.
bool refuseUnnamedFiles() { return refuseCallsWith(__NR_openat, 2, O_TMPFILE & ~O_DIRECTORY, EOPNOTSUPP); }

// Makes the system refuse to swap two names, as a file system that cannot does.
bool refuseSwappingNames() { return refuseCallsWith(__NR_renameat2, 4, RENAME_EXCHANGE, EINVAL); }

// A write cut short, by a kill in its middle or by a write that fails, leaves
// the folder as it was: the target whole, nothing beside it. The file size
// limit cuts it: its signal ends the process in the middle of the write as a
// kill would, or, ignored, makes the write fail part-way. Where the file system
// has no unnamed files, only a kill can leave a file, under a leftover's name.
TEST(FileIo, AWriteCutShortLeavesNothingBesideItsTarget) {
  constexpr rlim_t SizeLimit = 16 << 10;
  const std::string data = test::randomBytes(4 * SizeLimit, 3);
  using Write = std::function<bool(const std::string& folder)>;
  const struct {
    const char* what;
    Write write;
    std::vector<std::string> written;  // the names that hold the data when the write is whole
  } writes[] = {
      {"replaceFile over a file", [&](const std::string& f) { return replaceFile(f + "/old.def", data); }, {"old.def"}},
      {"replaceFile of a new file", [&](const std::string& f) { return replaceFile(f + "/new.def", data); },
       {"new.def"}},
      {"replaceFiles",
       [&](const std::string& f) {
         const FileReplacement batch[] = {{f + "/old.def", data}, {f + "/new.def", data}};
         return replaceFiles(batch) == std::vector<bool>{true, true};
       },
       {"old.def", "new.def"}},
      {"replaceFilesTogether",
       [&](const std::string& f) {
         const FileReplacement batch[] = {{f + "/old.def", data}, {f + "/new.def", data}};
         return replaceFilesTogether(batch);
       },
       {"old.def", "new.def"}},
      {"createFileExclusive", [&](const std::string& f) { return createFileExclusive(f + "/new.qzb", data); },
       {"new.qzb"}},
      {"placeFile over a file", [&](const std::string& f) { return placeFile(f + "/old.def", data); }, {"old.def"}},
      {"placeFile of a new file", [&](const std::string& f) { return placeFile(f + "/new.exe", data); },
       {"new.exe"}},
  };
  const std::optional<test::AtSizeLimit> ends[] = {std::nullopt, test::AtSizeLimit::Killed,
                                                    test::AtSizeLimit::WriteFails};
  for (bool unnamed : {true, false}) {
    for (const std::optional<test::AtSizeLimit>& cut : ends) {
      for (const auto& w : writes) {
        SCOPED_TRACE(std::string(w.what) + (unnamed ? "" : ", without unnamed files") +
                     (!cut ? ", whole" : cut == test::AtSizeLimit::Killed ? ", killed" : ", failed"));
        test::ScratchFolder folder;
        test::writeFile(folder / "old.def", "old");
        const auto before = test::folderContent(folder.path());
        const std::optional<int> status = test::runWithFileSizeLimit(
            cut ? SizeLimit : 2 * data.size(), cut.value_or(test::AtSizeLimit::Killed), [&] {
              if (!unnamed && !refuseUnnamedFiles()) return 20;
              return w.write(folder.path()) ? 0 : 1;
            });
        const auto after = test::folderContent(folder.path());
        if (!cut) {
          EXPECT_EQ(status, 0);
          auto whole = before;
          for (const std::string& name : w.written) whole[name] = test::contentSummary(data);
          EXPECT_EQ(after, whole);
          continue;
        }
        EXPECT_EQ(status, cut == test::AtSizeLimit::Killed ? 1000 + SIGXFSZ : 1);
        if (!unnamed && cut == test::AtSizeLimit::Killed) {
          std::map<std::string, std::string> left = after;
          for (const auto& [name, content] : before) {
            EXPECT_EQ(left[name], content) << name;
            left.erase(name);
          }
          ASSERT_EQ(left.size(), 1u);
          EXPECT_TRUE(isReplaceLeftover(left.begin()->first)) << left.begin()->first;
          continue;
        }
        EXPECT_EQ(after, before);
      }
    }
  }
}

// A batch of files that hold one state together, a file over an old one, a new
// file and a file over another old one, in each way the last can fail: all
// are replaced or none is, and nothing is left beside them. A write that fails
// (the file size limit stands in for a full disk) fails the batch before any
// file is in place; a placing that fails (the last target is a mount point,
// which no name can replace) gives the first two back. Only where the file
// system cannot swap two names does a file replaced before such a failure stay.
TEST(FileIo, FilesReplacedTogetherAreAllReplacedOrNone) {
  constexpr rlim_t SizeLimit = 16 << 10;
  const std::string tooLarge = test::randomBytes(4 * SizeLimit, 5);
  using Condition = std::function<bool(const std::string& last)>;
  const Condition none = [](const std::string&) { return true; };
  const Condition mountPoint = [](const std::string& last) {
    return test::enterMountNamespace().empty() && mount(last.c_str(), last.c_str(), nullptr, MS_BIND, nullptr) == 0;
  };
  const struct {
    const char* what;
    std::string lastData;
    bool folderAtLast;
    Condition condition;  // set up in the child that replaces
    bool swapping;        // whether the file system can swap two names
    bool replaced;
    bool firstStays;      // whether the first file stays replaced though the batch failed
  } cases[] = {
      {"all fit", "new two", false, none, true, true, false},
      {"the last does not fit", tooLarge, false, none, true, false, false},
      {"the last target is a folder", "new two", true, none, true, false, false},
      {"the last cannot be put in place", "new two", false, mountPoint, true, false, false},
      {"all fit, without swapping", "new two", false, none, false, true, false},
      {"the last does not fit, without swapping", tooLarge, false, none, false, false, false},
      {"the last cannot be put in place, without swapping", "new two", false, mountPoint, false, false, true},
  };
  for (bool unnamed : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (unnamed ? "" : ", without unnamed files"));
      test::ScratchFolder folder;
      const std::string first = folder / "old1.def", fresh = folder / "new.def", last = folder / "old2.def";
      test::writeFile(first, "old one");
      ASSERT_EQ(chmod(first.c_str(), 0640), 0);
      if (c.folderAtLast) ASSERT_EQ(mkdir(last.c_str(), 0755), 0);
      else test::writeFile(last, "old two");
      const auto before = test::folderContent(folder.path());
      const std::optional<int> status = test::runWithFileSizeLimit(SizeLimit, test::AtSizeLimit::WriteFails, [&] {
        if (!c.condition(last)) return 20;
        if (!unnamed && !refuseUnnamedFiles()) return 21;
        if (!c.swapping && !refuseSwappingNames()) return 22;
        const FileReplacement batch[] = {{first, "new one"}, {fresh, "new file"}, {last, c.lastData}};
        return replaceFilesTogether(batch) ? 1 : 0;
      });
      EXPECT_EQ(status, c.replaced ? 1 : 0);
      auto expected = before;
      if (c.replaced) {
        expected = {{"old1.def", "new one"}, {"new.def", "new file"}, {"old2.def", "new two"}};
        EXPECT_EQ(modeOf(first) & 07777, 0640u) << "a replaced file keeps its mode";
      }
      if (c.firstStays) expected["old1.def"] = "new one";
      EXPECT_EQ(test::folderContent(folder.path()), expected);
    }
  }
}

// A batch of files that hold one state together, killed at each step of its
// writing and placing (a kill or a power loss at that moment), then the start
// that follows, which sweeps the folder: the folder holds all the old files or
// all the new ones, and nothing beside them. Also where the file system has
// no unnamed files or cannot swap two names, and where the last file cannot
// be put in place (its target is a mount point), so that the batch gives the
// others back, and the kill may fall in the middle of that. (Without swapping,
// what was placed before such a failure stays placed, even without a kill.)
TEST(FileIo, FilesReplacedTogetherAreAllOldOrAllNewAfterAKillAtAnyStep) {
  for (bool unnamed : {true, false}) {
    for (bool swapping : {true, false}) {
      for (bool lastFails : {false, true}) {
        if (lastFails && !swapping) continue;
        SCOPED_TRACE(std::string(unnamed ? "" : "without unnamed files, ") + (swapping ? "" : "without swapping, ") +
                     (lastFails ? "the last cannot be put in place" : ""));
        int kills = 0, mixedOnDisk = 0, mixedAfter = 0, ended = 0;
        for (int step = 1; ended == 0 && step < 200; ++step) {
          test::ScratchFolder folder;
          const std::string first = folder / "old1.def", fresh = folder / "new.def", last = folder / "old2.def";
          test::writeFile(first, "old one");
          test::writeFile(last, "old two");
          test::writeFile(folder / "notes.txt", "the user's");
          const auto before = test::folderContent(folder.path());
          auto after = before;
          after["old1.def"] = "new one", after["new.def"] = "new file", after["old2.def"] = "new two";
          const std::optional<int> status = test::runKilledAtStep(
              step,
              [&] {
                if (lastFails && (!test::enterMountNamespace().empty() ||
                                  mount(last.c_str(), last.c_str(), nullptr, MS_BIND, nullptr) != 0))
                  return 20;
                if (!unnamed && !refuseUnnamedFiles()) return 21;
                return !swapping && !refuseSwappingNames() ? 22 : 0;
              },
              [&] {
                const FileReplacement batch[] = {{first, "new one"}, {fresh, "new file"}, {last, "new two"}};
                return replaceFilesTogether(batch) ? 0 : 1;
              });
          ended = status != 1000 + SIGKILL;
          if (ended) {
            EXPECT_EQ(status, lastFails ? 1 : 0);
          }
          kills += !ended;
          auto onDisk = test::folderContent(folder.path());
          const int newOnDisk = (onDisk["old1.def"] == "new one") + (onDisk["new.def"] == "new file") +
                                (onDisk["old2.def"] == "new two");
          mixedOnDisk += newOnDisk > 0 && newOnDisk < 3;
          removeReplaceLeftovers(folder.path());
          const auto now = test::folderContent(folder.path());
          EXPECT_TRUE(now == before || now == after) << "step " << step;
          if (ended) {
            EXPECT_EQ(now, lastFails ? before : after) << "the batch that ended";
          }
          mixedAfter += now != before && now != after;
        }
        EXPECT_EQ(ended, 1) << "the batch ends within 200 steps";
        EXPECT_GT(mixedOnDisk, 0) << "some kill fell between two placings";
        EXPECT_EQ(mixedAfter, 0) << mixedAfter << " of " << kills << " kills left a mix";
      }
    }
  }
}

// Putting a file back where the user had it: the whole content or nothing, the
// name replaced as a name.
TEST(FileIo, PlacingAFileReplacesTheNameWhateverStoodThere) {
  test::ScratchFolder folder;
  mode_t mask = umask(0);
  umask(mask);

  std::string fresh = folder / "fresh.exe";
  ASSERT_TRUE(placeFile(fresh, "new"));
  EXPECT_EQ(test::readFile(fresh), "new");
  EXPECT_EQ(modeOf(fresh) & 07777, 0666 & ~mask) << "the usual mode of a new file";

  std::string existing = folder / "existing.exe";
  test::writeFile(existing, "a longer old content");
  ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
  ASSERT_TRUE(placeFile(existing, "short"));
  EXPECT_EQ(test::readFile(existing), "short");
  EXPECT_EQ(modeOf(existing) & 07777, 0640u) << "a replaced file keeps its mode";

  std::string elsewhere = folder / "elsewhere.exe", link = folder / "link.exe";
  test::writeFile(elsewhere, "what the link names");
  ASSERT_EQ(symlink(elsewhere.c_str(), link.c_str()), 0);
  ASSERT_TRUE(placeFile(link, "placed"));
  EXPECT_TRUE(S_ISREG(modeOf(link))) << "the link itself is replaced";
  EXPECT_EQ(test::readFile(link), "placed");
  EXPECT_EQ(test::readFile(elsewhere), "what the link names");

  std::string longName = folder / std::string(250, 'n');
  ASSERT_TRUE(placeFile(longName, "long")) << "a name near the limit still has room beside it";
  EXPECT_EQ(test::readFile(longName), "long");

  EXPECT_FALSE(placeFile(folder / "missing/file.exe", "x")) << "the folder is not created";
  std::filesystem::create_directory(folder / "sub");
  EXPECT_FALSE(placeFile(folder / "sub", "x")) << "a folder is not replaced";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 6) << "no file left beside";
}

TEST(FileIo, PlacingRefusesAFileThatMayNotBeWritten) {
  test::ScratchFolder folder;
  std::string target = folder / "kept.exe";
  test::writeFile(target, "kept");
  {
    test::LockedFile lock(target);
    ASSERT_TRUE(lock.locked());
    EXPECT_FALSE(placeFile(target, "replaced"));
  }
  EXPECT_EQ(test::readFile(target), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace
}  // namespace korvale::platform
