// Tarvo's entry point.
#include <cstdio>

int main(int argc, char** argv)
{
    std::printf("Tarvo %d.%d\n", TARVO_VERSION_MAJOR, TARVO_VERSION_MINOR);
    return 0;
}
