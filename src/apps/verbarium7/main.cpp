/*
 * Starts the Controller application and returns its exit code.
 */
#include "controller/controller_app.h"

int main(int argc, char **argv)
{
    return vb::controller::RunController(argc, argv);
}
