#pragma once

// An engine export: a C symbol whose name is the export's Chinese name (UTF-8),
// the only kind of symbol an engine library makes visible.
#define KORVALE_EXPORT extern "C" __attribute__((visibility("default")))
