// qai_panel: service panel of the QAI8 analog-input unit.
#include "panel_start.h"

int main(int argc, char** argv) { return panels::run_panel(argc, argv, panels::kQaiProgram); }
