/*
 * Finds an embedded engine image by exact file name, walking the table up to its null row.
 */
#include "app/shell/engine_images.h"

namespace korvale {

std::string_view engineImage(std::string_view fileName) {
  for (const EngineImageRow* row = engineImageRows; row->fileName; ++row)
    if (fileName == row->fileName) return {row->begin, static_cast<std::size_t>(row->end - row->begin)};
  return {};
}

}  // namespace korvale
