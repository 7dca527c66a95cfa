#pragma once

// What the studio model asks of the desktop's file manager. The application
// uses the freedesktop services; tests use a fake.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

namespace ovenquill {

// A move to the Trash that did not happen; what() says why.
class TrashError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FileManagerService {
public:
    // Whether the item was shown.
    using RevealDone = std::function<void(bool shown)>;

    virtual ~FileManagerService() = default;
    // Shows the item selected in the file manager. Nothing is opened. Returns
    // at once; `done` is called once, later, on the calling thread, with
    // false when nothing answered, so the item was not shown.
    virtual void reveal(const std::filesystem::path& item, RevealDone done) = 0;
    // Moves the file or folder to the user's Trash. Throws TrashError.
    virtual void moveToTrash(const std::filesystem::path& item) = 0;
};

// reveal: org.freedesktop.FileManager1.ShowItems on the session bus; when
// no file manager is there (or it refuses), the containing folder is opened
// with xdg-open, and its exit status says whether that worked. A file manager
// that is there but answers late counts as showing the item. Both run without
// blocking the calling thread, whose event loop delivers the answer.
// moveToTrash: the freedesktop Trash (QFile::moveToTrash).
class DesktopFileManagerService : public FileManagerService {
public:
    DesktopFileManagerService();
    // The bus asked first and the program that opens a folder (tests).
    DesktopFileManagerService(QDBusConnection bus, QString folderOpener);
    ~DesktopFileManagerService() override;

    void reveal(const std::filesystem::path& item, RevealDone done) override;
    void moveToTrash(const std::filesystem::path& item) override;

    // How long a file manager is waited for on the bus before it counts as
    // showing the item, and how long the folder opener may run before it
    // counts as showing the folder.
    static constexpr int busTimeoutMilliseconds = 3000;
    static constexpr int openerTimeoutMilliseconds = 10000;

private:
    void openFolder(const std::filesystem::path& folder, RevealDone done);

    QDBusConnection bus_;
    QString folderOpener_;
    // Parent of the calls and processes in flight: they end with the service.
    std::unique_ptr<QObject> pending_;
};

}  // namespace ovenquill
