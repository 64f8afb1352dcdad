/*
 * Checks isExecutableForThisMachine against this test's own ELF image and against copies patched
 * at single header fields, and checks that takeFileMode copies permission bits from one file to
 * another.
 */
#include "platform/executable_file.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "tests/support/files.h"

namespace korvale::platform {
namespace {

std::string patched(std::string image, std::size_t at, std::string bytes) { return image.replace(at, bytes.size(), bytes); }

TEST(ExecutableFile, OnlyAnElfExecutableForThisMachinePasses) {
  // Byte 18 is the low byte of e_machine; the test picks a machine other than its own.
  std::string own = *readWholeFile(programFile());
  auto machine = static_cast<unsigned char>(own[18]) == EM_X86_64 ? std::string("\x28\x00", 2)   // EM_ARM
                                                                   : std::string("\x3e\x00", 2);  // EM_X86_64
  const struct {
    const char* what;
    std::string content;
    bool passes;
  } cases[] = {
      {"this program", own, true},
      {"a script", "#!/bin/sh\necho new\n", false},
      {"another machine", patched(own, 18, machine), false},
      {"the other class", patched(own, EI_CLASS, own[EI_CLASS] == ELFCLASS64 ? "\x01" : "\x02"), false},
      {"the other byte order", patched(own, EI_DATA, own[EI_DATA] == ELFDATA2LSB ? "\x02" : "\x01"), false},
      {"an object file", patched(own, 16, std::string("\x01\x00", 2)), false},
      {"a cut header", own.substr(0, 12), false},
  };
  test::ScratchFolder folder;
  for (const auto& c : cases) {
    std::string path = folder / c.what;
    test::writeFile(path, c.content);
    EXPECT_EQ(isExecutableForThisMachine(path), c.passes) << c.what;
  }
  // A folder never passes.
  EXPECT_FALSE(isExecutableForThisMachine(folder.path()));
}

TEST(ExecutableFile, TakesTheModeOfTheFileItReplaces) {
  test::ScratchFolder folder;
  test::writeFile(folder / "old", "old");
  test::writeFile(folder / "new", "new");
  ASSERT_EQ(chmod((folder / "old").c_str(), 0750), 0);
  ASSERT_TRUE(takeFileMode(folder / "new", folder / "old"));
  struct stat status {};
  ASSERT_EQ(stat((folder / "new").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0750u);
  // Fails when the file whose mode should be copied does not exist.
  EXPECT_FALSE(takeFileMode(folder / "new", folder / "missing"));
}

}  // namespace
}  // namespace korvale::platform
