#pragma once

// Bringing an imported recipe into the open project: routing pasted text and
// files to their importers, checking a recipe webpage, and applying a draft.
// Network work runs as jobs of the model (see StudioJob.h); their results are
// used only while the project they were started for is still open.

#include "OvenquillApp/Model/StudioModelPart.h"

#ifndef Q_MOC_RUN
#include "OvenquillImport/RecipeImportDraft.h"
#endif

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace ovenquill {

class StudioJob;

class RecipeImport final : public StudioModelPart {
    Q_OBJECT

public:
    // The largest finished-dish photo a webpage import downloads.
    static constexpr std::size_t maximumImportedPhotoBytes = 20'000'000;

    explicit RecipeImport(StudioModel& model) : StudioModelPart(model) {}

    // Warnings of the last applied recipe import.
    const std::vector<ImportWarning>& importWarnings() const { return importWarnings_; }
    // A recipe import is being applied.
    bool importInProgress() const { return importInProgress_; }

    // Imports pasted text as a job: JSON-LD when it starts with "{" or "[",
    // plain text otherwise. Nothing is returned when no package is open
    // (refused at once).
    StudioJob* importPastedSource(std::string_view text);
    // Lets the user pick a recipe file (the panel starts in the projects
    // folder), then imports it.
    StudioJob* presentRecipeFilePanel();
    // Reads a recipe file as a job and applies it.
    StudioJob* importRecipeFile(const std::filesystem::path& file);
    // Fetches and parses a recipe webpage for review as a job; the
    // completion gets the draft, or nothing when it failed or was cancelled
    // (a failure's error shows). Nothing is returned when the address is
    // refused at once.
    StudioJob* previewWebpage(std::string_view address,
                              const std::function<void(std::optional<RecipeImportDraft>)>& completion);
    // Applies a previewed webpage draft and, when asked, downloads its
    // finished-dish photo as a job; the completion runs when all is done.
    // The job is returned while the photo downloads.
    StudioJob* applyWebpageImport(const RecipeImportDraft& draft, bool importFeaturedImage,
                                  std::function<void()> completion = {});
    // Applies a draft to the open package. True when the recipe was replaced.
    bool apply(const RecipeImportDraft& draft, std::string_view suggestedExtension);

    // Forgets the last import's warnings (another project is shown).
    void clearImportWarnings() { setImportWarnings({}); }

signals:
    void importWarningsChanged();
    void importInProgressChanged();

private:
    void setImportWarnings(std::vector<ImportWarning> value) {
        assign(this, importWarnings_, std::move(value), &RecipeImport::importWarningsChanged);
    }
    // Refuses an import while no package is open; true when refused.
    bool refuseWithoutPackage(ImportSourceKind kind);
    void setImportInProgress(bool value) {
        assign(this, importInProgress_, value, &RecipeImport::importInProgressChanged);
    }

    std::vector<ImportWarning> importWarnings_;
    bool importInProgress_ = false;
};

}  // namespace ovenquill
