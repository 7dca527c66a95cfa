// Every control a keyboard or an assistive technology can reach has a name
// (what a screen reader reads over AT-SPI) on every page of the window, and
// Tab moves through each page in reading order.

#include "ShellTestSupport.h"

#include "OvenquillApp/Views/Audio/MusicLibrarySheet.h"
#include "OvenquillApp/Views/Audio/VoiceOverRecordingSheet.h"
#include "OvenquillApp/Views/Recipes/IngredientEditorSheet.h"
#include "OvenquillApp/Views/Recipes/RecipeVersionViews.h"
#include "OvenquillApp/Views/Recipes/RecipeWizardWorkspace.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"
#include "OvenquillApp/Views/Style/TitleSlideGeneratorSheet.h"
#include "OvenquillApp/Views/Shell/Sidebar.h"
#include "OvenquillApp/Views/Shell/TopBar.h"
#include "OvenquillApp/Views/Shell/VideoStudioHub.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QAbstractScrollArea>
#include <QMap>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <optional>

#include <functional>

using namespace ovenquill;

namespace {

using Workspace = StudioModel::Workspace;

struct Page {
    std::string name;
    std::function<void(ShellTest&)> show;
};

VideoStudioWorkspace* hubOf(ShellTest& test) {
    return qobject_cast<VideoStudioWorkspace*>(test.view().currentWorkspace());
}

// Every page of the window with a project open.
std::vector<Page> pages() {
    std::vector<Page> out;
    out.push_back({"Home", [](ShellTest& t) { t.model->navigation().setSelection(Workspace::home); }});
    out.push_back({"Recipes library", [](ShellTest& t) {
                       t.model->navigation().setSelection(Workspace::recipe);
                       t.model->navigation().setRecipeSection(StudioModel::RecipeSection::library);
                   }});
    for (auto stage : {RecipeWizardStage::details, RecipeWizardStage::ingredients, RecipeWizardStage::method,
                       RecipeWizardStage::filming, RecipeWizardStage::editing, RecipeWizardStage::publishing}) {
        out.push_back({"Recipe stage " + std::to_string(int(stage)), [stage](ShellTest& t) {
                           t.model->navigation().setSelection(Workspace::recipe);
                           t.model->navigation().setRecipeSection(StudioModel::RecipeSection::editor);
                           t.settle();
                           RecipeWizardWorkspace* wizard = nullptr;
                           for (auto* each : t.window->findChildren<RecipeWizardWorkspace*>()) {
                               if (each->isVisible()) wizard = each;
                           }
                           ASSERT_NE(wizard, nullptr);
                           wizard->setStage(stage);
                       }});
    }
    using Section = VideoStudioWorkspace::Section;
    for (auto section :
         {Section::overview, Section::plan, Section::record, Section::edit, Section::audio, Section::style}) {
        out.push_back({"Video Studio " + std::string(enumString(section)), [section](ShellTest& t) {
                           t.model->navigation().setSelection(Workspace::video);
                           t.settle();
                           ASSERT_NE(hubOf(t), nullptr);
                           hubOf(t)->setSection(section);
                       }});
    }
    out.push_back({"Publishing", [](ShellTest& t) { t.model->navigation().setSelection(Workspace::publishing); }});
    out.push_back({"Media Library", [](ShellTest& t) { t.model->navigation().setSelection(Workspace::media); }});
    out.push_back({"Analytics", [](ShellTest& t) { t.model->navigation().setSelection(Workspace::analytics); }});
    using Settings = StudioModel::SettingsSection;
    for (auto section : {Settings::general, Settings::captureDevices, Settings::support}) {
        out.push_back({"Settings " + std::to_string(int(section)), [section](ShellTest& t) {
                           t.model->navigation().setSelection(Workspace::settings);
                           t.model->navigation().setSettingsSection(section);
                       }});
    }
    return out;
}

QString describe(QWidget* widget) {
    return QString("%1 \"%2\"").arg(widget->metaObject()->className(), widget->objectName());
}

bool reachable(QWidget* widget) {
    return widget->isVisible() && widget->focusPolicy() != Qt::NoFocus && widget->isEnabled();
}

// The controls under `root` that a screen reader would find without a name,
// and their items (list and tree rows) without one.
QStringList namelessControls(QWidget& root) {
    QStringList out;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!reachable(widget) || widget->window() != root.window()) continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (!face) continue;
        if (face->text(QAccessible::Name).trimmed().isEmpty()) out << describe(widget);
        for (int index = 0; index < face->childCount(); ++index) {
            QAccessibleInterface* item = face->child(index);
            if (!item || item->object()) continue;  // widgets are looked at on their own
            if (!item->state().focusable) continue;
            if (item->text(QAccessible::Name).trimmed().isEmpty()) out << describe(widget) + " item";
        }
    }
    return out;
}

