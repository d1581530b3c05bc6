/*
 * Hands the displayer's factory to program_main, whose result becomes the exit status.
 */
#include "display/display_program.h"

int main(int argc, char** argv) { return pq::program_main(argc, argv, pq::display::make_display); }
