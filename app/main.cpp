#include "app/program.h"

int main(int argc, char** argv) { return kv517::app::RunProgram(argc, argv); }