// The controls under `root` a screen reader could not tell apart: reachable
// controls (and their items) that share a role and a name. A row's controls
// each carry the row's text, so that rows of a list differ. The same command
// offered in two places (the sidebar's and the top bar's "New Recipe") may
// read alike: either does what the name says.
QStringList indistinctControls(QWidget& root) {
    const QList<QSet<QString>> sameCommand{
        {"sidebar.action.newRecipe", "topBar.newRecipe", "library.newRecipe"},
        {"topBar.save", "wizard.footer.primary"},
    };
    QMap<QPair<int, QString>, QList<QPair<QWidget*, bool>>> named;  // the widget, and whether an item of it
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!reachable(widget) || widget->window() != root.window()) continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (!face) continue;
        const QString name = face->text(QAccessible::Name).trimmed();
        if (!name.isEmpty()) named[{int(face->role()), name}].append({widget, false});
        for (int index = 0; index < face->childCount(); ++index) {
            QAccessibleInterface* item = face->child(index);
            if (!item || item->object() || !item->state().focusable) continue;
            const QString itemName = item->text(QAccessible::Name).trimmed();
            if (!itemName.isEmpty()) named[{int(item->role()), itemName}].append({widget, true});
        }
    }
    QStringList out;
    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        if (it.value().size() < 2) continue;
        QSet<QString> objects;
        QStringList controls;
        for (const auto& [widget, item] : it.value()) {
            objects.insert(item ? QString() : widget->objectName());
            controls << describe(widget) + (item ? " item" : "");
        }
        if (std::any_of(sameCommand.begin(), sameCommand.end(),
                        [&](const QSet<QString>& command) { return command.contains(objects); }))
            continue;
        out << QString("role %1 \"%2\": %3").arg(it.key().first).arg(it.key().second, controls.join(", "));
    }
    return out;
}

class ShellAccessibility : public ShellTest {
public:
    // An open project with two rows of each list (ingredients, method steps
    // and shots), which only their own texts tell apart.
    void fillProject() {
        createOpenProject("Tomato Soup");
        for (const char* text : {"6 tomatoes", "1 onion"}) {
            Ingredient ingredient;
            ingredient.id = Uuid::random();
            ingredient.name = Text(std::string(text).substr(2));
            ingredient.originalText = Text(text);
            model->recipeActions().saveIngredient(ingredient);
            model->recipeActions().addInstruction();
            model->filming().addShot();
        }
        // The steps have cooking details, so that their cards open with them.
        model->session().mutateProject([](ProductionProject& project) {
            for (auto& section : project.recipe.instructionSections) {
                for (InstructionStep& step : section.steps) step.timerSeconds = 300;
            }
        });
        const char* titles[] = {"Close-up of the pot", "Plating"};
        int added = 0;
        for (const Shot& shot : std::vector<Shot>(model->session().project().shotPlan.shots)) {
            if (shot.title.str() == "New shot" && added < 2) model->filming().setShotTitle(shot.id, titles[added++]);
        }
        // Saved now: an autosave landing while Tab goes through a page would
        // rebuild the pages a save refreshes under the walk.
        model->session().flushAutosave();
        settle();
    }
};

