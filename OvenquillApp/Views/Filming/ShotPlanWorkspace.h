#pragma once

// The "Filming Plan" page: the planned shots of the open project as cards,
// the four plan metrics, syncing, rebuilding and adding shots, and the setup
// pane of the selected shot with its way to the record page.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QBoxLayout;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace ovenquill {

class BrandButton;
class ElidedLabel;
class GrowingTextEdit;
class LinesLabel;
class RoundedBox;
class SymbolView;

// The reference picture of a shot: the linked step's photo, else the
// recipe's featured image, else the purpose symbol on a warm gradient.
class ShotReferenceView : public QWidget {
    Q_OBJECT
public:
    ShotReferenceView(StudioModel& model, QWidget* parent = nullptr);
    void setShot(const Shot& shot);
    // Whether a picture is shown (rather than the purpose symbol).
    bool showsPicture() const { return !picture_.isNull(); }
    QString symbol() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StudioModel& model_;
    ShotPurpose purpose_ = ShotPurpose::custom;
    QImage picture_;
};

class ShotPlanCard : public ButtonBox {
    Q_OBJECT
public:
    ShotPlanCard(StudioModel& model, QWidget* parent = nullptr);

    // Shows the shot at its 1-based position in the plan.
    void setShot(const Shot& shot, int number, bool isSelected, bool canMoveUp, bool canMoveDown);
    const Uuid& shotID() const { return shotID_; }
    QMenu* menu() const { return menu_; }

private:
    StudioModel& model_;
    Uuid shotID_;
    QLabel* number_;
    ShotReferenceView* reference_;
    ElidedLabel* title_;
    QLabel* purpose_;
    QLabel* removed_;
    // At most two lines, the second cut with an ellipsis.
    LinesLabel* prompt_;
    QLabel* framing_;
    QLabel* orientation_;
    QLabel* length_;
    SymbolView* statusIcon_;
    QLabel* status_;
    QToolButton* menuButton_;
    QMenu* menu_;
    QAction* moveUp_;
    QAction* moveDown_;
    QAction* keepCustom_;
};

// The setup pane of one shot; every edit goes straight into the open
// project's shot, saved by the autosave.
class ModernShotSetupPanel : public QWidget {
    Q_OBJECT
public:
    ModernShotSetupPanel(StudioModel& model, const Uuid& shotID, std::function<void()> onOpenCamera,
                         QWidget* parent = nullptr);

    const Uuid& shotID() const { return shotID_; }
    // Shows the model's values where they differ from the controls.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The steps that build the panel, top to bottom.
    QHBoxLayout* buildHeader(QWidget* content);
    QWidget* buildOrphanBox(QWidget* content);
    void addNameAndPrompt(QVBoxLayout* column, QWidget* content);
    void addPickers(QVBoxLayout* column, QWidget* content);
    void addLengthAndNotes(QVBoxLayout* column, QWidget* content);
    QWidget* buildFooter(std::function<void()> onOpenCamera);
    void fitFooter();

    const Shot* shot() const;

    StudioModel& model_;
    Uuid shotID_;
    QLabel* takeCount_;
    RoundedBox* orphanBox_;
    QLineEdit* title_;
    GrowingTextEdit* prompt_;
    QComboBox* framing_;
    QComboBox* orientation_;
    QComboBox* sound_;
    QLabel* length_;
    QSlider* lengthSlider_;
    GrowingTextEdit* notes_;
    QBoxLayout* footerRow_ = nullptr;
    BrandButton* importRecording_ = nullptr;
};

class ShotPlanWorkspace : public QWidget {
    Q_OBJECT
public:
    ShotPlanWorkspace(StudioModel& model, std::function<void(const Uuid&)> onOpenCamera, QWidget* parent = nullptr);

    // The page came on screen: fixes the selection and scrolls to it.
    void appeared();

    ShotPlanCard* card(const Uuid& shotID) const;
    QScrollArea* list() const { return list_; }
    ModernShotSetupPanel* setupPanel() const { return setup_; }
    QMessageBox* rebuildConfirmation() const { return confirmation_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The summary cards give way to the shot list and Shot Setup on a low
    // window.
    void fitSummary();
    void refresh();
    void refreshMetrics();
    void refreshCards();
    void refreshSetup();
    void resetSelectionAndScroll();
    void confirmRebuild();

    StudioModel& model_;
    std::function<void(const Uuid&)> onOpenCamera_;
    QLayout* header_ = nullptr;
    QWidget* summary_ = nullptr;
    std::map<QString, QLabel*> metricValues_;
    QScrollArea* list_;
    QWidget* listContent_;
    QVBoxLayout* cardColumn_;
    std::map<Uuid, ShotPlanCard*> cards_;
    QWidget* rightPane_;
    QVBoxLayout* rightLayout_;
    QWidget* emptyState_ = nullptr;
    ModernShotSetupPanel* setup_ = nullptr;
    QPointer<QMessageBox> confirmation_;
    Uuid projectID_;
    std::size_t shotCount_ = 0;
};

}  // namespace ovenquill
