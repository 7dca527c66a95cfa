#pragma once

// One active project of the recipe library: its picture, production stage,
// title, description and last change, with every action on it (open, show
// in the file manager, mark as published or not, archive, remove from the
// library or move to the Trash after a confirmation). It shows a snapshot of
// the library entry and changes things only through the studio model.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"

#include <QPointer>

class QAction;
#include <QMessageBox>
class QVBoxLayout;

namespace ovenquill {

class CapsuleBadge;
class ElidedLabel;
class LinesLabel;
class RecipeCardArtwork;
class SymbolView;

class RecipeLibraryCard : public ButtonBox {
    Q_OBJECT
public:
    RecipeLibraryCard(StudioModel& model, const RecipeLibraryEntry& entry, QWidget* parent = nullptr);

    // Shows a newer snapshot of the same package.
    void setEntry(const RecipeLibraryEntry& entry);
    const RecipeLibraryEntry& entry() const { return entry_; }

    bool isCurrent() const;
    RecipeCardArtwork* artwork() const { return artwork_; }
    // The remove confirmation while it is shown.
    QMessageBox* removeConfirmation() const { return confirmation_; }

    // The clock the relative time is measured with (tests).
    void setNow(std::function<Date()> now);

private:
    void refresh();
    void refreshCurrent();
    void confirmRemove();

    StudioModel& model_;
    RecipeLibraryEntry entry_;
    std::function<Date()> now_;

    RecipeCardArtwork* artwork_ = nullptr;
    CapsuleBadge* openBadge_ = nullptr;
    QWidget* seal_ = nullptr;
    ElidedLabel* title_ = nullptr;
    LinesLabel* description_ = nullptr;
    CapsuleBadge* stage_ = nullptr;
    ElidedLabel* modified_ = nullptr;
    BrandButton* publish_ = nullptr;
    QVBoxLayout* buttons_ = nullptr;
    std::function<void()> togglePublished_;
    QAction* publishAction_ = nullptr;
    QPointer<QMessageBox> confirmation_;
};

}  // namespace ovenquill
