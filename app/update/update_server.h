#pragma once

#include <string>

// Where the update comes from: the update server, whose page names the FTP
// account, and the port of that FTP server.
namespace korvale::app {

// Nothing answers at this name, so out of the box every check fails at once.
inline constexpr char DefaultUpdateServer[] = "update.korvale.invalid";
// Names another update server ("host" or "host:port") for tests and operators.
inline constexpr char UpdateServerVariable[] = "KORVALE_UPDATE_HOST";
inline constexpr int DefaultFtpPort = 21;
// The page names the FTP host but cannot carry a port; this replaces 21.
inline constexpr char FtpPortVariable[] = "KORVALE_UPDATE_FTP_PORT";

// Reads both settings once, at start, before any update routine runs.
void loadUpdateServer();
// UpdateServerAddress: "host" or "host:port".
const std::string& updateServerAddress();
int updateFtpPort();

}  // namespace korvale::app