TEST_F(ShellAccessibility, EveryReachableControlHasANameOnEveryPage) {
    start();
    fillProject();
    QStringList offenders;
    for (const Page& page : pages()) {
        page.show(*this);
        settle();
        for (const QString& control : namelessControls(*window))
            offenders << QString::fromStdString(page.name) + ": " + control;
    }
    offenders.removeDuplicates();
    EXPECT_TRUE(offenders.isEmpty()) << offenders.size() << " without a name:\n  "
                                     << offenders.join("\n  ").toStdString();
}

TEST_F(ShellAccessibility, NoTwoReachableControlsOnAPageShareANameAndRole) {
    start();
    fillProject();
    QStringList offenders;
    for (const Page& page : pages()) {
        page.show(*this);
        settle();
        for (const QString& controls : indistinctControls(*window))
            offenders << QString::fromStdString(page.name) + ": " + controls;
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.size() << " names shared:\n  "
                                     << offenders.join("\n  ").toStdString();
}

TEST_F(ShellAccessibility, EveryReachableControlOfTheProjectSheetsHasAName) {
    start();
    fillProject();
    // The voice-over sheet hears a synthetic microphone, never this machine's.
    auto catalog = std::make_shared<SyntheticDeviceCatalog>(
        std::vector<SyntheticCamera>{}, std::vector<SyntheticMicrophone>{{"mic-a", "Desk Microphone"}});
    auto backend = std::make_shared<GstVoiceOverBackend>(catalog, "fakesink");
    VoiceOverRecordingSheet::setBackendFactory([backend] { return backend; });
    struct Sheet {
        const char* name;
        std::function<QDialog*()> make;
    };
    const Sheet sheets[] = {
        {"readiness", [&] { return new RecipeReadinessSheet(*model, window.get()); }},
        {"versions", [&] { return new RecipeVersionHistorySheet(*model, window.get()); }},
        {"ingredient editor",
         [&] {
             IngredientEditorRequest request{Uuid::random(), blankIngredient(), true};
             return new IngredientEditorSheet(
                 request, [](const Ingredient&) {}, window.get());
         }},
        {"title slides", [&] { return new TitleSlideGeneratorSheet(*model, VideoAspect::vertical9x16, window.get()); }},
        {"music library", [&] { return new MusicLibrarySheet(*model, window.get()); }},
        {"voice-over", [&] { return new VoiceOverRecordingSheet(*model, window.get()); }},
    };
    for (const Sheet& sheet : sheets) {
        // Some sheets delete themselves once closed.
        QPointer<QDialog> dialog(sheet.make());
        dialog->show();
        settle();
        QStringList offenders = namelessControls(*dialog);
        EXPECT_TRUE(offenders.isEmpty()) << sheet.name << ":\n  " << offenders.join("\n  ").toStdString();
        dialog->close();
        settle();
        delete dialog.data();
    }
    VoiceOverRecordingSheet::setBackendFactory({});
}

TEST_F(ShellAccessibility, EveryReachableControlOfTheSheetsHasAName) {
    start();
    struct Sheet {
        const char* name;
        std::function<void(bool)> present;
        std::function<QDialog*()> shown;
    };
    const Sheet sheets[] = {
        {"new recipe", [&](bool on) { model->navigation().setPresentingNewRecipeSetup(on); },
         [&] { return view().newRecipeSheet(); }},
        {"import", [&](bool on) { model->navigation().setPresentingRecipeImport(on); },
         [&] { return view().recipeImportSheet(); }},
    };
    for (const Sheet& sheet : sheets) {
        sheet.present(true);
        settle();
        QDialog* dialog = sheet.shown();
        ASSERT_NE(dialog, nullptr) << sheet.name;
        QStringList offenders = namelessControls(*dialog);
        EXPECT_TRUE(offenders.isEmpty()) << sheet.name << ": " << offenders.join("\n  ").toStdString();
        sheet.present(false);
        settle();
    }
}

}  // namespace

