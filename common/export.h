#pragma once

// An engine export: a C symbol whose name is the export's Chinese name (UTF-8),
// the only kind of symbol an engine library makes visible.
#define KORVALE_EXPORT extern "C" __attribute__((visibility("default")))

namespace korvale {

// The wrapper of an integer or void export: no exception leaves it. One that
// would (an allocation failure, for one) gives the export's `failure` result.
template <typename Result, typename Body>
Result guardedExport(Result failure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

template <typename Body>
void guardedExport(Body body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace korvale
