// What the Linux main of the configuration tool hands its port
// (port_host.cpp) before the tool runs.
#pragma once

// The command line as main got it; setupArgument reads from it.
void setupArguments(int argc, char** argv);
