/*
 * Builds the lookup request body by putting the MD5 in place of the placeholder inside a fixed
 * multipart template.
 */
#include "engines/cloud/cloud_form.h"

#include "engines/cloud/gbk_text.h"

namespace korvale::quilmer {

namespace {

#define BOUNDARY "-------------------------------7d83e2d7a141e"
// Each field ends with a boundary line, so the last field is spelled out by hand to end with the
// closing boundary instead.
#define FIELD(name, value) "Content-Disposition: form-data; name=\"" name "\"\r\n\r\n" value "\r\n" BOUNDARY "\r\n"

constexpr std::string_view Placeholder = "@@@@@@@@@@";

// "\xB7\xE7\xCF\xD5" is "风险" in GBK: the service reads the form as GBK.
constexpr std::string_view Template =
    BOUNDARY "\r\n"
    FIELD("md5s", "@@@@@@@@@@\t10485760 (\xB7\xE7\xCF\xD5)regqq.exe\t\r\n")
    FIELD("format", "XML")
    FIELD("product", "360zip")
    FIELD("combo", "360zip_main")
    FIELD("v", "2")
    FIELD("osver", "5.1")
    FIELD("vk", "5e9f07d4")
    "Content-Disposition: form-data; name=\"mid\"\r\n\r\nc7f1b2946d0e53a8b41f9c6d2e07a5b3\r\n" BOUNDARY "--";

#undef FIELD
#undef BOUNDARY

// Holds the template to the 909 bytes around the MD5 that the header promises callers.
static_assert(Template.size() == 909);

}  // namespace

std::string cloudForm(std::string_view md5) { return replaceText(Template, Placeholder, md5); }

}  // namespace korvale::quilmer
