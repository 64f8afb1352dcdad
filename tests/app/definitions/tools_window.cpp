/*
 * Test helpers for the tools-page window: they build paths under the program's run directory,
 * press controls, reset or read the "Def" stores and set the environment the program needs. Every
 * path comes from inRun, so each helper stays inside the run directory. prepareEnvironment has to
 * run before the program starts, because the program reads $HOME and the platform variable when it
 * starts up. storeBytes sums the numbered store files whose names blackStoreBytes and
 * whiteStoreBytes pass to it.
 */
#include "tests/app/definitions/tools_window.h"

#include <QAbstractButton>

#include <cstdlib>

#include "app/core/late_bound_imports.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/run_directory.h"
#include "tests/support/files.h"

namespace korvale::test {

namespace {

// Adds up the sizes of slot files 1 to 12, named like "<stem>7.def" in "Def".
std::size_t storeBytes(const char* stem) {
  std::size_t total = 0;
  for (int slot = 1; slot <= 12; ++slot)
    total += readFile(defFolder() + "/" + stem + std::to_string(slot) + ".def").size();
  return total;
}

}  // namespace

std::string inRun(const std::string& name) { return platform::programFolder() + "/" + name; }
std::string defFolder() { return inRun("Def"); }
std::string desktop() { return inRun("home/Desktop"); }

void click(platform::ui::Control* button) { qobject_cast<QAbstractButton*>(button->widget())->click(); }

void emptyDefinitions() {
  // The entries are removed first, so that the learning initialisation after them finds no stores.
  for (const auto& entry : platform::listFolder(defFolder())) removeTree(defFolder() + "/" + entry.name);
  call学习初始化();
}

std::map<std::string, std::string> defContent() {
  std::map<std::string, std::string> content;
  for (const auto& entry : platform::listFolder(defFolder())) content[entry.name] = readFile(defFolder() + "/" + entry.name);
  return content;
}

std::size_t blackStoreBytes() { return storeBytes("Orvund"); }
std::size_t whiteStoreBytes() { return storeBytes("WhiteLrn"); }

void prepareEnvironment() {
  // The offscreen platform lets the window run without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Never the user's own folders: the desktop is $HOME/Desktop inside the run directory.
  for (const char* folder : {"home", "home/Desktop", "appdata"}) platform::ensureDirectory(inRun(folder));
  setenv("HOME", inRun("home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", inRun("appdata").c_str(), 1);
}

}  // namespace korvale::test
