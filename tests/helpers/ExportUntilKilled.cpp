// A publishing pack export that stops part-way and waits to be killed, for
// the tests of what such an export leaves behind.
//
//   ExportUntilKilled PACKAGE DESTINATION STEP
//
// Renders the 16:9 video of a one-shot project whose take is
// PACKAGE/media/takes/take.mov into the pack DESTINATION, and stops for good
// at STEP: "encoding" stops while the video is being encoded (a few frames
// are in the file), any other value before the exporter's step of that name
// ("video", "manifest.json", "move", …). When it stops it writes "stopped" and a line
// break to its output.

#include "OvenquillExport/PublishingPackExporter.h"
#include "OvenquillExport/support/PackFixtures.h"
#include "OvenquillExport/support/TestPlans.h"

#include <QGuiApplication>

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

using namespace ovenquill;

namespace {

[[noreturn]] void stop() {
    std::fputs("stopped\n", stdout);
    std::fflush(stdout);
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: ExportUntilKilled PACKAGE DESTINATION STEP\n", stderr);
        return 2;
    }
    // The overlay's text is drawn with the application's fonts.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    const std::filesystem::path package = argv[1];
    const std::filesystem::path destination = argv[2];
    const std::string step = argv[3];

    ProductionProject project;
    project.identity.id = Uuid::random();
    project.recipe = testing::lemonTartRecipe();
    project.shotPlan.shots.clear();
    project.exportSettings.videoAspects = {VideoAspect::landscape16x9};
    Shot shot;
    shot.id = Uuid::random();
    shot.purpose = ShotPurpose::instruction;
    shot.title = "Mix";
    project.shotPlan.shots.push_back(shot);
    Take take;
    take.id = Uuid::random();
    take.shotID = shot.id;
    take.relativeMediaPath = "media/takes/take.mov";
    take.duration = testing::seconds(1);
    project.takes.push_back(take);
    EditDecision decision;
    decision.id = Uuid::random();
    decision.shotID = shot.id;
    decision.selectedTakeID = take.id;
    decision.trimIn = testing::seconds(0);
    decision.trimOut = testing::seconds(1);
    project.editDecisions.push_back(decision);

    PublishingPackServices services;
    services.beforeEncodingFrame = [&](VideoAspect, int64_t frame) {
        if (step == "encoding" && frame == 8) stop();
    };
    services.beforeStep = [&](std::string_view name) {
        if (name == step) stop();
    };
    try {
        PublishingPackExporter::exportPack(project, testing::makePreset(), package, destination, {}, {}, services);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fputs("finished\n", stdout);
    return 0;
}
