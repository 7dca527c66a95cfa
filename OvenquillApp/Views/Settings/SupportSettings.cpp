/*
 * Builds the support page and keeps it in step with the model. The constructor lays out the
 * summary cards, the bundle card and the contact card with empty value labels, and refresh() then
 * fills these by object name. It runs at construction, on each show, after library and session
 * signals, after the switch is toggled and after a bundle is requested. Each run reads the crash
 * reports anew and rebuilds their list. The user's choice to include them lives in
 * includeCrashReports_, and the switch only mirrors it.
 */
#include "OvenquillApp/Views/Settings/SupportSettings.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Settings/SettingsText.h"
#include "OvenquillApp/Views/Settings/SettingsWidgets.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/ScrollingPage.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/WorkspaceHeader.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// A white card with rounded corners and the brand's border.
RoundedBox* makeCard(QWidget* parent, int padding, int spacing, QBoxLayout** layout, bool horizontal = false) {
    auto* card = new RoundedBox(Qt::white, BrasswickBrand::border(), 12, parent);
    // The two layout classes do not convert to each other, so one branch is cast to their shared
    // base to give the expression a type. The caller gets that base pointer and adds its content
    // without caring about the direction.
    QBoxLayout* box = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(card)) : new QVBoxLayout(card);
    box->setContentsMargins(padding, padding, padding, padding);
    box->setSpacing(spacing);
    *layout = box;
    return card;
}

// A title with its symbol, both in one colour.
QWidget* makeSymbolTitle(const QString& title, const QString& symbol, const QFont& font, const QColor& colour,
                         QWidget* parent, SymbolView** symbolOut = nullptr, QLabel** titleOut = nullptr) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new SymbolView(symbol, colour, 16, row);
    icon->setFixedSize(18, 18);
    layout->addWidget(icon);
    auto* label = makePlainLabel(title, font, colour, row);
    layout->addWidget(label);
    layout->addStretch(1);
    // Both outputs are optional. A caller asks for them only when it has to recolour the title
    // later, as the crash card does.
    if (symbolOut) *symbolOut = icon;
    if (titleOut) *titleOut = label;
    return row;
}

}  // namespace

QUrl SupportSettings::supportMailURL() { return QUrl(QString("mailto:") + supportEmailAddress); }

