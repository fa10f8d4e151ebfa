// VESTRIK.COM: the start-up code hands over to the lock's main flow.
#include "src/control/main_flow.h"

extern "C" [[noreturn]] void comMain() { vestrikMain(); }
