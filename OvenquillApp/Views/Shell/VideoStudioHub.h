#pragma once

// The Video Studio workspace: a header with a section switch, and below it
// either the no-project placeholder or the page of the chosen section. The
// overview counts the production so far and opens the other sections.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillCore/Json.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string_view>

class QLabel;
class QVBoxLayout;

namespace ovenquill {

class BrandButton;
class SegmentedPicker;

class VideoStudioWorkspace : public QWidget {
    Q_OBJECT
public:
    // The sections; the value of each is its title.
    enum class Section { overview, plan, record, edit, audio, style };

    explicit VideoStudioWorkspace(StudioModel& model, QWidget* parent = nullptr);

    Section section() const { return section_; }
    void setSection(Section section);

    // The filming plan's camera request for a shot: choose the shot, ask for
    // the Record section and show the Video Studio.
    void openCamera(const Uuid& shotID);

    // The number of distinct shots among the project's takes (takes of shots
    // no longer in the plan count too).
    static int capturedShotCount(const ProductionProject& project);

    // The status line of each destination card, in the order Filming Plan,
    // Record, Edit, Audio, Style.
    static std::array<QString, 5> destinationStatuses(const ProductionProject& project, const VisualPreset* preset);

private:
    void openRequestedRecordingIfNeeded();
    void rebuildHeader();
    void rebuildPage();
    QWidget* makeNoProjectPlaceholder();
    QWidget* makeFilmingPage(Section section);
    QWidget* makeOverview();

    StudioModel& model_;
    Section section_ = Section::overview;
    BrandButton* backButton_ = nullptr;
    QLabel* title_ = nullptr;
    SegmentedPicker* picker_ = nullptr;
    QVBoxLayout* pageLayout_ = nullptr;
    QWidget* page_ = nullptr;
};

template <>
struct EnumStrings<VideoStudioWorkspace::Section> {
    using S = VideoStudioWorkspace::Section;
    static constexpr std::array table{
        std::pair{S::overview, std::string_view("Overview")}, std::pair{S::plan, std::string_view("Filming Plan")},
        std::pair{S::record, std::string_view("Record")},     std::pair{S::edit, std::string_view("Edit")},
        std::pair{S::audio, std::string_view("Audio")},       std::pair{S::style, std::string_view("Style")},
    };
};

}  // namespace ovenquill
