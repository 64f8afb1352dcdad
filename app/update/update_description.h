#pragma once

#include <cstdint>
#include <string>

#include "app/core/program_version.h"

// UpdateDescription: the file "TW_korvale_Version.ini" that the check fetches
// into the update folder, and the texts the page makes of it.
namespace korvale::app {

inline constexpr char DescriptionFileName[] = "TW_korvale_Version.ini";
// A description is a few hundred bytes; a longer one than this fails the check.
inline constexpr std::uint64_t LongestDescription = 1 << 20;

// "Main" of [Version]: the update's version, as the server's bytes.
std::string describedVersion(const std::string& descriptionFile);
// "View" of [Version]: the list of changes, items joined by "||".
std::string describedChanges(const std::string& descriptionFile);
// "Name" of [Download]: the archive's name in the FTP login folder.
std::string describedArchiveName(const std::string& descriptionFile);

// The list box text for a new version: "发现新版本 ", the version,
// ", 更新内容如下:", "\r\n" and each item of the list, then
// "\r\n单击\"开始更新\"以更新本程序". The server's GBK becomes UTF-8 here.
std::string newVersionText(const std::string& version, const std::string& changes);
// The status line for a new version: "发现新版本 " and the version.
std::string newVersionStatus(const std::string& version);

}  // namespace korvale::app
