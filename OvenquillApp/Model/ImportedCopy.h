#pragma once

// The hidden copy an import makes inside the package before it is moved to
// its final name. It is removed when this value goes away still holding it,
// so a dropped result (a stop, a failure, another project opened, the job
// deleted with the model) leaves no file behind, whenever the drop happens
// and on whichever thread.

#include <filesystem>

namespace ovenquill {

class ImportedCopy {
public:
    explicit ImportedCopy(std::filesystem::path temporary) : temporary_(std::move(temporary)) {}
    ImportedCopy(ImportedCopy&& other) noexcept;
    ImportedCopy& operator=(ImportedCopy&&) = delete;
    ImportedCopy(const ImportedCopy&) = delete;
    ImportedCopy& operator=(const ImportedCopy&) = delete;
    ~ImportedCopy() { discard(); }

    const std::filesystem::path& temporary() const { return temporary_; }

    // Removes the copy now, ignoring errors.
    void discard() noexcept;

    // Moves the copy to `destination`, never replacing anything there; the
    // copy is removed when the move fails.
    void moveTo(const std::filesystem::path& destination);

private:
    std::filesystem::path temporary_;
};

}  // namespace ovenquill
