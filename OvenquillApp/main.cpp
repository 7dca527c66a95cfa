#include "OvenquillApp/Support/ApplicationInfo.h"
#include "OvenquillApp/Support/CrashReporter.h"
#include "OvenquillApp/Views/Shell/OvenquillApp.h"

int main(int argc, char** argv) {
    // A crash of the program leaves a report the support page can find.
    auto info = ovenquill::ApplicationInfo::compiled();
    ovenquill::CrashReporter::install(ovenquill::CrashReporter::defaultFolder(), info.versionText(), info.buildText());
    return ovenquill::OvenquillApp::main(argc, argv);
}
