#pragma once

// "Create a Recipe Project": asks for the recipe name and the projects
// folder, shows where the package will be written and asks the studio model
// to create and open the project. A refused creation keeps the sheet open
// (the model shows why); success or "Cancel" close it and clear the model's
// presentation flag. Each presentation is a new sheet with an empty name.

#include "OvenquillApp/Model/StudioModel.h"

#include <QDialog>

class QLineEdit;

namespace ovenquill {

class BrandButton;
class SheetPathLabel;

class NewRecipeSetupSheet : public QDialog {
    Q_OBJECT
public:
    explicit NewRecipeSetupSheet(StudioModel& model, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    BrandButton* createButton() const { return create_; }
    // The package path shown, or empty while the preview is hidden.
    QString previewPath() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void createRecipe();
    void cancel();

    StudioModel& model_;
    QLineEdit* name_ = nullptr;
    QWidget* preview_ = nullptr;
    SheetPathLabel* previewPath_ = nullptr;
    BrandButton* create_ = nullptr;
};

}  // namespace ovenquill
