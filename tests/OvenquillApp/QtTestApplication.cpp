// One QApplication for every test of the application library: timers, signal
// spies and widgets need it. Windows are drawn off screen.

#include "OvenquillApp/Model/StudioJob.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "OvenquillAppTests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        // The off-screen platform's screen is 800 x 600; sheets size
        // themselves as on a desktop screen. Tests of a smaller screen say so.
        ovenquill::setAvailableScreenAreaOverride(QRect(0, 0, 1920, 1080));
    }
    void TearDown() override {
        // No job's work outlives the test process's main().
        ovenquill::StudioJob::stopAllAndWait();
        app_.reset();
    }

private:
    std::unique_ptr<QApplication> app_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
