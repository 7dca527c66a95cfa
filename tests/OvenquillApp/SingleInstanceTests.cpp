// One window per user: a later launch hands its packages to the instance
// that holds the name on the session bus. Runs against a private bus daemon.

#include "OvenquillApp/Platform/SingleInstance.h"

#include "PrivateBus.h"

#include <QDBusConnection>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace ovenquill {
namespace {

using testing::PrivateBus;

constexpr const char* service = "studio.brasswick.test";

TEST(SingleInstance, ALaterLaunchHandsItsPackagesToTheFirst) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon could not be started";

    SingleInstance first(bus.connect("first"), service);
    QSignalSpy opened(&first, &SingleInstance::openRequested);
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);

    SingleInstance second(bus.connect("second"), service);
    EXPECT_EQ(second.start({"/home/cook/Recipes/dal.ovenquill", "/tmp/a b.ovenquill"}),
              SingleInstance::Role::handedOver);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toStringList(),
              (QStringList{"/home/cook/Recipes/dal.ovenquill", "/tmp/a b.ovenquill"}));

    // A bare launch only brings the window to the front.
    SingleInstance third(bus.connect("third"), service);
    EXPECT_EQ(third.start({}), SingleInstance::Role::handedOver);
    ASSERT_EQ(opened.count(), 2);
    EXPECT_TRUE(opened.at(1).at(0).toStringList().isEmpty());
}

TEST(SingleInstance, TheNameIsFreeAgainWhenTheFirstEnds) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon could not be started";
    {
        SingleInstance first(bus.connect("first"), service);
        ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    }
    SingleInstance next(bus.connect("next"), service);
    EXPECT_EQ(next.start({}), SingleInstance::Role::primary);
}

TEST(SingleInstance, WithoutASessionBusTheProgramRunsAlone) {
    SingleInstance lone(QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "none"), service);
    EXPECT_EQ(lone.start({"/tmp/x.ovenquill"}), SingleInstance::Role::alone);
    QDBusConnection::disconnectFromBus("none");
}

}  // namespace
}  // namespace ovenquill