namespace {

// The sidebar's rows are the window's navigation: page tabs, the selected one
// selected, never check boxes.
TEST_F(ShellAccessibility, TheSidebarRowsArePageTabs) {
    start();
    model->navigation().setSelection(Workspace::settings);
    settle();
    for (const char* row : {"home", "recipe", "video", "publishing", "media", "analytics", "settings"}) {
        QWidget* button = find(QString("sidebar.row.") + row);
        ASSERT_NE(button, nullptr) << row;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(face, nullptr) << row;
        EXPECT_EQ(face->role(), QAccessible::PageTab) << row;
        EXPECT_EQ(face->state().selected, std::string(row) == "settings") << row;
        EXPECT_FALSE(face->state().checkable) << row;
        EXPECT_FALSE(face->text(QAccessible::Name).isEmpty()) << row;
        // Pressing it through the interface shows its page, as a click does.
        if (std::string(row) == "media") {
            ASSERT_NE(face->actionInterface(), nullptr);
            face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            settle();
            EXPECT_EQ(model->navigation().selection(), Workspace::media);
            model->navigation().setSelection(Workspace::settings);
            settle();
        }
    }
}

// A segmented picker is one choice of several: a group named by its label,
// its segments radio buttons, the chosen one checked, never check boxes. The
// arrow keys move the choice along, as in any radio group.
TEST_F(ShellAccessibility, SegmentedPickersAreNamedGroupsOfRadioButtons) {
    start();
    fillProject();
    model->navigation().setSelection(Workspace::video);
    settle();
    auto* picker = window->findChild<SegmentedPicker*>("hub.picker");
    ASSERT_NE(picker, nullptr);
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(picker);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Video workspace");
    auto checkSegments = [&](int chosen) {
        for (int index = 0; index < picker->titles().size(); ++index) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(picker->segment(index));
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->role(), QAccessible::RadioButton) << index;
            EXPECT_EQ(face->parent()->object(), picker) << index;
            EXPECT_EQ(face->text(QAccessible::Name), picker->titles()[index]);
            EXPECT_TRUE(face->state().checkable) << index;
            EXPECT_EQ(bool(face->state().checked), index == chosen) << index;
        }
    };
    checkSegments(0);
    QTest::mouseClick(picker->segment(1), Qt::LeftButton);
    settle();
    EXPECT_EQ(hubOf(*this)->section(), VideoStudioWorkspace::Section::plan);
    checkSegments(1);
    // Clicking the chosen segment keeps it chosen.
    QTest::mouseClick(picker->segment(1), Qt::LeftButton);
    settle();
    checkSegments(1);
    picker = window->findChild<SegmentedPicker*>("hub.picker");
    picker->segment(1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picker->segment(1), Qt::Key_Right);
    settle();
    EXPECT_EQ(hubOf(*this)->section(), VideoStudioWorkspace::Section::record);
    checkSegments(2);
    // Set from code, the choice reads the same.
    hubOf(*this)->setSection(VideoStudioWorkspace::Section::plan);
    settle();
    checkSegments(1);

    // Each shot card's menu reads with its shot.
    QStringList menus;
    for (QWidget* menu : window->findChildren<QWidget*>("plan.card.menu")) {
        if (menu->isVisible()) menus << QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Name);
    }
    menus.sort();
    QStringList expected;
    const std::vector<Shot>& shots = model->session().project().shotPlan.shots;
    for (std::size_t index = 0; index < shots.size(); ++index) {
        expected
            << QString("Actions for shot %1, %2").arg(index + 1).arg(QString::fromStdString(shots[index].title.str()));
    }
    expected.sort();
    EXPECT_GE(expected.size(), 2);
    EXPECT_EQ(menus, expected);
}

}  // namespace

namespace {

struct TabWalk {
    QList<QPointer<QWidget>> order;  // the controls Tab went through, from the first
    bool cameRound = false;          // back at the first
};

// Where a control shows in the window.
// Nothing when it is scrolled out of a scroll area's view: its place in the
// window says nothing of where it is read.
std::optional<QRect> placeOf(QWidget* widget, QWidget* window) {
    QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (QWidget* above = widget->parentWidget(); above && above != window; above = above->parentWidget()) {
        auto* scroll = qobject_cast<QAbstractScrollArea*>(above);
        if (!scroll) continue;
        QRect view(scroll->viewport()->mapTo(window, QPoint(0, 0)), scroll->viewport()->size());
        if (!view.contains(place.topLeft())) return std::nullopt;
    }
    return place;
}

// Presses Tab from the window's first control until it comes round again.
TabWalk tabThrough(QWidget& window, QWidget* first) {
    TabWalk walk;
    first->setFocus(Qt::TabFocusReason);
    ShellTest::settle();
    for (int press = 0; press < 400; ++press) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused) break;
        if (press > 0 && focused == first) {
            walk.cameRound = true;
            break;
        }
        walk.order << focused;
        QTest::keyClick(focused, Qt::Key_Tab);
        ShellTest::settle();
        if (!window.isActiveWindow()) break;
    }
    return walk;
}