SupportSettings::SupportSettings(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("settings.support");
    // The email button calls through this member at the time of the click, so a function stored
    // later takes effect at once, and an empty one makes the click do nothing.
    openLink_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    const ScrollingPage page = makeScrollingPage(this, 18);
    page.scroll->setAccessibleName("Support");
    page.scroll->setObjectName("support.scroll");
    QWidget* content = page.content;
    QVBoxLayout* column = page.column;

    column->addWidget(new PageHeading("Support & Diagnostics",
                                      "Create a private local report for troubleshooting and release testing.", 5,
                                      PageHeading::Detail::oneLine, content));

    // Summary cards.
    auto* cards = new QHBoxLayout;
    cards->setSpacing(14);
    cards->addWidget(
        makeSummaryCard("appBuild", "App Build", "shippingbox.fill", BrasswickBrand::blue(),
                        {"Version", "Identity", "Status"}, {"version", "identity", "status"}, nullptr, nullptr),
        1, Qt::AlignTop);
    cards->addWidget(
        makeSummaryCard("localProjects", "Local Projects", "externaldrive.fill", BrasswickBrand::green(),
                        {"Active", "Archived", "Open now"}, {"active", "archived", "openNow"}, nullptr, nullptr),
        1, Qt::AlignTop);
    // The one card that keeps pointers to its symbol and title, because refresh() changes their
    // colour with the number of reports.
    cards->addWidget(makeSummaryCard("crashDiscovery", "Crash Discovery", "waveform.path.ecg", BrasswickBrand::green(),
                                     {"Recent reports", "Included", "Upload"}, {"recentReports", "included", "upload"},
                                     &crashCardSymbol_, &crashCardTitle_),
                     1, Qt::AlignTop);
    column->addLayout(cards);

    // The bundle card.
    QBoxLayout* bundle = nullptr;
    auto* bundleCard = makeCard(content, 18, 13, &bundle);
    bundleCard->setObjectName("support.bundle");
    auto* bundleHeader = new QHBoxLayout;
    bundleHeader->setSpacing(16);
    auto* bundleText = new QVBoxLayout;
    bundleText->setSpacing(4);
    bundleText->addWidget(makeSymbolTitle("Create Support Bundle", "doc.badge.gearshape",
                                          textStyleFont(TextStyle::headline), SystemColors::primaryText(), bundleCard));
    auto* bundleDetail = makePlainLabel(
        QString::fromUtf8("The standard report contains app, operating system and project-count diagnostics\u2014never "
                          "recipe text, project paths, photographs, video or audio."),
        textStyleFont(TextStyle::callout), SystemColors::secondaryText(), bundleCard);
    bundleDetail->setWordWrap(true);
    bundleText->addWidget(bundleDetail);
    bundleHeader->addLayout(bundleText, 1);
    auto* create = new BrandButton(QString::fromUtf8("Create Bundle\u2026"), "square.and.arrow.down",
                                   BrandButton::Kind::borderedProminent, BrasswickBrand::orange(), bundleCard);
    create->setObjectName("support.bundle.create");
    // Passes on the stored choice and not the state of the switch, so a choice made earlier still
    // counts while the switch is disabled. The refresh afterwards reads the reports again, as they
    // may have changed in the meantime.
    connect(create, &QAbstractButton::clicked, this, [this] {
        model_.support().createSupportBundle(includeCrashReports_);
        refresh();
    });
    bundleHeader->addWidget(create, 0, Qt::AlignTop);
    bundle->addLayout(bundleHeader);
    bundle->addWidget(new Divider(BrasswickBrand::border(), bundleCard));

    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(12);
    auto* switchText = new QVBoxLayout;
    switchText->setSpacing(3);
    switchText->addWidget(makePlainLabel("Include recent crash reports",
                                         textStyleFont(TextStyle::callout, QFont::DemiBold),
                                         SystemColors::primaryText(), bundleCard));
    auto* switchDetail = makePlainLabel(
        "Optional. Crash reports can contain device information and local file paths, so "
        "review the bundle before sharing it.",
        textStyleFont(TextStyle::caption), SystemColors::secondaryText(), bundleCard);
    switchDetail->setWordWrap(true);
    switchText->addWidget(switchDetail);
    switchRow->addLayout(switchText, 1);
    includeSwitch_ = new ToggleSwitch(BrasswickBrand::green(), bundleCard);
    includeSwitch_->setObjectName("support.bundle.includeCrashReports");
    includeSwitch_->setAccessibleName("Include recent crash reports");
    // The choice must be stored before refresh() runs. That function sets the switch from
    // includeCrashReports_, so with the old value still there it would turn the switch straight
    // back.
    connect(includeSwitch_, &QAbstractButton::toggled, this, [this](bool on) {
        includeCrashReports_ = on;
        refresh();
    });
    switchRow->addWidget(includeSwitch_, 0, Qt::AlignVCenter);
    bundle->addLayout(switchRow);
    // An empty place below the switch. rebuildCrashList puts its current widget here, so the list
    // keeps its position however often it is replaced.
    crashArea_ = new QVBoxLayout;
    crashArea_->setContentsMargins(0, 0, 0, 0);
    bundle->addLayout(crashArea_);
    column->addWidget(bundleCard);

    // The contact card.
    QBoxLayout* contact = nullptr;
    auto* contactCard = makeCard(content, 18, 12, &contact, true);
    contactCard->setObjectName("support.contact");
    auto* contactText = new QVBoxLayout;
    contactText->setSpacing(4);
    contactText->addWidget(makeSymbolTitle("Contact Brasswick Studio", "envelope.fill",
                                           textStyleFont(TextStyle::headline), SystemColors::primaryText(),
                                           contactCard));
    contactText->addWidget(makePlainLabel("Attach the support bundle only after reviewing its contents.",
                                          textStyleFont(TextStyle::caption), SystemColors::secondaryText(),
                                          contactCard));
    contact->addLayout(contactText, 1);
    auto* email = new BrandButton("Email Support", "envelope.fill", BrandButton::Kind::borderedProminent,
                                  BrasswickBrand::orange(), contactCard);
    email->setObjectName("support.contact.email");
    email->setToolTip(supportEmailAddress);
    connect(email, &QAbstractButton::clicked, this, [this] {
        if (openLink_) openLink_(supportMailURL());
    });
    contact->addWidget(email, 0, Qt::AlignVCenter);
    column->addWidget(contactCard);
    column->addStretch(1);

    // Everything the page shows from the model.
    connect(&model_.library(), &RecipeLibrary::libraryEntriesChanged, this, &SupportSettings::refresh);
    connect(&model_.library(), &RecipeLibrary::archivedLibraryEntriesChanged, this, &SupportSettings::refresh);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &SupportSettings::refresh);
    // Has to come last, since refresh() uses the crash card's symbol and title, the switch and the
    // crash area without checking that they exist.
    refresh();
}

