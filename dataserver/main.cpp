// tarvo-server: the data server that ships with Tarvo.
#include "dataserver/ServerMain.h"

#include <iostream>

#include <unistd.h>

int main(int argc, char** argv)
{
    return DataServer::ServerMain(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                                  ::isatty(STDOUT_FILENO) == 1);
}
