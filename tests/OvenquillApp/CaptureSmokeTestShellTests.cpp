// The "--capture-smoke-test" start-up task with synthetic devices: the status
// line reports the size and rate and the program asks to quit with success.

#include "ShellTestSupport.h"

#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Capture/GstCaptureBackend.h"
#include "OvenquillApp/EventLoopWait.h"
#include "OvenquillApp/Views/Shell/StudioView.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

TEST_F(ShellTest, CaptureSmokeTestWithSyntheticDevicesPassesAndQuitsWithSuccess) {
    start();
    auto catalog = SyntheticDeviceCatalog::standard();
    model->filming().setCaptureBackend(std::make_shared<GstCaptureBackend>(catalog));
    model->filming().capture().setSelectedResolution(CaptureResolution::hd720);
    QSignalSpy quit(&view(), &StudioView::quitRequested);
    view().runStartupTask({"--capture-smoke-test"});
    EXPECT_EQ(model->navigation().selection(), StudioModel::Workspace::settings);
    ASSERT_TRUE(quit.wait(30000));
    EXPECT_EQ(quit.front().front().toInt(), 0);
    EXPECT_EQ(model->statusMessage(), "Capture smoke test passed: 1280\u00D7720 at 30 fps.");
    // The camera is off again.
    EXPECT_TRUE(
        testing::waitForEvents([&] { return model->filming().capture().state() == CaptureState::idle; }, 10000));
}

}  // namespace
}  // namespace ovenquill
