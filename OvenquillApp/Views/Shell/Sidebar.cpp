/*
 * Builds the studio's navigation column: one row per workspace, two create buttons and a footer
 * naming the open project. A click changes nothing here directly; it goes to the model's
 * navigation or library, and the look of the rows is then read back from the navigation's
 * selection. The constructor makes the widgets and keeps the ones that change later in rows_ and
 * projectLine_, so it has to fill both before the first updateRows and updateFooter. After that,
 * the selection and project signals drive the same two methods.
 */
#include "OvenquillApp/Views/Shell/Sidebar.h"

#include "OvenquillApp/Views/Shared/Accessibility.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ovenquill {

using Workspace = StudioModel::Workspace;

QString workspaceSymbol(Workspace workspace) {
    switch (workspace) {
        case Workspace::home:
            return "house";
        case Workspace::recipe:
            return "doc.text";
        case Workspace::video:
            return "play.rectangle";
        case Workspace::publishing:
            return "paperplane";
        case Workspace::media:
            return "photo.on.rectangle.angled";
        case Workspace::analytics:
            return "chart.bar";
        case Workspace::settings:
            return "gearshape";
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // that checks enum switches can point out a workspace added without a symbol.
    return "house";
}

// Gives the object name of a workspace's row, such as "sidebar.row.media" for Workspace::media.
// Unlike workspaceSymbol there is no fallback: at() throws for a workspace missing from the map,
// and the constructor would hit that while building its rows, so a new workspace needs an entry
// here.
QString sidebarRowName(Workspace workspace) {
    static const std::map<Workspace, const char*> names = {
        {Workspace::home, "home"},         {Workspace::recipe, "recipe"},
        {Workspace::video, "video"},       {Workspace::publishing, "publishing"},
        {Workspace::media, "media"},       {Workspace::analytics, "analytics"},
        {Workspace::settings, "settings"},
    };
    return QString("sidebar.row.") + names.at(workspace);
}

// The button belongs to the parent passed in; the caller gives it an object name and adds it to a
// layout. A prominent action differs only in its orange fill and demi-bold title.
ButtonBox* SidebarAction::makeButton(QWidget* parent) const {
    auto* button = new ButtonBox(parent);
    button->setText(title);
    button->setAccessibleName(title);
    button->setProperty("symbol", icon);
    button->setFixedHeight(42);
    button->setCornerRadius(8);
    button->setFill(prominent ? BrasswickBrand::orange() : BrasswickBrand::sidebarRaised());
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(13, 0, 13, 0);
    row->setSpacing(12);
    auto* symbol = new SymbolView(icon, Qt::white, 15, button);
    symbol->setFixedSize(20, 20);
    // The icon and the label lie on top of the button, so a press on either has to count as a
    // press on the button.
    ButtonBox::passClicksThrough(symbol);
    row->addWidget(symbol);
    auto* label = makePlainLabel(title, textStyleFont(TextStyle::body, prominent ? QFont::DemiBold : QFont::Normal),
                                 Qt::white, button);
    ButtonBox::passClicksThrough(label);
    row->addWidget(label);
    row->addStretch(1);
    // The handler keeps its own copy of the action, because the SidebarAction may be gone when the
    // click comes: the constructor's two are local variables. An empty action makes the click do
    // nothing.
    auto run = action;
    QObject::connect(button, &QAbstractButton::clicked, button, [run] {
        if (run) run();
    });
    return button;
}

BrasswickSidebar::BrasswickSidebar(StudioModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("sidebar");
    setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 1. The wordmark.
    auto* wordmarkBox = new QWidget(this);
    auto* wordmarkLayout = new QHBoxLayout(wordmarkBox);
    wordmarkLayout->setContentsMargins(20, 24, 20, 26);
    wordmarkLayout->addWidget(new BrasswickWordmark(false, wordmarkBox));
    wordmarkLayout->addStretch(1);
    column->addWidget(wordmarkBox);

    // 2. One row per workspace.
    auto* rowsBox = new QWidget(this);
    auto* rowsLayout = new QVBoxLayout(rowsBox);
    rowsLayout->setContentsMargins(10, 0, 10, 0);
    rowsLayout->setSpacing(5);
    for (Workspace workspace : enumCases<Workspace>()) {
        auto* button = new ButtonBox(rowsBox);
        // The length is passed with the data, so the conversion does not depend on a terminating
        // zero.
        QString title = QString::fromUtf8(enumString(workspace).data(), static_cast<int>(enumString(workspace).size()));
        button->setObjectName(sidebarRowName(workspace));
        button->setText(title);
        button->setAccessibleName(title);
        presentAsPageTab(button);
        button->setProperty("symbol", workspaceSymbol(workspace));
        button->setFixedHeight(43);
        button->setCornerRadius(8);
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(16, 0, 16, 0);
        row->setSpacing(13);
        auto* symbol = new SymbolView(workspaceSymbol(workspace), Qt::white, 16, button);
        symbol->setFixedSize(22, 22);
        ButtonBox::passClicksThrough(symbol);
        row->addWidget(symbol);
        auto* label = makePlainLabel(title, systemFont(14), Qt::white, button);
        ButtonBox::passClicksThrough(label);
        row->addWidget(label);
        row->addStretch(1);
        // The workspace is captured by value, since the loop variable is gone by the time of a
        // click. Clicking the row already selected may leave the selection as it was and so bring
        // no signal, which is why the handler refreshes the rows itself.
        connect(button, &QAbstractButton::clicked, this, [this, workspace] {
            activate(workspace);
            // A click toggles the button: the selection alone decides.
            updateRows();
        });
        rows_[workspace] = Row{button, symbol, label};
        rowsLayout->addWidget(button);
    }
    column->addWidget(rowsBox);

    // 3. A divider.
    auto* dividerBox = new QWidget(this);
    auto* dividerLayout = new QVBoxLayout(dividerBox);
    dividerLayout->setContentsMargins(18, 18, 18, 18);
    dividerLayout->addWidget(new Divider(withOpacity(Qt::white, 0.15), dividerBox));
    column->addWidget(dividerBox);

    // 4. The create heading.
    auto* heading = makePlainLabel("CREATE NEW", textStyleFont(TextStyle::caption2, QFont::DemiBold),
                                   withOpacity(Qt::white, 0.55), this);
    QFont headingFont = heading->font();
    // Absolute spacing adds 0.8 pixels to the normal gap between letters; it is not a percentage.
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    heading->setFont(headingFont);
    heading->setContentsMargins(20, 0, 20, 0);
    column->addWidget(heading);

    // 5. The create actions.
    auto* actionsBox = new QWidget(this);
    auto* actionsLayout = new QVBoxLayout(actionsBox);
    actionsLayout->setContentsMargins(10, 10, 10, 10);
    actionsLayout->setSpacing(8);
    // Both actions only set a flag on the navigation; no recipe is created or imported here.
    SidebarAction newRecipe{"New Recipe", "plus", true,
                            [this] { model_.navigation().setPresentingNewRecipeSetup(true); }};
    SidebarAction importRecipe{"Import Recipe", "square.and.arrow.down", false,
                               [this] { model_.navigation().setPresentingRecipeImport(true); }};
    auto* newButton = newRecipe.makeButton(actionsBox);
    newButton->setObjectName("sidebar.action.newRecipe");
    actionsLayout->addWidget(newButton);
    auto* importButton = importRecipe.makeButton(actionsBox);
    importButton->setObjectName("sidebar.action.importRecipe");
    actionsLayout->addWidget(importButton);
    column->addWidget(actionsBox);

    // 6. Space that pushes the footer down.
    column->addSpacing(18);
    // The stretch takes the spare height; when there is none, the fixed 18 above still separates
    // the buttons from the footer.
    column->addStretch(1);

    // 7. The footer.
    auto* footer = new RoundedBox(withOpacity(Qt::black, 0.12), Qt::transparent, 0, this);
    footer->setObjectName("sidebar.footer");
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(18, 18, 18, 18);
    footerLayout->setSpacing(7);
    auto* brandRow = new QHBoxLayout;
    brandRow->setSpacing(6);
    auto* leaf = new SymbolView("leaf.fill", Qt::white, 13, footer);
    leaf->setFixedSize(15, 15);
    brandRow->addWidget(leaf);
    brandRow->addWidget(
        makePlainLabel("Brasswick Studio", textStyleFont(TextStyle::callout, QFont::DemiBold), Qt::white, footer));
    brandRow->addStretch(1);
    footerLayout->addLayout(brandRow);
    projectLine_ = new ElidedLabel(QString(), textStyleFont(TextStyle::caption), withOpacity(Qt::white, 0.62), footer);
    projectLine_->setObjectName("sidebar.footer.project");
    footerLayout->addWidget(projectLine_);
    auto* localFirst = makePlainLabel(QString::fromUtf8("Local-first \u00B7 Your media stays on this computer"),
                                      textStyleFont(TextStyle::caption2), withOpacity(Qt::white, 0.48), footer);
    localFirst->setWordWrap(true);
    footerLayout->addWidget(localFirst);
    column->addWidget(footer);

    connect(&model_.navigation(), &ShellNavigation::selectionChanged, this, &BrasswickSidebar::updateRows);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &BrasswickSidebar::updateFooter);
    // The signals report later changes only, so both methods run once here to show the present
    // state.
    updateRows();
    updateFooter();
}

