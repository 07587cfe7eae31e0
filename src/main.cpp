#include "lib/startup.hpp"

// Command-line arguments are ignored.
int main() { lib::run(); }
