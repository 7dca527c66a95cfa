#include "OvenquillApp/Platform/FileManagerService.h"

#include "OvenquillCore/StorageTestSupport.h"

#include "EventLoopWait.h"
#include "PrivateBus.h"

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

using namespace ovenquill;
namespace fs = std::filesystem;

namespace {

// Points the freedesktop data folder (and so the Trash) into the test's folder.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const fs::path& folder) {
        // previous_ stays empty when the variable was not set, which lets the destructor tell
        // "unset" from "set to an empty string" and restore either one.
        if (const char* old = std::getenv("XDG_DATA_HOME")) previous_ = old;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~ScopedDataHome() {
        if (previous_) {
            setenv("XDG_DATA_HOME", previous_->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }

private:
    std::optional<std::string> previous_;
};

// Makes one folder the whole of PATH for the test's length.
class ScopedPath {
public:
    // The old value is replaced and not extended, so a program outside this folder cannot be found
    // by name while the object lives.
    explicit ScopedPath(const fs::path& folder) {
        if (const char* old = std::getenv("PATH")) previous_ = old;
        setenv("PATH", folder.c_str(), 1);
    }
    ~ScopedPath() {
        if (previous_) {
            setenv("PATH", previous_->c_str(), 1);
        } else {
            unsetenv("PATH");
        }
    }

private:
    std::optional<std::string> previous_;
};

// A file manager on the bus: it answers ShowItems as told and keeps the
// items it was asked to show.
class FakeFileManagerObject : public QDBusVirtualObject {
public:
    bool answers = true;
    // Still busy when the caller stops waiting: no answer at all.
    bool silent = false;
    // Collects the items of each ShowItems call, including calls that are then refused or left
    // unanswered.
    QStringList shown;

    QString introspect(const QString&) const override {
        return "<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
               "<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method></interface>";
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false tells Qt that the message was not handled here.
        if (message.member() != "ShowItems") return false;
        shown << message.arguments().value(0).toStringList();
        // Returning true without sending anything marks the call as handled, so Qt sends no error
        // on its own and the caller waits until its time runs out. This is tested before answers,
        // which therefore has no effect when silent is set.
        if (silent) return true;
        connection.send(answers ? message.createReply()
                                : message.createErrorReply("org.freedesktop.DBus.Error.Failed", "No window."));
        return true;
    }
};

// An xdg-open of the test's own: it writes its arguments to a log and ends
// with the given status.
void writeFakeOpener(const fs::path& folder, int exitStatus) {
    fs::create_directories(folder);
    const fs::path script = folder / "xdg-open";
    // Each argument goes on its own line, and appending means a second run would show up in the
    // log. The log is written before the exit, so a failing opener leaves its trace too. The shell
    // is named by its full path and printf is built into it, so the script works with a PATH that
    // holds only this folder. The temporary stream closes the file at the end of the statement,
    // before it can be run.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << (folder / "opened.log").string() << "\"\nexit "
                          << exitStatus << "\n";
    fs::permissions(script, fs::perms::owner_all);
}

// A file that does not exist gives an empty string, which is how the test sees that xdg-open was
// not run.
std::string readLog(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(DesktopFileManagerService, SaysWhetherTheItemWasShown) {
    enum class Bus { none, noFileManager, fileManagerShows, fileManagerFails, fileManagerLate };
    struct Case {
        const char* name;
        Bus bus;
        std::optional<int> opener;  // the fake xdg-open's exit status; none: there is no xdg-open
        bool shown;
        bool openerRuns;
    };
    // In the first case the opener would exit with 1, so an answer of true can only have come from
    // the file manager on the bus.
    const std::vector<Case> cases = {
        {"the file manager on the bus shows it", Bus::fileManagerShows, 1, true, false},
        {"the file manager refuses, xdg-open opens the folder", Bus::fileManagerFails, 0, true, true},
        // Past the wait it is slow, not absent: the folder is not opened a
        // second time.
        {"the file manager answers after the wait", Bus::fileManagerLate, 0, true, false},
        {"no file manager on the bus, xdg-open opens the folder", Bus::noFileManager, 0, true, true},
        {"no file manager on the bus, xdg-open finds no method", Bus::noFileManager, 3, false, true},
        {"no file manager on the bus and no xdg-open", Bus::noFileManager, std::nullopt, false, false},
        {"no bus, xdg-open opens the folder", Bus::none, 0, true, true},
        {"no bus, xdg-open fails", Bus::none, 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        // The leading dash could be taken for an option if the bare name were passed on; the
        // expected arguments are file URLs, which do not start with a dash.
        const fs::path item = folder.path() / "Recipes" / "-dal.ovenquill";
        fs::create_directories(item);
        const fs::path bin = folder.path() / "bin";
        if (c.opener) {
            writeFakeOpener(bin, *c.opener);
        } else {
            // The folder exists but is empty, so PATH stays valid and the lookup of xdg-open finds
            // nothing.
            fs::create_directories(bin);
        }
        FakeFileManagerObject fileManager;  // outlives the bus connection that serves it
        // Started before PATH is narrowed below, since the test's bin folder holds no dbus-daemon.
        ovenquill::testing::PrivateBus privateBus;
        ASSERT_TRUE(privateBus.isRunning()) << "dbus-daemon could not be started";
        // Only the test's folder on PATH, so no real xdg-open answers.
        ScopedPath path(bin);
        const bool onBus =
            c.bus == Bus::fileManagerShows || c.bus == Bus::fileManagerFails || c.bus == Bus::fileManagerLate;
        fileManager.answers = c.bus == Bus::fileManagerShows;
        fileManager.silent = c.bus == Bus::fileManagerLate;
        if (onBus) {
            QDBusConnection owner = privateBus.connect("owner");
            // The object is registered before the service name is taken, so a caller that sees the
            // name also finds the object.
            ASSERT_TRUE(owner.registerVirtualObject("/org/freedesktop/FileManager1", &fileManager));
            ASSERT_TRUE(owner.registerService("org.freedesktop.FileManager1"));
        }
        // The address leads to no socket, which gives a connection that is not connected. In the
        // other cases "studio" is a connection separate from "owner", so the call really crosses
        // the bus.
        QDBusConnection bus = c.bus == Bus::none
                                  ? QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "none")
                                  : privateBus.connect("studio");

        // A list and not a single flag, so a callback that runs twice is noticed.
        std::vector<bool> answers;
        {
            DesktopFileManagerService service(bus, "xdg-open");
            service.reveal(item, [&](bool shown) { answers.push_back(shown); });
            // The answer never comes before reveal returns.
            EXPECT_TRUE(answers.empty());
            ASSERT_TRUE(ovenquill::testing::waitForEvents([&] { return !answers.empty(); }, 20000));
            // Gives a second answer time to arrive while the service and its callback still exist.
            ovenquill::testing::settle();
        }
        EXPECT_EQ(answers, std::vector<bool>{c.shown});
        if (onBus) {
            EXPECT_EQ(fileManager.shown,
                      QStringList{QUrl::fromLocalFile(QString::fromStdString(item.string())).toString()});
        }
        // xdg-open is given the containing folder as a file URL.
        EXPECT_EQ(
            readLog(bin / "opened.log"),
            c.openerRuns
                ? QUrl::fromLocalFile(QString::fromStdString(item.parent_path().string())).toString().toStdString() +
                      "\n"
                : "");
        // Qt keeps a connection under its name until it is disconnected, and two of the cases use
        // the name "none".
        if (c.bus == Bus::none) QDBusConnection::disconnectFromBus("none");
    }
}

TEST(DesktopFileManagerService, MovesAPackageIntoTheUsersTrash) {
    TestFolder folder;
    // Has to be in place before the move, so that the package lands in the test's Trash and not in
    // the user's own.
    ScopedDataHome dataHome(folder.path() / "data");
    fs::create_directories(folder.path() / "data");
    fs::path package = folder.path() / "Doomed.ovenquill";
    writeTestFile(package / "project.json", "{}");

    DesktopFileManagerService service;
    service.moveToTrash(package);
    EXPECT_FALSE(fs::exists(package));
    // The Trash keeps the item itself under files and a matching .trashinfo record under info. The
    // package is a folder, so finding project.json inside shows that its contents moved along.
    EXPECT_TRUE(fs::exists(folder.path() / "data" / "Trash" / "files" / "Doomed.ovenquill" / "project.json"));
    EXPECT_TRUE(fs::exists(folder.path() / "data" / "Trash" / "info" / "Doomed.ovenquill.trashinfo"));

    try {
        // The first call has moved the package away, so the same path now names nothing and the
        // service must throw.
        service.moveToTrash(package);
        FAIL() << "a missing package was moved";
    } catch (const TrashError& error) {
        EXPECT_STREQ(error.what(), "“Doomed.ovenquill” could not be moved to the Trash because it does not exist.");
    }
}
