// qao_panel: service panel of the QAO4 analog-output unit.
#include "panel_start.h"

int main(int argc, char** argv) { return panels::run_panel(argc, argv, panels::kQaoProgram); }
