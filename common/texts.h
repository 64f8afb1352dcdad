#pragma once

#include <cstdint>
#include <string>

namespace korvale {

// Every text, path and file content of the system; UTF-8 on this platform.
using SystemText = std::string;

// The MD5 of a file's content as 32 lower-case hexadecimal characters.
using Md5Text = std::string;

// The MD5 of empty content: what the hash engine answers for an empty or
// unreadable file, and what the rest of the system skips.
inline constexpr char EmptyDataMd5[] = "d41d8cd98f00b204e9800998ecf8427e";

// A verdict: "name|type|level".
using VerdictText = std::string;
inline constexpr char SafeVerdict[] = "|安全文件|0";
inline constexpr char SafeType[] = "安全文件";
inline constexpr char SuspiciousType[] = "可疑文件";
inline constexpr char VirusType[] = "病毒文件";

// The mode argument of the learning engine's 学习引擎.
enum LearnMode : std::int32_t {
  LearnMalicious = 0,
  ScoreFile = 1,
  LearnClean = 2,
  UnlearnFile = 3,
};

}  // namespace korvale
