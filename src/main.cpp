#include "shell/startup.hpp"

// Command-line arguments are ignored.
int main() { shell::run(); }
