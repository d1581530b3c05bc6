/*
 * Runs the poster editor through program_main, passing the factory, not a built program.
 */
#include "editor/editor_program.h"

int main(int argc, char** argv) { return pq::program_main(argc, argv, pq::editor::make_editor); }
