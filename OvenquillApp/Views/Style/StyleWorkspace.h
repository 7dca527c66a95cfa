#pragma once

// The page on which the user chooses the open project's visual preset: one
// card per loaded preset with a rendered preview of it applied to the open
// recipe, the current preset marked, a button that installs preset files and
// the controls of the project's default transition.

#include "OvenquillApp/Model/StudioModel.h"

#include <QString>
#include <QWidget>

#include <map>
#include <set>
#include <string>

class QVBoxLayout;

namespace ovenquill {

class AdaptiveGridLayout;
class PresetThemeThumbnail;
class ButtonBox;
class TransitionControls;

namespace StyleRules {
// The badge of a preset's card: none for an included preset, "PERSONAL" for
// the installed signature preset, "CUSTOM" for any other installed one.
QString badge(const std::string& presetID, const std::set<std::string>& localPresetIDs);
inline constexpr const char* signaturePresetID = "com.marrowby.signature";
}  // namespace StyleRules

class StyleWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit StyleWorkspace(StudioModel& model, QWidget* parent = nullptr);

    // The card of a preset (tests), or nullptr.
    ButtonBox* card(const std::string& presetID) const;
    // The controls of the project's default transition.
    TransitionControls* transitionControls() const { return transition_; }

private:
    struct Card {
        ButtonBox* button = nullptr;
        PresetThemeThumbnail* thumbnail = nullptr;
        QWidget* selected = nullptr;
    };

    void rebuildCards();
    void refreshCards();

    StudioModel& model_;
    QVBoxLayout* column_ = nullptr;
    QWidget* grid_ = nullptr;
    AdaptiveGridLayout* gridLayout_ = nullptr;
    QWidget* emptyNote_ = nullptr;
    TransitionControls* transition_ = nullptr;
    std::map<std::string, Card> cards_;
};

}  // namespace ovenquill
