#include "run/run_loop.hpp"

int main() { return tabulon::runTabulon(); }
