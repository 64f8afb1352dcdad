#include "platform/text_encoding.h"

#include <errno.h>
#include <iconv.h>

namespace korvale::platform {

namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD";  // U+FFFD

class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts from `*input` until the input ends or a sequence cannot be
  // converted; advances `*input` past what was converted. Returns errno of the
  // stop, or 0 when the whole input was converted.
  int convert(std::string_view* input, std::string* output) {
    char* in = const_cast<char*>(input->data());
    std::size_t inLeft = input->size();
    char buffer[4096];
    int stop = 0;
    while (inLeft > 0) {
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      std::size_t result = iconv(handle_, &in, &inLeft, &out, &outLeft);
      output->append(buffer, static_cast<std::size_t>(out - buffer));
      if (result != static_cast<std::size_t>(-1)) break;
      if (errno != E2BIG) {
        stop = errno;
        break;
      }
    }
    *input = std::string_view(in, inLeft);
    return stop;
  }

 private:
  iconv_t handle_;
};

bool isLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool isTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
  std::string text;
  Converter converter("UTF-8", "GBK");
  if (!converter.ok()) return text;
  while (!gbk.empty()) {
    if (converter.convert(&gbk, &text) == 0) break;
    // One replacement for the undecodable character: a lead byte with its
    // trail byte is one character, anything else one byte.
    std::size_t skip = gbk.size() >= 2 && isLeadByte(static_cast<unsigned char>(gbk[0])) &&
                               isTrailByte(static_cast<unsigned char>(gbk[1]))
                           ? 2
                           : 1;
    text += Replacement;
    gbk.remove_prefix(skip);
  }
  return text;
}

std::optional<std::string> utf8ToGbk(std::string_view utf8) {
  std::string text;
  Converter converter("GBK", "UTF-8");
  if (!converter.ok() || converter.convert(&utf8, &text) != 0) return std::nullopt;
  return text;
}

}  // namespace korvale::platform
