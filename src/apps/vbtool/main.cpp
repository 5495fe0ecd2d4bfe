// The stand-in analysis tool: plays a tool's side of the protocol with the Controller.

#include "vbtool.h"

int main(int argc, char **argv)
{
    return vb::vbtool::Run(argc, argv);
}
