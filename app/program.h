#pragma once

namespace kv517::app {

class TKV517f1;

// Runs the start-up sequence of a freshly built window, reporting an error
// it raises in the error box; the window keeps the state reached so far.
void startMainWindow(TKV517f1& window);

// Program entry: toolkit, main window, message loop.
int runProgram(int argc, char** argv);

}  // namespace kv517::app