// Automatic background filling is off, so the column's colour comes from here. Children are
// painted afterwards, which lets the footer's translucent black darken it.
void BrasswickSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), BrasswickBrand::sidebar());
}

// The recipe row leads to the library section whichever recipe section was shown before, and the
// library is refreshed first so that the section opens on current contents.
void BrasswickSidebar::activate(Workspace workspace) {
    if (workspace == Workspace::recipe) {
        model_.library().refreshLibrary();
        model_.navigation().showRecipes(StudioModel::RecipeSection::library);
        return;
    }
    model_.navigation().setSelection(workspace);
}

void BrasswickSidebar::updateRows() {
    for (auto& [workspace, row] : rows_) {
        // With no selection, every row is drawn as unselected.
        bool selected = model_.navigation().selection().has_value() && *model_.navigation().selection() == workspace;
        QColor content = selected ? BrasswickBrand::orange() : withOpacity(Qt::white, 0.9);
        // Qt ignores setChecked on a button that is not checkable, so this comes first. setChecked
        // does not emit clicked, so updating the rows cannot call activate again.
        row.button->setCheckable(true);
        row.button->setChecked(selected);
        row.button->setFill(selected ? BrasswickBrand::sidebarRaised() : QColor(Qt::transparent));
        row.button->setLeadingBar(selected ? BrasswickBrand::orange() : QColor(Qt::transparent), selected ? 3 : 0);
        row.symbol->setColour(content);
        setLabelColour(row.title, content);
        row.title->setFont(systemFont(14, selected ? QFont::DemiBold : QFont::Normal));
    }
}

QString BrasswickSidebar::footerProjectText() const {
    if (!model_.session().projectURL()) return "No recipe open";
    auto name = model_.session().projectURL()->filename();
    // A path ending in a separator has an empty filename: "/recipes/Soup.ovenquill/" gives "", its
    // parent path is "/recipes/Soup.ovenquill", and the filename of that is "Soup.ovenquill". The
    // extension stays in the text.
    if (name.empty()) name = model_.session().projectURL()->parent_path().filename();
    return QString::fromStdString(name.string());
}

void BrasswickSidebar::updateFooter() { projectLine_->setText(footerProjectText()); }

}  // namespace ovenquill
