#pragma once

// The recipe import sheet. Its main road is a recipe webpage: the user types
// the address, the model fetches and parses it in the background, the sheet
// shows what was found, takes the user's declaration of the right to use
// the source and applies the draft to a new project or to the open one. A
// collapsed section imports pasted text or a local file under the same
// destination rules. Every effect is a call on the studio model.
//
// Only the newest check fills the sheet, and only while the address still
// reads as it did when the check started: an older or stale check that
// finishes later is dropped.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Sheets/SheetRules.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace ovenquill {

class BrandButton;
class StudioJob;
class SegmentedPicker;

class ImportRecipeSheet : public QDialog {
    Q_OBJECT
public:
    explicit ImportRecipeSheet(StudioModel& model, QWidget* parent = nullptr);
    // A check still running is stopped: nothing would show its result.
    ~ImportRecipeSheet() override;

    const std::optional<RecipeImportDraft>& webpageDraft() const { return webpageDraft_; }
    sheets::ImportProjectDestination destination() const { return destination_; }
    ImportRightsBasis rightsBasis() const { return rightsBasis_; }
    bool includeSourceImage() const { return includeSourceImage_; }
    QString projectName() const;

    // Starts the webpage check (the check button, Return in the address).
    void loadPreview();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLayout* buildProjectSection(int width);
    QLayout* buildAddressSection();
    void addSecondaryImport(QVBoxLayout* column, int width);
    bool destinationIsReady() const;
    bool prepareDestination(const std::optional<QString>& suggestedName);
    void importWebpage();
    void importPasted();
    void importFile();
    void finishWhenImported(StudioJob* job);
    void finish();
    void refresh();
    void rebuildReview();
    void setDestination(sheets::ImportProjectDestination destination);
    void setRightsBasis(ImportRightsBasis basis);

    StudioModel& model_;
    std::optional<RecipeImportDraft> webpageDraft_;
    sheets::ImportProjectDestination destination_ = sheets::ImportProjectDestination::newProject;
    ImportRightsBasis rightsBasis_ = ImportRightsBasis::personalReferenceOnly;
    bool includeSourceImage_ = false;
    std::uint64_t checkSequence_ = 0;
    QPointer<StudioJob> checkJob_;
    // The finished-dish photo's download, once the recipe is in.
    QPointer<StudioJob> photoDownload_;
    bool importing_ = false;

    SegmentedPicker* destinationPicker_ = nullptr;
    QWidget* currentProjectBox_ = nullptr;
    QLabel* currentProjectTitle_ = nullptr;
    QWidget* newProjectBox_ = nullptr;
    QLineEdit* projectName_ = nullptr;
    QLineEdit* address_ = nullptr;
    QVBoxLayout* checkHost_ = nullptr;
    BrandButton* checkButton_ = nullptr;
    QVBoxLayout* reviewHost_ = nullptr;
    QWidget* review_ = nullptr;
    QCheckBox* includeImage_ = nullptr;
    QWidget* lockNote_ = nullptr;
    QToolButton* disclosure_ = nullptr;
    QWidget* secondary_ = nullptr;
    QPlainTextEdit* pasted_ = nullptr;
    BrandButton* importPasted_ = nullptr;
    QVBoxLayout* mainHost_ = nullptr;
    BrandButton* mainButton_ = nullptr;
};

}  // namespace ovenquill
