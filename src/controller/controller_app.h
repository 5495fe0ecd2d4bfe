#pragma once

// The Controller process from start to end.

namespace vb::controller
{

// Unit initialisation: the Controller's own tool identifier, the shared settings buffer
// (reset to its defaults when no live Controller is registered) and the tool-window registry.
void InitialiseControllerUnits();

// The whole life of the Controller process; returns the exit code.
int RunController(int argc, char **argv);

} // namespace vb::controller
