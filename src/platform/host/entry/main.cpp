// vestrik: the lock as a Linux terminal program. Like the DOS program it
// takes no arguments (any that are given are ignored) and of its
// environment reads only PATH.
#include "src/control/main_flow.h"

int main() { vestrikMain(); }
