#pragma once

#include <string>

#include "platform/text_encoding.h"

// Replies of the file-reputation service as the tests write them: UTF-8 in the
// source, GBK on the wire.
namespace korvale::test {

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
