#pragma once

// The sheet in which one ingredient is written or corrected: plain text
// fields and two switches, filled once from the request. Each field shows as
// much of its text as it takes and keeps the rest in the draft, as the
// recipe pages' fields do. It writes nothing
// itself: a successful save hands the finished ingredient to `onSave`.

#include "OvenquillApp/Views/Recipes/IngredientDraft.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace ovenquill {

class BrandButton;
class ButtonBox;
class FieldTextBinding;
class InlineNotice;
class ToggleSwitch;

class IngredientEditorSheet : public QDialog {
    Q_OBJECT
public:
    IngredientEditorSheet(IngredientEditorRequest request, std::function<void(const Ingredient&)> onSave,
                          QWidget* parent = nullptr);

    // What a single-line field takes around its text: the 1-point border
    // and 9-point padding of its style and the line edit's own 2-point
    // margin on each side, and the caret.
    static constexpr int lineFieldChrome = 2 * (1 + 9 + 2) + 1;

    const IngredientEditorRequest& request() const { return request_; }
    const IngredientDraft& draft() const { return draft_; }
    // The message of the last failed save; empty when there was none.
    QString validationMessage() const;

    // Builds the ingredient; on success hands it on and closes the sheet.
    void save();

private:
    QLayout* buildHeader();
    QWidget* buildForm();
    void buildIngredientSection(QVBoxLayout* formColumn, QWidget* form);
    void buildComponentSection(QVBoxLayout* formColumn, QWidget* form);
    void buildGuidanceSection(QVBoxLayout* formColumn, QWidget* form);
    QWidget* buildFooter();
    QLineEdit* addLineInput(QVBoxLayout* into, const QString& objectName, const QString& label,
                            const QString& placeholder, bool required, std::string IngredientDraft::*field);
    void refreshControls();
    // Fills a field from the draft and shows what its binding says.
    void watch(FieldTextBinding* binding);

    IngredientEditorRequest request_;
    std::function<void(const Ingredient&)> onSave_;
    IngredientDraft draft_;

    QLineEdit* unit_ = nullptr;
    FieldTextBinding* unitBinding_ = nullptr;
    std::vector<ButtonBox*> measures_;
    ToggleSwitch* toTaste_ = nullptr;
    ToggleSwitch* asNeeded_ = nullptr;
    InlineNotice* validation_ = nullptr;
    BrandButton* primary_ = nullptr;
};

}  // namespace ovenquill
