#pragma once

#include <stdlib.h>

#include <string>

#include "platform/text_encoding.h"

// The file-reputation service as the tests play it: the library pointed at a
// server of the test, and replies written in UTF-8 that go out in GBK.
namespace korvale::test {

// The library's file name, once KORVALE_CLOUD_HOST names `host`; the library
// reads it when it loads, so this comes before loading it.
inline const char* quilmerServedBy(const std::string& host) {
  setenv("KORVALE_CLOUD_HOST", host.c_str(), 1);
  return "Quilmer.dll";
}

inline std::string gbk(const std::string& utf8) { return platform::utf8ToGbk(utf8).value(); }

inline std::string levelElement(const std::string& level) { return "<e_level>" + level + "</e_level>"; }
inline std::string classElement(const std::string& text) { return "<class><![CDATA[" + text + "]]></class>"; }
inline std::string malwareElement(const std::string& text) {
  return "<malware><![CDATA[" + text + "]]></malware>";
}

// A reply document holding the given elements, in GBK.
inline std::string cloudReply(const std::string& elementsUtf8) {
  return gbk("<?xml version=\"1.0\" encoding=\"GBK\"?><ret><softs><soft><md5>x</md5>" + elementsUtf8 +
             "</soft></softs></ret>");
}

}  // namespace korvale::test
