#pragma once

// An archived project of the recipe library, read-only until restored: its
// desaturated picture with the "ARCHIVED" badge, its title and counts, and
// the actions restore, show in the file manager, view details and move to
// the Trash (after a confirmation). "View Details" opens the read-only
// preview of the recipe as it was loaded with the library entry.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"

#include <QDialog>
#include <QPointer>

#include <QMessageBox>

namespace ovenquill {

class ElidedLabel;
class LinesLabel;
class RecipeCardArtwork;

class ArchivedProjectPreview : public QDialog {
    Q_OBJECT
public:
    ArchivedProjectPreview(StudioModel& model, const RecipeLibraryEntry& entry, QWidget* parent = nullptr);
};

class ArchivedRecipeLibraryCard : public ButtonBox {
    Q_OBJECT
public:
    ArchivedRecipeLibraryCard(StudioModel& model, const RecipeLibraryEntry& entry, QWidget* parent = nullptr);

    void setEntry(const RecipeLibraryEntry& entry);
    const RecipeLibraryEntry& entry() const { return entry_; }
    RecipeCardArtwork* artwork() const { return artwork_; }

    // Opens the preview (tapping the card, "View Details").
    void showDetails();
    ArchivedProjectPreview* preview() const { return preview_; }
    QMessageBox* trashConfirmation() const { return confirmation_; }

private:
    void refresh();
    void confirmTrash();

    StudioModel& model_;
    RecipeLibraryEntry entry_;
    RecipeCardArtwork* artwork_ = nullptr;
    ElidedLabel* title_ = nullptr;
    LinesLabel* detail_ = nullptr;
    QPointer<ArchivedProjectPreview> preview_;
    QPointer<QMessageBox> confirmation_;
};

}  // namespace ovenquill