TEST_F(ShellAccessibility, TabFollowsTheReadingOrderOnEveryPage) {
    start();
    fillProject();
    // Tall enough that the pages' controls are in view, not scrolled out.
    window->resize(1440, 2400);
    QApplication::setActiveWindow(window.get());
    const QList<QWidget*> regions{view().sidebar(), view().topBar(), view().findChild<QWidget*>("workspaceArea"),
                                  view().findChild<QWidget*>("statusBar")};
    const char* regionNames[] = {"sidebar", "top bar", "page", "status bar", "elsewhere"};
    auto regionOf = [&regions](QWidget* widget) {
        for (int index = 0; index < regions.size(); ++index) {
            if (regions[index]->isAncestorOf(widget)) return index;
        }
        return int(regions.size());
    };
    constexpr int tolerance = 8;
    for (const Page& page : pages()) {
        page.show(*this);
        settle();
        // Where each control is before Tab scrolls anything into view.
        QMap<QWidget*, QRect> places;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->isVisible()) continue;
            if (auto place = placeOf(widget, window.get())) places[widget] = *place;
        }
        QWidget* first = find("sidebar.row.home");
        TabWalk walk = tabThrough(*window, first);
        EXPECT_TRUE(walk.cameRound) << page.name << ": Tab did not come round to the first control";
        // Shift+Tab goes the other way: from the first round to the last.
        if (!walk.order.isEmpty()) {
            first->setFocus(Qt::TabFocusReason);
            QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
            settle();
            EXPECT_EQ(QApplication::focusWidget(), walk.order.last().data()) << page.name;
        }
        QStringList wrong;
        for (qsizetype at = 1; at < walk.order.size(); ++at) {
            QWidget* before = walk.order[at - 1];
            QWidget* after = walk.order[at];
            if (!before || !after) {
                wrong << "a control went away while Tab went through the page";
                continue;
            }
            int from = regionOf(before);
            int to = regionOf(after);
            QString step = describe(before) + " -> " + describe(after);
            if (to < from) {
                wrong << QString("%1 (from the %2 back to the %3)").arg(step, regionNames[from], regionNames[to]);
                continue;
            }
            if (to != from || !places.contains(before) || !places.contains(after)) continue;
            // Reading order: down the page, or along a row, or on to the
            // next column to the right; never back up and to the left.
            QRect a = places[before];
            QRect b = places[after];
            bool up = b.top() < a.top() - tolerance;
            bool nextColumn = b.left() >= a.right() - tolerance;
            bool backAlongRow = std::abs(b.top() - a.top()) <= tolerance && b.left() < a.left() - tolerance;
            if ((up && !nextColumn) || backAlongRow) {
                wrong << QString("%1 (%2,%3 to %4,%5)").arg(step).arg(a.left()).arg(a.top()).arg(b.left()).arg(b.top());
            }
        }
        EXPECT_TRUE(wrong.isEmpty()) << page.name << ":\n  " << wrong.join("\n  ").toStdString();
        // Tab reaches every control that takes focus by it.
        QStringList missed;
        QSet<QWidget*> reached;
        for (const QPointer<QWidget>& widget : walk.order) reached.insert(widget.data());
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
                !widget->focusProxy() && !reached.contains(widget)) {
                missed << describe(widget);
            }
        }
        EXPECT_TRUE(missed.isEmpty()) << page.name << " not reached:\n  " << missed.join("\n  ").toStdString();
    }
}

}  // namespace
