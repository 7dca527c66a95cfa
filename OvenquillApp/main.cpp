#include "OvenquillApp/Views/Shell/OvenquillApp.h"

int main(int argc, char** argv) { return ovenquill::OvenquillApp::main(argc, argv); }
