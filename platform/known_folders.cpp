/*
 * Finds folder locations on a Linux-style desktop from the environment variables HOME, TMPDIR and
 * XDG_CONFIG_HOME, and from the user-dirs.dirs file in the config folder. Results carry no
 * trailing slash, and empty means the folder could not be told.
 */
#include "platform/known_folders.h"

#include <cstdlib>

#include "platform/file_io.h"

namespace korvale::platform {

namespace {

// An unset variable and an empty one both give the empty string, so callers treat them alike.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// A lone "/" is kept so the root stays a path; "/home/a//" becomes "/home/a".
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A non-empty XDG_CONFIG_HOME wins, else $HOME/.config; empty when neither is set.
std::string configHome() {
  std::string config = variable("XDG_CONFIG_HOME");
  if (!config.empty()) return withoutTrailingSlash(config);
  std::string home = variable("HOME");
  return home.empty() ? std::string() : withoutTrailingSlash(home) + "/.config";
}

// The value of XDG_DESKTOP_DIR in user-dirs.dirs, with "$HOME" expanded.
std::string desktopFromUserDirs(const std::string& home) {
  std::optional<std::string> text = readWholeFile(configHome() + "/user-dirs.dirs");
  if (!text) return {};
  const std::string key = "XDG_DESKTOP_DIR=";
  std::size_t at = 0;
  // Only a match at the start of a line counts; one inside another line, such as after a "#", is
  // skipped and the search goes on.
  while ((at = text->find(key, at)) != std::string::npos) {
    if (at == 0 || (*text)[at - 1] == '\n') break;
    at += key.size();
  }
  if (at == std::string::npos) return {};
  std::size_t end = text->find('\n', at);
  std::string value = text->substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  // With home "/home/a", "$HOME/Desk" becomes "/home/a/Desk"; a value that is then empty or not
  // absolute gives empty, so desktopFolder falls back.
  if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
  return value.empty() || value.front() != '/' ? std::string() : withoutTrailingSlash(value);
}

}  // namespace

// Names match case-sensitively; any other name gives empty.
std::string environmentFolder(const std::string& name) {
  if (name == "userprofile") return withoutTrailingSlash(variable("HOME"));
  if (name == "windir") return "/usr";
  if (name == "appdata") return configHome();
  if (name == "temp") {
    std::string temp = variable("TMPDIR");
    return temp.empty() ? "/tmp" : withoutTrailingSlash(temp);
  }
  return {};
}

std::string desktopFolder() {
  std::string home = withoutTrailingSlash(variable("HOME"));
  std::string desktop = desktopFromUserDirs(home);
  if (!desktop.empty()) return desktop;
  return home.empty() ? std::string() : home + "/Desktop";
}

}  // namespace korvale::platform
