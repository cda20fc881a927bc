#pragma once

#include <functional>

class Database;

// The program from its start to its end: the platform chosen, the catalogue beside the program opened, the
// main window shown and the events run. prepare, when given, is handed the catalogue before it is opened.
// Returns the program's exit status.
int runProgram(int argc, char** argv, const std::function<void(Database&)>& prepare = {});
