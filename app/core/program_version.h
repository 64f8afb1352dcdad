#pragma once

// This program's version and the date it bears: the update and about pages
// show them, and the update check compares the server's version with it.
namespace korvale {

inline constexpr char ProgramVersion[] = "5.6";
inline constexpr char VersionDate[] = "2014/08/22";

}  // namespace korvale
