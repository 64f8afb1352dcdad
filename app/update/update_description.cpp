#include "app/update/update_description.h"

#include "platform/ini_file.h"
#include "platform/text_encoding.h"

namespace korvale::app {

namespace {

constexpr std::size_t ValueBufferSize = 10240;

std::string value(const std::string& file, const char* section, const char* key, const char* fallback) {
  return platform::readProfileString(file, section, key, fallback, ValueBufferSize);
}

// "\r\n" before each item; an empty piece after the last "||" is no item.
std::string changeLines(const std::string& changes) {
  std::string lines;
  for (std::size_t start = 0; start < changes.size();) {
    std::size_t end = changes.find("||", start);
    if (end == std::string::npos) end = changes.size();
    lines += "\r\n" + changes.substr(start, end - start);
    start = end + 2;
  }
  return lines;
}

}  // namespace

std::string describedVersion(const std::string& descriptionFile) {
  return value(descriptionFile, "Version", "Main", ProgramVersion);
}

std::string describedChanges(const std::string& descriptionFile) {
  return value(descriptionFile, "Version", "View", "");
}

std::string describedArchiveName(const std::string& descriptionFile) {
  return value(descriptionFile, "Download", "Name", "TW_korvale.zip");
}

// Split after the conversion: in GBK a "|" byte can be the second half of a character.
std::string newVersionText(const std::string& version, const std::string& changes) {
  return newVersionStatus(version) + ", 更新内容如下:" + changeLines(platform::gbkToUtf8(changes)) +
         "\r\n单击\"开始更新\"以更新本程序";
}

std::string newVersionStatus(const std::string& version) { return "发现新版本 " + platform::gbkToUtf8(version); }

}  // namespace korvale::app
