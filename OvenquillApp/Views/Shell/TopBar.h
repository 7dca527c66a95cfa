#pragma once

// The strip above the workspace area: the library search field and the
// "Open", "Save" and "New Recipe" buttons.

#include "OvenquillApp/Model/StudioModel.h"

#include <QWidget>

class QLineEdit;

namespace ovenquill {

class BrandButton;
class ButtonBox;

class BrasswickTopBar : public QWidget {
    Q_OBJECT
public:
    // The search text belongs to the main window: the top bar shows the text
    // it is given and reports every keystroke through searchTextEdited.
    BrasswickTopBar(StudioModel& model, const QString& searchText, QWidget* parent = nullptr);

    void setSearchText(const QString& text);
    QLineEdit* searchField() const { return search_; }

signals:
    void searchTextEdited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StudioModel& model_;
    QLineEdit* search_ = nullptr;
    BrandButton* save_ = nullptr;
};

}  // namespace ovenquill
