// Enciphers and deciphers 64 MiB with our DES and with OpenSSL's DES in ECB mode
// in the same run, then quarantines one 64 MiB file and reads it back.
// Run it from a release build; it writes into the run directory's "QZVirBin".

// The low-level DES calls are deprecated in OpenSSL 3 but remain the plain ECB reference.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/quarantine/cipher_block.h"
#include "app/quarantine/content_md5.h"
#include "app/quarantine/des_cipher.h"
#include "app/quarantine/quarantine_password.h"
#include "app/quarantine/quarantine_record.h"
#include "app/quarantine/quarantine_writer.h"
#include "bench/support/bench_support.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"

namespace {

using namespace korvale;
using quarantine::contentMd5;
// 64 MiB is a multiple of 8, so the Size / 8 DES blocks cover every byte and randomBytes leaves no
// unfilled tail.
constexpr std::size_t Size = std::size_t{64} << 20;
constexpr int Rounds = 5;

// Decimal megabytes: 64 MiB is 67.108864 MB, so 0.5 s gives about 134.2 MB/s.
double megabytesPerSecond(double seconds) { return static_cast<double>(Size) / 1e6 / seconds; }

std::vector<std::uint8_t> randomBytes(std::size_t count) {
  // The fixed seed gives the same bytes on every call, so each run enciphers and quarantines the
  // same data.
  std::mt19937_64 generator(20140822);
  std::vector<std::uint8_t> bytes(count);
  // Fills eight bytes per generated word; a final piece shorter than eight bytes would stay zero.
  for (std::size_t i = 0; i + 8 <= count; i += 8) {
    std::uint64_t word = generator();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

// Half random 4 KiB pieces, half text: compresses roughly as a program file does.
std::string mixedContent() {
  std::vector<std::uint8_t> noise = randomBytes(Size);
  std::string content(reinterpret_cast<const char*>(noise.data()), Size);
  const std::string text = "MZ This program cannot be run in DOS mode. kernel32.dll GetProcAddress ";
  // Every other 4 KiB piece, starting at offset 4096 (4096 to 8191, then 12288 to 16383, and so
  // on), is overwritten with the repeated text, so half the pieces are random and half are text.
  for (std::size_t at = 4096; at < Size; at += 8192)
    for (std::size_t i = 0; i < 4096 && at + i < Size; ++i) content[at + i] = text[i % text.size()];
  return content;
}

bool compareDes() {
  const quarantine::DesKeyBytes key = quarantine::foldPasswordKey(quarantine::quarantinePassword());
  const std::vector<std::uint8_t> plain = randomBytes(Size);
  std::vector<std::uint8_t> ours = plain, theirs = plain;

  const quarantine::DesCipher cipher(key);
  DES_cblock reference;
  // OpenSSL gets each key byte with its bit order reversed, for example 0x01 becomes 0x80 and 0x06
  // becomes 0x60; the "identical" line below checks that the two ciphers then agree.
  for (int i = 0; i < 8; ++i) {
    std::uint8_t b = key[i], r = 0;
    for (int bit = 0; bit < 8; ++bit) r = static_cast<std::uint8_t>(r << 1 | (b >> bit & 1));
    reference[i] = r;
  }
  DES_key_schedule schedule;
  // The unchecked call sets the schedule without a parity or weak-key test on the reversed bytes.
  DES_set_key_unchecked(&reference, &schedule);
  // Works in place on `theirs`, one 8-byte ECB block at a time, in the given direction.
  auto openssl = [&](int direction) {
    for (std::size_t at = 0; at < Size; at += 8) {
      auto* block = reinterpret_cast<DES_cblock*>(theirs.data() + at);
      DES_ecb_encrypt(block, block, &schedule, direction);
    }
  };

  // Odd pair counts leave each buffer enciphered once, so the two can be compared.
  std::vector<bench::Pair> encipher = bench::interleavedPairs(
      Rounds, [&] { return bench::timeSeconds([&] { cipher.encipher(ours.data(), Size / 8); }); },
      [&] { return bench::timeSeconds([&] { openssl(DES_ENCRYPT); }); });
  // Both buffers hold ciphertext here; they are compared before deciphering turns them back.
  bool same = ours == theirs;
  std::vector<bench::Pair> decipher = bench::interleavedPairs(
      Rounds, [&] { return bench::timeSeconds([&] { cipher.decipher(ours.data(), Size / 8); }); },
      [&] { return bench::timeSeconds([&] { openssl(DES_DECRYPT); }); });
  // The decipher rounds are also an odd count, so both buffers end as plain text and must match
  // again.
  same = same && ours == theirs;

  std::printf("DES ECB, 64 MiB, %d interleaved pairs; ratio = our time ÷ OpenSSL's (min / median / max):\n", Rounds);
  std::printf("  encipher: ours %8.1f MB/s   OpenSSL %8.1f MB/s   ratio %s\n",
              megabytesPerSecond(bench::oursSpread(encipher).median),
              megabytesPerSecond(bench::referenceSpread(encipher).median),
              bench::formatSpread(bench::ratioSpread(encipher)).c_str());
  std::printf("  decipher: ours %8.1f MB/s   OpenSSL %8.1f MB/s   ratio %s\n",
              megabytesPerSecond(bench::oursSpread(decipher).median),
              megabytesPerSecond(bench::referenceSpread(decipher).median),
              bench::formatSpread(bench::ratioSpread(decipher)).c_str());
  std::printf("  results %s\n", same ? "identical" : "DIFFER");
  return same;
}

bool quarantineEndToEnd() {
  const std::string folder = platform::programFolder();
  platform::ensureDirectory(folder + "/QZVirBin");
  const std::string source = folder + "/quarantine-bench-source.bin";
  const std::string content = mixedContent();
  if (!platform::replaceFile(source, content)) {
    std::printf("cannot write %s\n", source.c_str());
    return false;
  }
  // A fixed moment makes the quarantine file's name known beforehand.
  quarantine::setQuarantineClock([] {
    std::tm t{};
    t.tm_year = 99;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_hour = 1;
    t.tm_min = 2;
    t.tm_sec = 3;
    return t;
  });

  // The suffix follows the fixed clock: 1999, month 1, day 1, 1:02:03, run together without
  // padding. An absent MD5 leaves only the suffix.
  const std::string target = folder + "/QZVirBin/" + contentMd5(content).value_or("") + "_199911123.qzb";
  // Removes a file left by an earlier run, so the size and the read below belong to this run.
  platform::removeFile(target);

  auto start = std::chrono::steady_clock::now();
  int result = quarantine::quarantineFile(source, "病毒文件", "Bench.Quarantine.Generic");
  double writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A missing quarantine file is reported as 0 MiB.
  std::int64_t stored = platform::regularFileSize(target).value_or(0);

  start = std::chrono::steady_clock::now();
  std::optional<quarantine::QuarantineRecord> record = quarantine::readQuarantineRecord(target);
  double readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The round trip passes only when the writer returned 1 and the record's content equals the
  // source byte for byte.
  bool ok = result == 1 && record && record->content == content;
  platform::removeFile(target);
  platform::removeFile(source);

  std::printf("Quarantine of one 64 MiB file (half random, half text), quarantine file %.1f MiB:\n",
              static_cast<double>(stored) / (1 << 20));
  std::printf("  quarantineFile        %6.3f s  %8.1f MB/s\n", writeSeconds, megabytesPerSecond(writeSeconds));
  std::printf("  readQuarantineRecord  %6.3f s  %8.1f MB/s\n", readSeconds, megabytesPerSecond(readSeconds));
  std::printf("  round trip %s\n", ok ? "identical" : "FAILED");
  return ok;
}

}  // namespace

int main() {
  // Both parts run even when the first fails; the exit code is 0 only when both succeed.
  bool same = compareDes();
  bool quarantined = quarantineEndToEnd();
  return same && quarantined ? 0 : 1;
}
