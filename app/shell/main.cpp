/*
 * Hands the whole run to programMain and returns its exit code.
 */
#include "app/shell/startup.h"

int main() { return korvale::programMain(); }