QWidget* SupportSettings::makeSummaryCard(const QString& name, const QString& title, const QString& symbol,
                                          const QColor& tint, const std::array<QString, 3>& labels,
                                          const std::array<QString, 3>& roles, SymbolView** symbolOut,
                                          QLabel** titleOut) {
    QBoxLayout* column = nullptr;
    // The page is only the first parent. When the row of cards joins the page's column, Qt moves
    // the cards to the widget which that column lays out, and a search from the page still finds
    // them because it goes through all levels.
    auto* card = makeCard(this, 16, 10, &column);
    card->setObjectName("support.card." + name);
    column->addWidget(
        makeSymbolTitle(title, symbol, textStyleFont(TextStyle::headline), tint, card, symbolOut, titleOut));
    // Labels and roles are paired by position, so both arrays must keep the same order. In the
    // first card, index 1 joins the label "Identity" to the value named "support.value.identity".
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(
            makePlainLabel(labels[i], textStyleFont(TextStyle::caption), SystemColors::secondaryText(), card));
        row->addStretch(1);
        auto* value = new MiddleElidedLabel(QString(), textStyleFont(TextStyle::caption, QFont::Medium),
                                            SystemColors::primaryText(), 1, card);
        value->setObjectName("support.value." + roles[i]);
        value->setAlignment(Qt::AlignRight);
        // A stretch of 3 against the spacer's 1 gives the value the larger share of the free
        // width, so a long identity is shortened later.
        row->addWidget(value, 3);
        column->addLayout(row);
    }
    return card;
}

void SupportSettings::showEvent(QShowEvent* event) {
    // Report files can appear or go while the page is hidden, so they are looked up again before
    // it is seen.
    refresh();
    QWidget::showEvent(event);
}

void SupportSettings::refresh() {
    const SupportActions& support = model_.support();
    // Read once per run, so the count, the tint, the switch and the list all describe the same set
    // of reports even if files change meanwhile.
    std::vector<fs::path> reports = support.recentCrashReports();
    // A role without a label is skipped silently, so a misspelt name shows up as a value that
    // stays empty rather than as a crash.
    auto setValue = [this](const QString& role, const QString& text) {
        if (auto* label = findChild<MiddleElidedLabel*>("support.value." + role)) label->setText(text);
    };
    // The fallback text goes through the same two rows as a real identifier, so neither is left
    // blank.
    QString identity = support.bundleIdentifier() ? qstr(*support.bundleIdentifier()) : QString("Unavailable");
    setValue("version", supportVersionLine(qstr(support.supportAppVersion()), qstr(support.supportAppBuild())));
    setValue("identity", identity);
    setValue("status", supportIdentityStatus(identity));
    setValue("active", QString::number(model_.library().libraryEntries().size()));
    setValue("archived", QString::number(model_.library().archivedLibraryEntries().size()));
    setValue("openNow", model_.session().projectURL() ? "Yes" : "None");
    setValue("recentReports", QString::number(reports.size()));
    // Shows the stored choice, so it can say "Yes" while there are no reports.
    setValue("included", includeCrashReports_ ? "Yes" : "No");
    setValue("upload", "Never automatic");

    // Green means no reports, and a single one is enough to turn the symbol and the title orange.
    QColor tint = reports.empty() ? BrasswickBrand::green() : SystemColors::orange();
    crashCardSymbol_->setColour(tint);
    setLabelColour(crashCardTitle_, tint);
    // Keeps the colour on the card as text in the form "#rrggbb", where it can be read without
    // looking at the symbol or title.
    if (auto* card = findChild<QWidget*>("support.card.crashDiscovery")) card->setProperty("tint", tint.name());

    // The option keeps its value while it cannot be changed.
    includeSwitch_->setEnabled(!reports.empty());
    {
        // Setting a different value would emit toggled, and its handler calls refresh() again.
        // Blocking the signals for this short scope prevents that second run, and they resume when
        // the blocker goes out of scope.
        QSignalBlocker blocker(includeSwitch_);
        includeSwitch_->setChecked(includeCrashReports_);
    }
    rebuildCrashList(reports);
}

