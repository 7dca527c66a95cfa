#pragma once

// What the studio model asks of the desktop's file manager. The application
// uses the freedesktop services; tests use a fake.

#include <filesystem>
#include <stdexcept>

namespace ovenquill {

// A move to the Trash that did not happen; what() says why.
class TrashError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FileManagerService {
public:
    virtual ~FileManagerService() = default;
    // Shows the item selected in the file manager. Nothing is opened. False
    // when nothing answered, so the item was not shown.
    virtual bool reveal(const std::filesystem::path& item) = 0;
    // Moves the file or folder to the user's Trash. Throws TrashError.
    virtual void moveToTrash(const std::filesystem::path& item) = 0;
};

// reveal: org.freedesktop.FileManager1.ShowItems on the session bus, falling
// back to opening the containing folder. moveToTrash: the freedesktop Trash
// (QFile::moveToTrash).
class DesktopFileManagerService : public FileManagerService {
public:
    bool reveal(const std::filesystem::path& item) override;
    void moveToTrash(const std::filesystem::path& item) override;
};

}  // namespace ovenquill
