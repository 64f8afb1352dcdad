#pragma once

#include <string_view>

namespace korvale {

// One engine library carried in the program's data, as the build embedded it.
struct EngineImageRow {
  const char* fileName;  // "Pellix.dll" …; null ends the table
  const char* begin;
  const char* end;
};
extern const EngineImageRow engineImageRows[];

// The carried image of the engine file `fileName`; empty when the program carries none.
std::string_view engineImage(std::string_view fileName);

}  // namespace korvale
