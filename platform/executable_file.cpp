#include "platform/executable_file.h"

#include <elf.h>
#include <sys/stat.h>

#include <cstring>
#include <optional>

#include "platform/file_io.h"
#include "platform/run_directory.h"

namespace korvale::platform {

namespace {

// The fields that tell which machines run a file; both ELF classes begin alike.
struct ElfIdentity {
  unsigned char ident[EI_NIDENT];
  std::uint16_t type;
  std::uint16_t machine;
};

std::optional<ElfIdentity> readIdentity(const std::string& path) {
  InputFile in(path);
  ElfIdentity identity;
  if (!in.isOpen() || in.read(&identity, sizeof identity) != sizeof identity) return std::nullopt;
  if (std::memcmp(identity.ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
  return identity;
}

}  // namespace

bool isExecutableForThisMachine(const std::string& path) {
  static const std::optional<ElfIdentity> own = readIdentity(programFile());
  std::optional<ElfIdentity> file = readIdentity(path);
  if (!own || !file) return false;
  // Read in this machine's byte order: a file of the other order differs in EI_DATA already.
  return file->ident[EI_CLASS] == own->ident[EI_CLASS] && file->ident[EI_DATA] == own->ident[EI_DATA] &&
         file->ident[EI_VERSION] == EV_CURRENT && file->machine == own->machine && (file->type == ET_EXEC || file->type == ET_DYN);
}

bool takeFileMode(const std::string& path, const std::string& model) {
  struct stat modelStatus;
  if (stat(model.c_str(), &modelStatus) != 0) return false;
  return chmod(path.c_str(), modelStatus.st_mode & 07777) == 0;
}

}  // namespace korvale::platform
