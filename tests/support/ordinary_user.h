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

// Gives a file or folder to that user when the tests run as root, and lets the
// user pass through every folder above it up to the run directory.
void handToOrdinaryUser(const std::string& path);

}  // namespace korvale::test
