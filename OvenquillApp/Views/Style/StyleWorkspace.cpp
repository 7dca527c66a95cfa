/*
 * Lays out the style page and keeps its preset cards in step with the catalog and the open
 * project. rebuildCards throws all cards away and makes new ones when the list of presets or of
 * local ids changes; refreshCards only updates the selection mark and the previews, and runs after
 * each rebuild and on each project change. A click on a card asks the catalog to select the preset
 * and changes nothing on the card itself: the mark moves when the project reports its change. The
 * map cards_ links the two methods by preset id.
 */
#include "OvenquillApp/Views/Style/StyleWorkspace.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Shared/AdaptiveGridLayout.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/ScrollingPage.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/WorkspaceHeader.h"
#include "OvenquillApp/Views/Shared/TransitionControls.h"
#include "OvenquillApp/Views/Style/PresetThemeThumbnail.h"
#include "OvenquillApp/Views/Style/SlideWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ovenquill {

QString StyleRules::badge(const std::string& presetID, const std::set<std::string>& localPresetIDs) {
    // Membership is tested first, so the signature id alone earns no badge unless it is among the
    // local ids.
    if (!localPresetIDs.count(presetID)) return {};
    return presetID == signaturePresetID ? QString("PERSONAL") : QString("CUSTOM");
}

StyleWorkspace::StyleWorkspace(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("workspace.style");
    const ScrollingPage page = makeScrollingPage(this, 20);
    page.scroll->setAccessibleName("Style");
    page.scroll->setObjectName("style.scroll");
    page.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QWidget* content = page.content;
    column_ = page.column;

    // 1. Header row.
    auto* header = new QHBoxLayout;
    header->setSpacing(20);
    header->addWidget(new WorkspaceHeader("5 · Style", "Choose a reusable visual system",
                                          "Every video format, thumbnail and slide of the publishing pack uses the "
                                          "colours, type and artwork of the style chosen here.",
                                          content),
                      1, Qt::AlignBottom);
    auto* install = new BrandButton("Install Preset…", "square.and.arrow.down", BrandButton::Kind::borderedProminent,
                                    BrasswickBrand::orange(), content);
    install->setObjectName("style.install");
    connect(install, &QAbstractButton::clicked, this, [this] { model_.presetCatalog().presentPresetImportPanel(); });
    header->addWidget(install, 0, Qt::AlignBottom);
    column_->addLayout(header);

    // 2. The project's default transition between shots.
    auto* transitionBox = new RoundedBox(Qt::white, BrasswickBrand::border(), 12, content);
    transitionBox->setObjectName("style.transitionPanel");
    transitionBox->setMaximumWidth(640);
    auto* transitionColumn = new QVBoxLayout(transitionBox);
    transitionColumn->setContentsMargins(16, 16, 16, 16);
    transition_ = new TransitionControls(model_, std::nullopt, transitionBox);
    transition_->setObjectName("style.transition");
    transitionColumn->addWidget(transition_);
    column_->addWidget(transitionBox);

    // 3. The preset grid.
    grid_ = new QWidget(content);
    grid_->setObjectName("style.grid");
    gridLayout_ = new AdaptiveGridLayout(240, 16, 16, grid_);
    column_->addWidget(grid_);
    emptyNote_ = makePlainLabel("No rendering styles are loaded. Install a preset file to add one.",
                                textStyleFont(TextStyle::callout), SystemColors::secondaryText(), content);
    emptyNote_->setObjectName("style.empty");
    column_->addWidget(emptyNote_);
    column_->addStretch(1);

    // Catalog changes can add, remove or alter cards and need a rebuild, while project changes
    // only need a refresh. The signals report later changes only, so the direct call at the end
    // fills the grid for the first time.
    connect(&model_.presetCatalog(), &PresetCatalog::presetsChanged, this, &StyleWorkspace::rebuildCards);
    connect(&model_.presetCatalog(), &PresetCatalog::localPresetIDsChanged, this, &StyleWorkspace::rebuildCards);
    connect(&model_.session(), &ProjectSession::projectChanged, this, &StyleWorkspace::refreshCards);
    connect(&model_.session(), &ProjectSession::projectChanged, transition_, &TransitionControls::refresh);
    connect(&model_.session(), &ProjectSession::projectURLChanged, transition_, &TransitionControls::refresh);
    rebuildCards();
}

// The button returned lives only until the next rebuild, so look it up again rather than keeping
// it.
ButtonBox* StyleWorkspace::card(const std::string& presetID) const {
    auto found = cards_.find(presetID);
    return found == cards_.end() ? nullptr : found->second.button;
}

