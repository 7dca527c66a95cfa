#pragma once

// The left column of the main window: the wordmark, one row per workspace,
// the two create actions and a footer naming the open project.

#include "OvenquillApp/Model/StudioModel.h"

#include <QWidget>

#include <functional>
#include <map>

class QLabel;

namespace ovenquill {

class ButtonBox;
class ElidedLabel;
class SymbolView;

// The symbol of a workspace's sidebar row.
QString workspaceSymbol(StudioModel::Workspace workspace);

// The object name of a workspace's row ("sidebar.row.video").
QString sidebarRowName(StudioModel::Workspace workspace);

// One of the sidebar's create actions: a full-width button with a symbol and
// a title, white on the brand orange when prominent.
struct SidebarAction {
    QString title;
    QString icon;
    bool prominent = false;
    std::function<void()> action;

    ButtonBox* makeButton(QWidget* parent) const;
};

class BrasswickSidebar : public QWidget {
    Q_OBJECT
public:
    explicit BrasswickSidebar(StudioModel& model, QWidget* parent = nullptr);

    // The text of the footer's project line.
    QString footerProjectText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void activate(StudioModel::Workspace workspace);
    void updateRows();
    void updateFooter();

    StudioModel& model_;
    struct Row {
        ButtonBox* button;
        SymbolView* symbol;
        QLabel* title;
    };
    std::map<StudioModel::Workspace, Row> rows_;
    ElidedLabel* projectLine_ = nullptr;
};

}  // namespace ovenquill
