#pragma once

namespace korvale {

// The three switches Cloud, Learn and Deep live in the check boxes of the page
// "参数配置" and in "QZV_Config.ini" of the run directory (section "Config",
// values "真" on and "假" off; anything missing means on).

// Sets the three boxes from the file; only the value "真" checks a box.
void loadSettings();
// The click handler of "保存配置": writes the three boxes to the file in one
// step and says "配置保存成功", or "配置保存失败" when the write failed.
void saveSettings();

}  // namespace korvale
