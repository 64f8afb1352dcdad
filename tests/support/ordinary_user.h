#pragma once

#include <functional>
#include <string>

// File permissions decide only for an ordinary user: root reads and writes
// every file whatever its mode. Tests of what a user may not read or write run
// their step in a child process that has an ordinary user's rights.
namespace korvale::test {

// The user and group such a child runs as when the tests run as root ("nobody").
inline constexpr unsigned OrdinaryUser = 65534;

// Runs `body` in a child process with an ordinary user's rights (a test run as
// root gives its rights up in the child) and answers the body's result; a
// child that does not end within a minute is killed and fails the test.
int asOrdinaryUser(const std::function<int()>& body);

// Runs `body` on the calling thread with an ordinary user's rights to files and
// answers its result: a test run by root gives up, for the body, the thread's
// file system user and group and with them its power over every file; threads
// that the body starts inherit them. For steps that start threads or paint:
// a forked child of a process with threads may do neither safely.
int withOrdinaryUsersFileRights(const std::function<int()>& body);

// Gives a file or folder to that user when the tests run as root, and lets the
// user pass through every folder above it up to the run directory.
void handToOrdinaryUser(const std::string& path);

}  // namespace korvale::test
