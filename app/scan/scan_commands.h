#pragma once

// The four ways to start a scan: each fills ScanRoots and starts a job.
namespace korvale::app {

// "开始查杀": the checked items of the drive tree (every drive when the root is checked).
void scanSelectedTargets();
// "桌面": the desktop folder, then the user profile's "Desktop" and "桌面".
void scanDesktop();
// "用户": the user profile folder.
void scanUserProfile();
// "系统": the system folder.
void scanSystemFolder();

}  // namespace korvale::app
