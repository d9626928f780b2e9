// Tarvo's entry point; everything it builds comes from the composition root.
#include "program/Composition.h"

int main(int argc, char** argv) { return Tarvo::RunMain(argc, argv); }