void StyleWorkspace::rebuildCards() {
    for (auto& [id, card] : cards_) {
        gridLayout_->removeWidget(card.button);
        // The button is deleted only once control is back in the event loop, which lets a handler
        // of its own that is still running finish. Until then it has to be hidden, or it would
        // stay visible among the new cards.
        card.button->hide();
        card.button->deleteLater();
    }
    // emplace below does not replace an existing entry, so without this the map would go on
    // pointing at the buttons being deleted.
    cards_.clear();
    const auto& presets = model_.presetCatalog().presets();
    const auto& local = model_.presetCatalog().localPresetIDs();
    for (const VisualPreset& preset : presets) {
        // The click handler keeps this copy of the id, since the preset it comes from belongs to
        // the catalog's list, which may change during the card's life.
        const std::string id = preset.id.str();
        auto* button = new ButtonBox(grid_);
        button->setObjectName(QString::fromStdString("style.card." + id));
        button->setAccessibleName(qstr(preset.name.str()));
        button->setFill(Qt::white);
        button->setStroke(BrasswickBrand::border());
        button->setCornerRadius(14);
        // Cards of a row share its height; the thumbnail keeps its 16:9 frame.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        button->setSizePolicy(policy);
        auto* cardColumn = new QVBoxLayout(button);
        cardColumn->setContentsMargins(12, 12, 12, 12);
        cardColumn->setSpacing(10);

        // The frame gets the card's width less the 12 pixel margins: a card 264 wide leaves 240,
        // so the picture is 135 high.
        auto* frame = new AspectFrame(16.0 / 9.0, 10, button);
        auto* thumbnail = new PresetThemeThumbnail(model_.media(), frame);
        thumbnail->setObjectName("style.card.thumbnail");
        frame->setContent(thumbnail);
        // The whole card acts as one button, so each child laid over it gets this call; a child
        // added later needs it too, or clicks on it may not select the preset.
        ButtonBox::passClicksThrough(frame);
        ButtonBox::passClicksThrough(thumbnail);
        cardColumn->addWidget(frame);

        auto* nameRow = new QHBoxLayout;
        auto* name = makePlainLabel(qstr(preset.name.str()), textStyleFont(TextStyle::headline),
                                    SystemColors::primaryText(), button);
        name->setObjectName("style.card.name");
        ButtonBox::passClicksThrough(name);
        nameRow->addWidget(name, 1);
        QString badgeText = StyleRules::badge(id, local);
        if (!badgeText.isEmpty()) {
            auto* badge = makePlainLabel(badgeText, textStyleFont(TextStyle::caption2, QFont::Bold),
                                         SystemColors::secondaryText(), button);
            badge->setObjectName("style.card.badge");
            ButtonBox::passClicksThrough(badge);
            nameRow->addWidget(badge, 0, Qt::AlignVCenter);
        }
        cardColumn->addLayout(nameRow);

        auto* summary = makePlainLabel(qstr(preset.summary.str()), textStyleFont(TextStyle::caption),
                                       SystemColors::secondaryText(), button);
        summary->setObjectName("style.card.summary");
        summary->setWordWrap(true);
        ButtonBox::passClicksThrough(summary);
        cardColumn->addWidget(summary);

        // Each card gets this row, and refreshCards shows it on the current one only.
        auto* selected = new QWidget(button);
        selected->setObjectName("style.card.selected");
        auto* selectedRow = new QHBoxLayout(selected);
        selectedRow->setContentsMargins(0, 0, 0, 0);
        selectedRow->setSpacing(5);
        auto* check = new SymbolView("checkmark.circle.fill", BrasswickBrand::orange(), 14, selected);
        check->setFixedSize(16, 16);
        selectedRow->addWidget(check);
        selectedRow->addWidget(makePlainLabel("Selected", textStyleFont(TextStyle::callout, QFont::DemiBold),
                                              BrasswickBrand::orange(), selected));
        selectedRow->addStretch(1);
        ButtonBox::passClicksThrough(selected);
        // findChildren also returns nested children, but only those that exist by now, so this has
        // to follow the symbol and the label.
        for (auto* child : selected->findChildren<QWidget*>()) ButtonBox::passClicksThrough(child);
        cardColumn->addWidget(selected);
        // Takes up the spare height when a neighbour in the same row is taller, which keeps the
        // contents at the top.
        cardColumn->addStretch(1);

        connect(button, &QAbstractButton::clicked, this, [this, id] { model_.presetCatalog().selectPreset(id); });
        gridLayout_->addWidget(button);
        cards_.emplace(id, Card{button, thumbnail, selected});
    }
    emptyNote_->setVisible(presets.empty());
    // New cards have no theme yet and would paint nothing, and their selection rows are not yet
    // set, so this has to come after the last card is in the map.
    refreshCards();
}

// Runs on each project change, whatever was edited; that stays cheap because setTheme returns
// early when neither preset nor recipe differs. If the project's preset is not loaded, no card is
// marked.
void StyleWorkspace::refreshCards() {
    const ProductionProject& project = model_.session().project();
    const std::string current = project.style.presetID.str();
    for (const VisualPreset& preset : model_.presetCatalog().presets()) {
        auto found = cards_.find(preset.id.str());
        // The catalog may already hold a preset whose card has not been built yet; the rebuild
        // that follows will cover it.
        if (found == cards_.end()) continue;
        Card& card = found->second;
        card.selected->setVisible(found->first == current);
        card.thumbnail->setTheme(preset, project.recipe);
    }
}

}  // namespace ovenquill
