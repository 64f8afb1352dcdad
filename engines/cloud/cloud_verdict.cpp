#include "engines/cloud/cloud_verdict.h"

#include "engines/cloud/cloud_form.h"
#include "engines/cloud/decimal_text.h"
#include "engines/cloud/gbk_text.h"
#include "engines/cloud/http_request.h"
#include "engines/cloud/service_host.h"
#include "engines/cloud/text_between.h"
#include "common/host_program.h"
#include "platform/text_encoding.h"

namespace korvale::quilmer {

namespace {

bool isEmptyDataMd5(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text == EmptyDataMd5;
}

// The service may write the level in full-width characters (A3 A1 to A3 FE for
// "!" to "~", A1 A1 for the space); they count as their ASCII forms.
int levelOf(std::string_view text) {
  std::string ascii;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = characterLength(text, i);
    unsigned char lead = static_cast<unsigned char>(text[i]);
    unsigned char trail = length == 2 ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (length == 2 && lead == 0xA3 && trail >= 0xA1)
      ascii += static_cast<char>(trail - 0x80);
    else if (length == 2 && lead == 0xA1 && trail == 0xA1)
      ascii += ' ';
    else
      ascii.append(text.substr(i, length));
    i += length;
  }
  return leadingInteger(ascii);
}

// What follows the last "/"; a single "/" at the very end does not count.
std::string_view lastSegment(std::string_view malware) {
  if (!malware.empty() && malware.back() == '/') malware.remove_suffix(1);
  std::size_t slash = malware.rfind('/');
  return slash == std::string_view::npos ? malware : malware.substr(slash + 1);
}

}  // namespace

VerdictText verdictOfReply(const std::string& reply) {
  int level = levelOf(textBetween(reply, "<e_level>", "</e_level>"));
  std::string serviceClass = textBetween(reply, "<class><![CDATA[", "]]></class>");
  std::string malware = replaceText(textBetween(reply, "<malware><![CDATA[", "]]></malware>"), "qvm", "Kvo");

  std::string type;
  if (trimBlanks(malware).empty())
    type = SafeType;
  else if (trimBlanks(serviceClass).empty())
    type = VirusType;
  else
    type = platform::gbkToUtf8(serviceClass);
  if (containsText(malware, "Win32.w2b.ui")) type = SuspiciousType;

  return platform::gbkToUtf8(lastSegment(malware)) + "|" + type + "|" + std::to_string(level);
}

TextResult queryCloudVerdict(const std::string& md5) {
  if (isEmptyDataMd5(md5)) return TextResult::constant(SafeVerdict);
  // Once the program's window has closed, or the scan that asks was stopped, no
  // lookup starts, and one that runs ends at once.
  if (engine::hostEnding()) return TextResult::constant(SafeVerdict);
  // The service reads GBK; an argument that GBK cannot carry goes as it came.
  std::string asSent = trimBlanks(platform::utf8ToGbk(md5).value_or(md5));
  std::string url = serviceHost() + ServicePage;
  std::string method = "POST";
  std::string body = cloudForm(asSent);
  std::string reply = httpRequest(url, &method, nullptr, nullptr, &body, nullptr);
  if (engine::hostEnding()) return TextResult::constant(SafeVerdict);
  return TextResult::made(verdictOfReply(reply));
}

}  // namespace korvale::quilmer
