#pragma once

// The Support section of the settings: what the program would report about
// itself, the recent crash reports, creating a local support bundle (with or
// without copies of those crash reports) and a way to write to support. The
// page writes nothing itself: the model's support actions make the bundle.

#include "OvenquillApp/Model/StudioModel.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace ovenquill {

class BrandButton;
class MiddleElidedLabel;
class SymbolView;
class ToggleSwitch;

class SupportSettings : public QWidget {
    Q_OBJECT
public:
    // The crash-report option starts off.
    explicit SupportSettings(StudioModel& model, QWidget* parent = nullptr);

    // Whether the next bundle includes copies of the recent crash reports.
    bool includeCrashReports() const { return includeCrashReports_; }

    // The address "Email Support" writes to, and its mailto link.
    static constexpr const char* supportEmailAddress = "support@ovenquill.example";
    static QUrl supportMailURL();
    // How links are opened; the desktop's handler unless set (tests).
    void setLinkOpener(std::function<void(const QUrl&)> opener) { openLink_ = std::move(opener); }

    // Looks the crash reports and the model's values up again.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeSummaryCard(const QString& name, const QString& title, const QString& symbol, const QColor& tint,
                             const std::array<QString, 3>& labels, const std::array<QString, 3>& roles,
                             SymbolView** symbolOut, QLabel** titleOut);
    void rebuildCrashList(const std::vector<std::filesystem::path>& reports);

    StudioModel& model_;
    bool includeCrashReports_ = false;
    std::function<void(const QUrl&)> openLink_;

    SymbolView* crashCardSymbol_ = nullptr;
    QLabel* crashCardTitle_ = nullptr;
    ToggleSwitch* includeSwitch_ = nullptr;
    QVBoxLayout* crashArea_ = nullptr;
    QPointer<QWidget> crashList_;
};

}  // namespace ovenquill
