/*
 * Runs the menu through program_main, whose result is the exit status.
 */
#include "menu/menu_program.h"

int main(int argc, char** argv) { return pq::program_main(argc, argv, pq::menu::make_menu); }