void SupportSettings::rebuildCrashList(const std::vector<fs::path>& reports) {
    // The list is replaced as a whole rather than compared row by row. The old one is hidden at
    // once so that two lists never show together, and it is deleted later from the event loop.
    if (crashList_) {
        crashList_->hide();
        crashList_->deleteLater();
    }
    auto* list = new QWidget(this);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    if (reports.empty()) {
        list->setObjectName("support.crashReports.none");
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* icon = new SymbolView("checkmark.circle.fill", BrasswickBrand::green(), 16, list);
        icon->setFixedSize(18, 18);
        row->addWidget(icon);
        row->addWidget(makePlainLabel("No recent Brasswick Studio crash reports were found.",
                                      textStyleFont(TextStyle::callout), BrasswickBrand::green(), list));
        row->addStretch(1);
        column->addLayout(row);
    } else {
        list->setObjectName("support.crashReports.list");
        // Taken once for all rows, so two reports with the same time cannot get different texts
        // because the clock moved on between them.
        QDateTime now = QDateTime::currentDateTime();
        for (const fs::path& report : reports) {
            auto* row = new QWidget(list);
            row->setObjectName("support.crashReports.row");
            // The label shows only the file name, so the full path is kept on the row itself.
            row->setProperty("path", QString::fromStdString(report.string()));
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            auto* icon = new SymbolView("doc.text", SystemColors::secondaryText(), 15, row);
            icon->setFixedSize(16, 16);
            layout->addWidget(icon);
            auto* name = new MiddleElidedLabel(QString::fromStdString(report.filename().string()),
                                               textStyleFont(TextStyle::callout), SystemColors::primaryText(), 1, row);
            name->setObjectName("support.crashReports.name");
            layout->addWidget(name, 1);
            // A report whose date cannot be read still gets its row, just without the date.
            if (auto modified = SupportFileSystem::standard().modificationDate(report)) {
                // Multiplied before the cast, so a fraction of a second, if there is one, is kept
                // as milliseconds: 1.5 gives 1500.
                QDateTime date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(modified->unixSeconds() * 1000));
                auto* when = makePlainLabel(relativeDateText(date, now), textStyleFont(TextStyle::caption),
                                            SystemColors::secondaryText(), row);
                when->setObjectName("support.crashReports.date");
                layout->addWidget(when);
            }
            column->addWidget(row);
        }
        // Belongs to the list and not to the card, so it disappears together with the last report.
        // It acts on the reports as a whole and not on one row.
        auto* reveal = new BrandButton("Show Crash Reports in File Manager", "folder", BrandButton::Kind::bordered,
                                       BrasswickBrand::orange(), list);
        reveal->setObjectName("support.crashReports.reveal");
        connect(reveal, &QAbstractButton::clicked, this, [this] { model_.support().revealCrashReports(); });
        column->addWidget(reveal, 0, Qt::AlignLeft);
    }
    // Remembered so that the next call can remove it. Adding it to the area also moves it from the
    // page to the widget that the area's layout belongs to.
    crashList_ = list;
    crashArea_->addWidget(list);
}

}  // namespace ovenquill
