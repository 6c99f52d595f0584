/*
 * Hands the arguments to runApplication() and returns its exit code.
 */
#include "startup.h"

int main(int argc, char *argv[])
{
    return runApplication(argc, argv);
}
