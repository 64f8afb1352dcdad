#pragma once

// The two bundle commands of the tools page; GUI thread.
namespace korvale::app {

// "病毒库导出": every "*.def" file of "Def" into one bundle on the desktop; no
// bundle at all when one of them cannot be read.
void exportDefinitions();

// "病毒库导入": a chosen bundle merged into or written over the files of "Def";
// the learning engine reads its stores again afterwards, whatever the user chose.
void importDefinitions();

}  // namespace korvale::app
