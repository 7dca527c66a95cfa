/*
 * Shows the capture controller's state as small widgets, taking words, symbols and ready flags
 * from FilmingRules. The badge paints itself from one stored state, while a health item only
 * displays the value and flag handed to it. The panel joins three items, a privacy button and an
 * error banner: signals of the controller lead to refresh(), which reads the controller again and
 * sets every part anew. The panel holds the controller by reference, so the controller must
 * outlive it. The device help is a separate message box that the privacy button opens.
 */
#include "OvenquillApp/Views/Filming/CaptureHealthViews.h"

#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Views/Filming/FilmingRules.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

namespace ovenquill {

using FilmingRules::displayName;

// --- Badge ---------------------------------------------------------------------------

CaptureStateBadge::CaptureStateBadge(CaptureState state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("capture.badge");
    setFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks pass through the badge to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The state is already stored by the initialiser; this call sets the properties and the size,
    // and comes after setFont() because the size is measured with that font.
    setState(state);
}

// Stores the state first, since text() and sizeHint() read it. The words differ in length, so a
// new state changes the width: updateGeometry() tells a surrounding layout, and adjustSize()
// resizes the badge where no layout does.
void CaptureStateBadge::setState(CaptureState state) {
    state_ = state;
    setProperty("text", text());
    setProperty("symbol", FilmingRules::badgeSymbol(state));
    updateGeometry();
    adjustSize();
    update();
}

QString CaptureStateBadge::text() const { return displayName(state_); }

QSize CaptureStateBadge::sizeHint() const {
    // Across: 10 margin, 12 symbol, 5 gap, the text, 10 margin. paintEvent() uses the same
    // numbers, its text starting at 10 + 12 + 5 = 27, so a change here needs one there. The 12
    // added to the height leaves 6 above and below the text.
    QFontMetrics metrics(font());
    return QSize(10 + 12 + 5 + metrics.horizontalAdvance(text()) + 10, metrics.height() + 12);
}

void CaptureStateBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::white, 0.92));
    // A corner radius of half the height rounds the ends fully, which makes the capsule.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    QColor colour = toneColour(FilmingRules::badgeTone(state_));
    SymbolIcons::paint(painter, QRectF(10, (height() - 12) / 2.0, 12, 12), FilmingRules::badgeSymbol(state_), colour);
    painter.setPen(colour);
    painter.setFont(font());
    painter.drawText(QRectF(27, 0, width() - 27, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- Health item ---------------------------------------------------------------------

HealthItem::HealthItem(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName("capture.health." + title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The empty circle matches ready_ being false at the start; the value label stays empty until
    // the first set().
    icon_ = new SymbolView("circle", SystemColors::secondaryText(), 16, this);
    icon_->setFixedSize(18, 18);
    row->addWidget(icon_);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(makePlainLabel(title, textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this));
    value_ = makePlainLabel(QString(), textStyleFont(TextStyle::callout, QFont::DemiBold), SystemColors::primaryText(),
                            this);
    value_->setObjectName("value");
    column->addWidget(value_);
    row->addLayout(column);
}

// Keeps the flag, the icon and the "ready" property in step, so isReady() and the property give
// the same answer.
void HealthItem::set(const QString& value, bool ready) {
    value_->setText(value);
    ready_ = ready;
    icon_->setSymbol(ready ? "checkmark.circle.fill" : "circle");
    icon_->setColour(ready ? BrasswickBrand::green() : SystemColors::secondaryText());
    setProperty("ready", ready);
}

QString HealthItem::value() const { return value_->text(); }

// --- Health panel --------------------------------------------------------------------

CaptureHealthPanel::CaptureHealthPanel(CaptureController& capture, QWidget* parent)
    : QWidget(parent), capture_(capture) {
    setObjectName("capture.health");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    auto* rowBox = new RoundedBox(Qt::white, BrasswickBrand::border(), 11, this);
    auto* row = new QHBoxLayout(rowBox);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    camera_ = new HealthItem("Camera access", rowBox);
    microphone_ = new HealthItem("Microphone", rowBox);
    preview_ = new HealthItem("Preview", rowBox);
    row->addWidget(camera_);
    row->addWidget(microphone_);
    row->addWidget(preview_);
    // The stretch takes the spare width, holding the three entries at the left and the privacy
    // button at the right edge.
    row->addStretch(1);
    privacy_ = new BrandButton("Open Camera Privacy Settings", QString(), BrandButton::Kind::bordered,
                               BrasswickBrand::orange(), rowBox);
    privacy_->setObjectName("capture.health.privacy");
    // Does both: asks the controller to open the settings, then shows the written help, whatever
    // came of the request.
    connect(privacy_, &QAbstractButton::clicked, this, [this] {
        capture_.openPrivacySettings(CaptureMediaType::video);
        showDeviceAccessHelp(this, CaptureMediaType::video);
    });
    row->addWidget(privacy_);
    column->addWidget(rowBox);

    banner_ = new RoundedBox(withOpacity(SystemColors::red(), 0.06), Qt::transparent, 9, this);
    banner_->setObjectName("capture.health.error");
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(12, 12, 12, 12);
    bannerRow->setSpacing(8);
    auto* warning = new SymbolView("exclamationmark.triangle.fill", SystemColors::red(), 15, banner_);
    warning->setFixedSize(17, 17);
    bannerRow->addWidget(warning, 0, Qt::AlignTop);
    bannerText_ = makePlainLabel(QString(), textStyleFont(TextStyle::callout), SystemColors::red(), banner_);
    bannerText_->setWordWrap(true);
    bannerRow->addWidget(bannerText_, 1);
    column->addWidget(banner_);

    // The listed signals share one signature, which lets a single loop connect them. Each runs the
    // whole refresh(), because one entry can depend on several of them: the camera entry needs
    // both the permission and the device list.
    for (auto signal : {&CaptureController::stateChanged, &CaptureController::authorizationChanged,
                        &CaptureController::selectionChanged, &CaptureController::errorMessageChanged,
                        &CaptureController::devicesChanged}) {
        connect(&capture_, signal, this, &CaptureHealthPanel::refresh);
    }
    // Signals report later changes only, so the first values have to be fetched here.
    refresh();
}

// Reads everything from the controller and keeps no copy, so it may be called at any time and
// repeated without harm.
void CaptureHealthPanel::refresh() {
    auto camera = capture_.cameraAuthorization();
    FilmingRules::HealthValue cameraHealth = FilmingRules::cameraAccessHealth(camera, !capture_.cameras().empty());
    camera_->set(cameraHealth.value, cameraHealth.ready);
    FilmingRules::HealthValue microphoneHealth =
        FilmingRules::microphoneHealth(capture_.selectedMicrophoneID().has_value(), capture_.microphoneAuthorization(),
                                       !capture_.microphones().empty());
    microphone_->set(microphoneHealth.value, microphoneHealth.ready);
    // Only a live preview counts as ready; while starting, the entry shows "Starting" with the
    // empty circle.
    preview_->set(displayName(capture_.state()), capture_.state() == CaptureState::live);
    // Offered only after a refusal; a permission not yet requested does not bring up the button.
    privacy_->setVisible(camera == CaptureAuthorizationState::denied ||
                         camera == CaptureAuthorizationState::restricted);
    const auto& error = capture_.errorMessage();
    banner_->setVisible(error.has_value());
    // The text is emptied along with hiding the banner, so an old message cannot return with the
    // next one.
    bannerText_->setText(error ? QString::fromStdString(*error) : QString());
}

void showDeviceAccessHelp(QWidget* parent, CaptureMediaType type) {
    // open() returns at once, so the box has to live on the heap beyond this function;
    // WA_DeleteOnClose frees it when it is closed. With a parent the box is tied to that widget's
    // top-level window, and a null parent is accepted too.
    auto* box = new QMessageBox(parent ? parent->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle("Brasswick Studio");
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Information);
    if (type == CaptureMediaType::video) {
        box->setText("Camera access is blocked.");
        box->setInformativeText(
            "Check that the camera is connected and that your user account may use it (on most systems, "
            "membership of the \"video\" group), or allow camera access in your desktop's privacy settings. "
            "Then refresh devices.");
    } else {
        box->setText("Microphone access is blocked.");
        box->setInformativeText(
            "Check that the microphone is connected and not muted in your sound settings, or allow microphone "
            "access in your desktop's privacy settings. Then refresh devices.");
    }
    // The reject role lets Escape close the box like the button does.
    box->addButton("OK", QMessageBox::RejectRole);
    box->open();
}

}  // namespace ovenquill
