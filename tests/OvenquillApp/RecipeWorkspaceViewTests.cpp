// The Recipes workspace around the editor: the page picker and its fallback,
// the workflow's strip and footer, the ingredient list's actions, the
// readiness bar and sheet, and the version history.

#include "RecipeViewTestSupport.h"

#include "OvenquillApp/Views/Library/RecipeLibraryCard.h"
#include "OvenquillApp/Views/Recipes/IngredientEditorSheet.h"
#include "OvenquillApp/Views/Recipes/RecipeIngredientsStage.h"
#include "OvenquillApp/Views/Recipes/RecipeVersionViews.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace ovenquill;
using Stage = RecipeWizardStage;
using Readiness = RecipeActions::RecipeReadinessState;
using RecipeSection = ShellNavigation::RecipeSection;
using Workspace = ShellNavigation::Workspace;

namespace {

// Adds the workspace's own lookups and shortcuts to RecipeViewTest. The helpers that change
// something end in settle(), so a test can read the widgets right after calling them.
class RecipesWorkspaceTest : public RecipeViewTest {
protected:
    // Found by object name on each call, so no pointer is held between steps. recipes() must not
    // be null, which the first test asserts before it uses the picker.
    SegmentedPicker* picker() { return recipes()->findChild<SegmentedPicker*>("recipes.picker"); }
    // Segment 0 is the library and 1 the editor, in the order of the titles the first test checks.
    // It sends a real mouse click, so the picker's own handling is tested along with the
    // navigation behind it.
    void pick(int segment) {
        QTest::mouseClick(picker()->segment(segment), Qt::LeftButton);
        settle();
    }
    // Null while the wizard shows another stage, because the cast fails for any other page. Call
    // goTo(Stage::ingredients) first, and only with an editor open, as wizard() is dereferenced
    // here.
    RecipeIngredientsStage* ingredientsPage() { return qobject_cast<RecipeIngredientsStage*>(wizard()->page()); }

    // Replaces the whole ingredient list in a single mutation, so whatever the project held before
    // is gone and the order given here is the order of the rows.
    void seedIngredients(const std::vector<Ingredient>& list) {
        model->session().mutateProject([&](ProductionProject& p) { p.recipe.ingredients = list; });
        settle();
    }
    // Without a group the field is left as makeIngredient() set it, which the tests below rely on
    // being ungrouped.
    static Ingredient grouped(const std::string& name, std::optional<std::string> group) {
        Ingredient i = makeIngredient(name);
        if (group) i.group = Text(*group);
        return i;
    }
    // Reads the project and not the widgets, so it shows the order the data has. What the rows
    // display has to be checked separately.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& i : model->session().project().recipe.ingredients) out.push_back(i.name.str());
        return out;
    }
};

TEST_F(RecipesWorkspaceTest, EditorWithoutAProjectFallsBackToTheLibrary) {
    start();
    window->resize(1280, 800);
    click("sidebar.row.recipe");
    ASSERT_NE(recipes(), nullptr);
    EXPECT_EQ(picker()->titles(), (QStringList{"Recipe Library", "Recipe Editor"}));
    EXPECT_EQ(picker()->width(), 330);
    // The editor needs a project, so this click has to bounce. Both the navigation's section and
    // the picker's index are checked, since the picker could otherwise stay on segment 1 while the
    // library shows.
    pick(1);
    EXPECT_EQ(model->navigation().recipeSection(), RecipeSection::library);
    EXPECT_EQ(picker()->currentIndex(), 0);
    EXPECT_EQ(wizard(), nullptr);
    EXPECT_EQ(recipes()->readinessBar(), nullptr);
    // isVisibleTo() asks whether the label would show if the workspace did, so the result speaks
    // of the label's own hidden state and not of the window's.
    EXPECT_FALSE(recipes()->findChild<QWidget*>("recipes.title")->isVisibleTo(recipes()));
    EXPECT_EQ(model->navigation().selection(), Workspace::recipe);
    screenshot("recipes-library");
}

TEST_F(RecipesWorkspaceTest, PickerSwitchesBetweenLibraryAndEditorOfTheOpenProject) {
    openEditor("Shakshuka");
    ASSERT_NE(wizard(), nullptr);
    EXPECT_NE(recipes()->readinessBar(), nullptr);
    auto* title = recipes()->findChild<ElidedLabel*>("recipes.title");
    EXPECT_TRUE(title->isVisibleTo(recipes()));
    EXPECT_EQ(title->text(), "Shakshuka");
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = Text(""); });
    settle();
    EXPECT_EQ(title->text(), "");  // no placeholder for an empty title

    pick(0);
    EXPECT_EQ(model->navigation().recipeSection(), RecipeSection::library);
    EXPECT_EQ(wizard(), nullptr);
    EXPECT_EQ(recipes()->readinessBar(), nullptr);
    // The same label as before the switch: it is hidden and lives on, while the wizard and the
    // readiness bar are gone altogether and their getters return null.
    EXPECT_FALSE(title->isVisibleTo(recipes()));
    EXPECT_TRUE(model->session().projectURL().has_value());  // the project stays open
    pick(1);
    EXPECT_NE(wizard(), nullptr);
    EXPECT_EQ(wizard()->stage(), Stage::details);

    // The top bar's search reaches the workspace untrimmed.
    view().setSearchText("  dal ");
    EXPECT_EQ(recipes()->searchText(), "  dal ");
}

TEST_F(RecipesWorkspaceTest, StripAndFooterMoveThroughTheStages) {
    openEditor();
    // Details is the first stage, so Back has nowhere to lead. Its step in the strip carries the
    // name "Recipe", unlike the enum value.
    EXPECT_FALSE(find<QAbstractButton>("wizard.footer.back")->isEnabled());
    EXPECT_TRUE(find<QAbstractButton>("wizard.step.Recipe")->property("current").toBool());
    // Jumps over the stages in between. Back then leads to Method, the stage before Filming in the
    // fixed order, and not to Details, where the jump began.
    click("wizard.step.Filming");
    EXPECT_EQ(wizard()->stage(), Stage::filming);
    click("wizard.footer.back");
    EXPECT_EQ(wizard()->stage(), Stage::method);
    click("wizard.footer.primary");
    EXPECT_EQ(wizard()->stage(), Stage::filming);
    click("wizard.step.Publishing");
    // One footer button serves the stages: it moves on from Method and Ingredients in this test,
    // and on the last stage it becomes Save with a checkmark.
    auto* primary = find<BrandButton>("wizard.footer.primary");
    EXPECT_EQ(primary->title(), "Save");
    EXPECT_EQ(primary->symbol(), "checkmark");

    // Save writes and stays on the last stage.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.author = Text("Ana"); });
    click("wizard.footer.primary");
    EXPECT_EQ(wizard()->stage(), Stage::publishing);
    EXPECT_FALSE(model->session().hasUnsavedChanges());
    // Loaded from disk again, because a cleared unsaved flag speaks only for the session and not
    // for what the package holds.
    EXPECT_EQ(ProjectPackageStore::load(*model->session().projectURL()).recipe.author, Text("Ana"));

    // Next moves on even when the save fails.
    click("wizard.step.Ingredients");
    std::filesystem::path package = *model->session().projectURL();
    std::filesystem::path aside = package.parent_path() / "aside";
    // With the package renamed, the session's URL points to nothing and the save started by the
    // footer button fails. The edit that follows gives that save something to write.
    std::filesystem::rename(package, aside);
    model->session().mutateProject([](ProductionProject& p) { p.recipe.author = Text("Bo"); });
    click("wizard.footer.primary");
    EXPECT_EQ(wizard()->stage(), Stage::method);
    EXPECT_TRUE(model->errorMessage().has_value());
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    model->dismissError();
    std::filesystem::rename(aside, package);
    settle();

    // Another project opened while the editor shows: back to the Recipe page.
    std::filesystem::path other = writeProject("lemon-tart.ovenquill", "Lemon Tart");
    model->session().openProject(other);
    settle();
    ASSERT_NE(wizard(), nullptr);
    // The editor was on Method when the other project opened, so Details here proves a reset and
    // not a stage that happened to be kept.
    EXPECT_EQ(wizard()->stage(), Stage::details);
    EXPECT_EQ(inPage<QLineEdit>("details.title")->text(), "Lemon Tart");
}

TEST_F(RecipesWorkspaceTest, CameraRequestFromTheFilmingStageShowsTheVideoStudio) {
    openEditor();
    goTo(Stage::filming);
    // Collects the navigation's signals in the order they fire. The lambdas run directly inside
    // each emission, so the list is the true sequence: shot first, then the request, then the
    // workspace, which means that whoever reacts to the new selection finds the first two already
    // set.
    std::vector<std::string> order;
    QObject::connect(&model->navigation(), &ShellNavigation::selectedFilmingShotIDChanged,
                     [&] { order.push_back("shot"); });
    // The video studio clears the request once it shows; only the raising counts here.
    QObject::connect(&model->navigation(), &ShellNavigation::shouldOpenRecordWorkspaceChanged, [&] {
        if (model->navigation().shouldOpenRecordWorkspace()) order.push_back("record");
    });
    QObject::connect(&model->navigation(), &ShellNavigation::selectionChanged, [&] { order.push_back("selection"); });
    Uuid shot = Uuid::random();
    wizard()->openCamera(shot);
    EXPECT_EQ(order, (std::vector<std::string>{"shot", "record", "selection"}));
    EXPECT_EQ(model->navigation().selectedFilmingShotID(), shot);
    EXPECT_EQ(model->navigation().selection(), Workspace::video);
}

TEST_F(RecipesWorkspaceTest, IngredientRowsOfferTheirActions) {
    openEditor();
    Ingredient base = grouped("oil", "Base");
    Ingredient sauce = grouped("tomato", "Salt & Pepper");
    Ingredient loose = grouped("basil", std::nullopt);
    // Both flags are set straight on the data. The editor sheet's switches would not leave both
    // on, but a row has to show whatever the recipe holds, "To taste" before "As needed".
    loose.toTaste = true;
    loose.asNeeded = true;
    seedIngredients({base, sauce, loose});
    goTo(Stage::ingredients);
    auto rows = ingredientsPage()->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2]->badgeTexts(), (QStringList{"To taste", "As needed"}));
    EXPECT_EQ(rows[1]->badgeTexts(), QStringList{"Salt & Pepper"});
    EXPECT_FALSE(inPage("ingredients.empty")->isVisibleTo(wizard()));
    EXPECT_EQ(wizard()->page()->findChildren<Divider*>().size(), 3u);  // one per row
    // Each row owns a divider and the last one hides its own, so three rows make three dividers
    // and show two. Asking isVisibleTo(row) leaves the scroll position and the window out of it.
    int shownDividers = 0;
    for (auto* row : rows) {
        for (auto* divider : row->findChildren<Divider*>()) shownDividers += divider->isVisibleTo(row) ? 1 : 0;
    }
    EXPECT_EQ(shownDividers, 2);

    // "Move to Group" lists the groups in use, "&" kept as text.
    QMenu* menu = rows[2]->menu();
    QMenu* move = menu->findChild<QMenu*>("ingredients.row.menu.move");
    ASSERT_NE(move, nullptr);
    QStringList entries;
    for (QAction* action : move->actions()) entries << action->text();
    // A menu takes a single "&" as the mark of a shortcut key, so the action's text needs "&&" to
    // show one. The badge above is plain text and keeps the single "&".
    EXPECT_EQ(entries, (QStringList{"Ungrouped", "Base", "Salt && Pepper"}));
    trigger(menu, "ingredients.row.menu.group");  // the first group: Base
    EXPECT_EQ(model->session().project().recipe.ingredients[2].group, Text("Base"));
    trigger(ingredientsPage()->row(sauce.id)->menu(), "ingredients.row.menu.ungrouped");
    EXPECT_FALSE(model->session().project().recipe.ingredients[1].group.has_value());
    // The menu lists the groups in use at the moment. Tomato was the last ingredient in "Salt &
    // Pepper", so that entry is gone, and Base appears once although oil and basil are both in it.
    move = ingredientsPage()->row(base.id)->menu()->findChild<QMenu*>("ingredients.row.menu.move");
    entries.clear();
    for (QAction* action : move->actions()) entries << action->text();
    EXPECT_EQ(entries, (QStringList{"Ungrouped", "Base"}));

    // Duplicate puts the copy right after; delete removes at once.
    IngredientRow* sauceRow = ingredientsPage()->row(sauce.id);
    trigger(sauceRow->menu(), "ingredients.row.menu.duplicate");
    EXPECT_EQ(names(), (std::vector<std::string>{"oil", "tomato", "tomato", "basil"}));
    EXPECT_EQ(ingredientsPage()->row(sauce.id), sauceRow);  // kept, not rebuilt
    trigger(sauceRow->menu(), "ingredients.row.menu.delete");
    EXPECT_EQ(names(), (std::vector<std::string>{"oil", "tomato", "basil"}));
    // The copy has an id of its own. The original, sauce.id, was deleted, so the tomato left at
    // index 1 must be the duplicate; an equal id would mean that the wrong one of the two went.
    EXPECT_NE(model->session().project().recipe.ingredients[1].id, sauce.id);

    // Editing opens the sheet with the ingredient; a double click does too.
    trigger(ingredientsPage()->row(base.id)->menu(), "ingredients.row.menu.edit");
    IngredientEditorSheet* sheet = wizard()->ingredientEditor();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->request().isNew);
    EXPECT_EQ(sheet->request().ingredient.id, base.id);
    EXPECT_EQ(sheet->findChild<QLabel*>("ingredientEditor.title")->text(), "Edit ingredient");
    EXPECT_EQ(sheet->findChild<QLineEdit*>("ingredientEditor.name")->text(), "oil");
    EXPECT_EQ(find<BrandButton>("ingredientEditor.save")->title(), "Save Changes");
    // Kept to compare with the next opening: each opening of the sheet is a request with a new id,
    // even when it is for the same ingredient.
    Uuid firstRequest = sheet->request().id;
    retype(sheet->findChild<QLineEdit*>("ingredientEditor.name"), "olive oil");
    click("ingredientEditor.save");
    EXPECT_EQ(names(), (std::vector<std::string>{"olive oil", "tomato", "basil"}));
    QTest::mouseDClick(ingredientsPage()->row(base.id), Qt::LeftButton);
    settle();
    ASSERT_NE(wizard()->ingredientEditor(), nullptr);
    EXPECT_NE(wizard()->ingredientEditor()->request().id, firstRequest);
    click("ingredientEditor.cancel");

    // The last row deleted: the empty state.
    for (const auto& i : std::vector<Ingredient>(model->session().project().recipe.ingredients)) {
        // The loop walks a copy of the list, because each delete changes the project's own vector.
        // The row is looked up by id every time, as its position shifts while the others go.
        trigger(ingredientsPage()->row(i.id)->menu(), "ingredients.row.menu.delete");
    }
    EXPECT_TRUE(inPage("ingredients.empty")->isVisibleTo(wizard()));
}

// A change updates the rows it touches: every other row keeps its widgets,
// its place and the keyboard focus it holds.
TEST_F(RecipesWorkspaceTest, AChangeUpdatesOnlyTheRowsItTouches) {
    openEditor();
    std::vector<Ingredient> list = {grouped("oil", "Base"),        grouped("onion", "Base"),
                                    grouped("tomato", "Sauce"),    grouped("garlic", std::nullopt),
                                    grouped("salt", std::nullopt), grouped("basil", std::nullopt)};
    seedIngredients(list);
    goTo(Stage::ingredients);
    // A widget has the keyboard focus only in the active window, so without this the hasFocus()
    // checks below could not hold.
    window->activateWindow();
    settle();

    // The widgets of one row, compared by address before and after a change: an equal pointer
    // means the widget was kept. Badges are held apart from the text because a group change may
    // rebuild them while the row and its text label stay.
    struct Widgets {
        IngredientRow* row;
        QLabel* text;
        std::vector<QWidget*> badges;
    };
    // An id without a row gives null pointers and no badges, so the snapshot can be taken for any
    // ingredient.
    auto widgetsOf = [&](const Uuid& id) {
        IngredientRow* row = ingredientsPage()->row(id);
        Widgets w{row, row ? row->findChild<QLabel*>("ingredients.row.text") : nullptr, {}};
        if (row) {
            for (QWidget* badge : row->findChildren<QWidget*>("ingredients.row.badge")) w.badges.push_back(badge);
        }
        return w;
    };
    // One change and what it may affect. The cases run in turn on the same project, so each starts
    // from the state the one before it left: the edit renames garlic, and from then on the
    // expected names say "black garlic".
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> names;  // the rows shown afterwards
        std::set<std::string> touched;   // rows whose badges may be rebuilt
    };
    // Taken from the list as first seeded. Its name is out of date after the first case, but the
    // id stays valid, and the ids are what the later changes go by.
    const Ingredient& garlic = list[3];
    const std::vector<Case> cases = {
        {"an edit",
         [&] {
             Ingredient edited = garlic;
             edited.name = Text("black garlic");
             model->recipeActions().saveIngredient(edited);
         },
         {"oil", "onion", "tomato", "black garlic", "salt", "basil"},
         {}},
        {"a move to a group",
         [&] { model->recipeActions().moveIngredient(garlic.id, std::string("Sauce")); },
         {"oil", "onion", "tomato", "black garlic", "salt", "basil"},
         {"black garlic"}},
        {"a duplicate",
         [&] { model->recipeActions().duplicateIngredient(list[1].id); },
         {"oil", "onion", "onion", "tomato", "black garlic", "salt", "basil"},
         {}},
        {"a delete",
         [&] { model->recipeActions().removeIngredient(list[2].id); },
         {"oil", "onion", "onion", "black garlic", "salt", "basil"},
         {}},
        {"a reorder",
         [&] {
             // Rotating left by one takes the first ingredient to the end: oil leaves the front
             // and follows basil, and the others move up one place in the same order.
             model->session().mutateProject([](ProductionProject& p) {
                 auto& i = p.recipe.ingredients;
                 std::rotate(i.begin(), i.begin() + 1, i.end());
             });
         },
         {"onion", "onion", "black garlic", "salt", "basil", "oil"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<Uuid, Widgets> before;
        // Keyed by id and not by position, since the duplicate, the delete and the reorder all
        // shift the rows.
        for (const Ingredient& i : model->session().project().recipe.ingredients) before[i.id] = widgetsOf(i.id);
        // The cook's focus is on the salt row's edit button.
        QToolButton* focused = ingredientsPage()->row(list[4].id)->editButton();
        focused->setFocus(Qt::TabFocusReason);
        // Must hold before the change, or the check after it would say nothing. No case removes
        // salt, so its button is there to keep the focus in each of them.
        ASSERT_TRUE(focused->hasFocus());

        c.change();
        settle();

        EXPECT_EQ(names(), c.names);
        // The expected texts are computed from the recipe, so this covers the order of the rows
        // and their wording together, including a row made for a duplicate.
        std::vector<std::string> shown, expected;
        for (IngredientRow* row : ingredientsPage()->rows()) shown.push_back(row->displayText().toStdString());
        for (const Ingredient& i : model->session().project().recipe.ingredients)
            expected.push_back(i.structuredDisplayText());
        EXPECT_EQ(shown, expected);
        for (const Ingredient& i : model->session().project().recipe.ingredients) {
            auto old = before.find(i.id);
            if (old == before.end()) continue;  // a new row
            const Widgets now = widgetsOf(i.id);
            EXPECT_EQ(now.row, old->second.row) << i.name.str();
            EXPECT_EQ(now.text, old->second.text) << i.name.str();
            // The name is read after the change, so `touched` has to use the new one. The row and
            // its text label must be the same widgets even for a touched ingredient; only its
            // badges are exempt.
            if (!c.touched.count(i.name.str())) {
                EXPECT_EQ(now.badges, old->second.badges) << i.name.str();
            }
        }
        EXPECT_TRUE(focused->hasFocus());
        EXPECT_EQ(QApplication::focusWidget(), focused);
    }
}

// A long list makes only the rows in and near the view, each where and as
// tall as it would be were every row made; Tab walks on through rows made as
// it goes, either way; the row holding the focus is kept wherever it is.
TEST_F(RecipesWorkspaceTest, ALongListMakesTheRowsNearTheViewEachInItsPlace) {
    openEditor();
    constexpr int count = 400;
    std::vector<Ingredient> list;
    for (int n = 0; n < count; ++n) {
        Ingredient i = makeIngredient("ingredient " + std::to_string(n));
        // Rows 3, 10, 17 and so on get 40 times 12 characters, 480 in all, before their number.
        // Such rows wrap over several lines, so the places of the rows below cannot come from one
        // fixed row height.
        if (n % 7 == 3) {
            std::string words;
            for (int w = 0; w < 40; ++w) words += "long-winded ";
            i.name = Text(words + std::to_string(n));
        }
        if (n % 5 == 1) i.group = Text("Sauce");
        if (n % 5 == 2) i.toTaste = true;
        // Text that is one unbreakable word, a badge line wider than the
        // row, no text at all.
        if (n == 9) i.name = Text(std::string(300, 'x'));
        // Row 11 was given "Sauce" just above, as 11 % 5 is 1, and this replaces it with a group
        // name that has no place to break.
        if (n == 11) i.group = Text(std::string(200, 'G'));
        if (n == 13) i.name = Text("");
        list.push_back(i);
    }
    seedIngredients(list);
    goTo(Stage::ingredients);
    IngredientRowList* rows = ingredientsPage()->list();
    auto* scroll = ingredientsPage()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Finds a row's place in `list` through its ingredientID property, or -1 when the id is not
    // there. `list` must therefore match the project's ingredients, so a removal from the project
    // has to be repeated on it.
    auto indexOf = [&](IngredientRow* row) {
        const std::string id = row->property("ingredientID").toString().toStdString();
        for (int n = 0; n < count; ++n) {
            if (list[n].id.toString() == id) return n;
        }
        return -1;
    };
    // The rows made, apart from `kept`, are a run that covers the view.
    auto checkRows = [&](IngredientRow* kept = nullptr) {
        settle();
        std::vector<int> made;
        for (IngredientRow* row : ingredientsPage()->rows()) {
            const int n = indexOf(row);
            // An ASSERT in a lambda leaves the lambda and not the test, so a failure here ends
            // this check while the steps after it still run.
            ASSERT_GE(n, 0);
            SCOPED_TRACE(n);
            // The list works out a place for each index, made or not. The made row must sit
            // exactly there, and its own height for this width must agree with the list's, or the
            // rows would overlap or drift apart as more are made.
            EXPECT_EQ(row->geometry(), rows->rowRect(n));
            EXPECT_EQ(row->heightForWidth(rows->width()), rows->rowRect(n).height());
            EXPECT_EQ(row->displayText().toStdString(), list[n].structuredDisplayText());
            // The kept row is held to the same place, height and text, but it may lie far from the
            // view and would break the run of neighbours checked below.
            if (row != kept) made.push_back(n);
        }
        ASSERT_FALSE(made.empty());
        // Far below the 400 ingredients, so a list that makes all its rows fails here. The bound
        // leaves room for rows made a little beyond the view.
        EXPECT_LT(made.size(), 120u);
        for (std::size_t k = 1; k < made.size(); ++k) EXPECT_EQ(made[k], made[k - 1] + 1);
        // The visible area in the list's own coordinates. Its top is negative when something above
        // the list is in view, and its bottom can lie past the last row, so both are clamped to
        // the list before the run's ends are compared with them.
        const QRect view(rows->mapFrom(scroll->viewport(), QPoint(0, 0)), scroll->viewport()->size());
        EXPECT_LE(rows->rowRect(made.front()).top(), std::max(view.top(), 0));
        EXPECT_GE(rows->rowRect(made.back()).bottom(), std::min(view.bottom(), rows->height() - 1));
    };
    checkRows();
    // The list is as tall as all 400 rows, made or not, so the scroll bar has its full range.
    // QRect::bottom() is the last pixel inside the rectangle, hence the + 1.
    EXPECT_EQ(rows->height(), rows->rowRect(count - 1).bottom() + 1);
    EXPECT_GT(rows->rowRect(3).height(), rows->rowRect(0).height() + 30);  // the long text wraps

    // Tab goes on from the last row in view to the rows after it, and back.
    QScrollBar* bar = scroll->verticalScrollBar();
    IngredientRow* start = ingredientsPage()->row(list[5].id);
    start->menuButton()->setFocus(Qt::TabFocusReason);
    // A row has two stops, edit and menu, so 2 * 60 presses from the menu button of row 5 end on
    // that of row 65. Each key goes to the widget that has the focus by then, often in a row that
    // was not made when the loop began.
    for (int press = 0; press < 2 * 60; ++press) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    ASSERT_NE(ingredientsPage()->row(list[65].id), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), ingredientsPage()->row(list[65].id)->menuButton());
    EXPECT_GT(bar->value(), 0);
    checkRows();
    // Back over 2 * 30 stops, from the menu button of row 65 to that of row 35.
    for (int press = 0; press < 2 * 30; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    }
    settle();
    ASSERT_NE(ingredientsPage()->row(list[35].id), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), ingredientsPage()->row(list[35].id)->menuButton());
    checkRows();

    // The focused row stays while the view goes to the end, which shows the
    // last row without a divider.
    QToolButton* focused = ingredientsPage()->row(list[35].id)->editButton();
    focused->setFocus(Qt::TabFocusReason);
    bar->setValue(bar->maximum());
    // Row 35 is now far above the view and exists only because it holds the focus, so it is passed
    // as the kept one.
    checkRows(ingredientsPage()->row(list[35].id));
    EXPECT_TRUE(focused->hasFocus());
    IngredientRow* last = ingredientsPage()->row(list[count - 1].id);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->geometry().bottom(), rows->height() - 1);
    int shownDividers = 0;
    for (auto* divider : last->findChildren<Divider*>()) shownDividers += divider->isVisibleTo(last) ? 1 : 0;
    EXPECT_EQ(shownDividers, 0);

    // A delete near the end moves the rows after it up into its place.
    model->recipeActions().removeIngredient(list[count - 3].id);
    // Keeps the local list in step with the project, since checkRows() compares by index. Entry
    // 397 goes, the old 398 and 399 become 397 and 398, and the last row is now list[count - 2].
    list.erase(list.begin() + (count - 3));
    checkRows(ingredientsPage()->row(list[35].id));
    ASSERT_NE(ingredientsPage()->row(list[count - 2].id), nullptr);
    EXPECT_EQ(ingredientsPage()->row(list[count - 2].id)->geometry().bottom(), rows->height() - 1);
    screenshot("recipe-ingredients-long-list-end");
}

// A screen reader hears each row as its ingredient, each of its buttons with
// it, and the list with how many there are in all, rows not made included.
TEST_F(RecipesWorkspaceTest, IngredientRowsReadAsTheirIngredientsInACountedList) {
    openEditor();
    constexpr int count = 150;
    std::vector<Ingredient> list;
    for (int n = 0; n < count; ++n) list.push_back(makeIngredient("ingredient " + std::to_string(n)));
    list[1].name = Text("1 1/2 cups flour");
    seedIngredients(list);
    goTo(Stage::ingredients);
    IngredientRowList* rows = ingredientsPage()->list();
    QAccessibleInterface* listFace = QAccessible::queryAccessibleInterface(rows);
    ASSERT_NE(listFace, nullptr);
    EXPECT_EQ(listFace->role(), QAccessible::List);
    EXPECT_EQ(listFace->text(QAccessible::Name), "Ingredients");
    EXPECT_EQ(listFace->text(QAccessible::Description), "150 ingredients");
    // Some rows must not be made, or the count of 150 read above would not show that it covers the
    // whole list.
    ASSERT_LT(ingredientsPage()->rows().size(), std::size_t(count));

    // Checks what a screen reader is told about one row: its text as the name, its place as the
    // description, and the same text inside the names of both buttons, so that "Edit" is not heard
    // without its ingredient.
    auto checkRow = [](IngredientRow* row, const QString& text, const QString& place) {
        ASSERT_NE(row, nullptr) << text.toStdString();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(row);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::ListItem);
        EXPECT_EQ(face->text(QAccessible::Name), text);
        EXPECT_EQ(face->text(QAccessible::Description), place);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(row->editButton())->text(QAccessible::Name), "Edit " + text);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(row->menuButton())->text(QAccessible::Name),
                  "Actions for " + text);
    };
    // Places count from 1 while `list` counts from 0, so list[1] is "2 of 150".
    checkRow(ingredientsPage()->row(list[1].id), "1 1/2 cups flour", "2 of 150");
    checkRow(ingredientsPage()->row(list[0].id), "ingredient 0", "1 of 150");

    // A rename and a removal above: the names and places follow.
    model->recipeActions().removeIngredient(list[0].id);
    Ingredient renamed = list[1];
    renamed.name = Text("1 1/2 cups rye flour");
    model->recipeActions().saveIngredient(renamed);
    settle();
    // Asked through the interface obtained before the changes, so the count has to be current and
    // not the one from when it was first queried.
    EXPECT_EQ(listFace->text(QAccessible::Description), "149 ingredients");
    // The local list is left as it was. With list[0] gone from the project, list[1] is the first
    // row and list[2] the second, each one place lower than its index would give.
    checkRow(ingredientsPage()->row(list[1].id), "1 1/2 cups rye flour", "1 of 149");
    checkRow(ingredientsPage()->row(list[2].id), "ingredient 2", "2 of 149");
}

TEST_F(RecipesWorkspaceTest, IngredientEditorSheetRules) {
    openEditor();
    goTo(Stage::ingredients);
    click("ingredients.add");
    IngredientEditorSheet* sheet = wizard()->ingredientEditor();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->request().isNew);
    // The request has an id apart from the ingredient it carries, so an opening of the sheet can
    // be told from the ingredient being edited.
    EXPECT_NE(sheet->request().id, sheet->request().ingredient.id);
    EXPECT_EQ(sheet->size(), QSize(680, 760));
    auto* save = find<BrandButton>("ingredientEditor.save");
    EXPECT_EQ(save->title(), "Add Ingredient");
    EXPECT_FALSE(save->isEnabled());
    // A name made of spaces counts as empty and keeps the button off.
    type(sheet->findChild<QLineEdit*>("ingredientEditor.name"), "   ");
    EXPECT_FALSE(save->isEnabled());
    retype(sheet->findChild<QLineEdit*>("ingredientEditor.name"), "flour");
    EXPECT_TRUE(save->isEnabled());

    // Measures: the button equal to the typed measure is marked.
    auto* measure = sheet->findChild<QLineEdit*>("ingredientEditor.measure");
    // The comparison minds upper and lower case: "Cup" marks nothing, while a click on the button
    // writes "cup" over it and marks the button.
    type(measure, "Cup");
    EXPECT_FALSE(find<QWidget>("ingredientEditor.measure.cup")->property("selected").toBool());
    click("ingredientEditor.measure.cup");
    EXPECT_EQ(measure->text(), "cup");
    EXPECT_TRUE(find<QWidget>("ingredientEditor.measure.cup")->property("selected").toBool());

    // The switches exclude each other.
    auto* toTaste = sheet->findChild<QAbstractButton*>("ingredientEditor.toTaste");
    auto* asNeeded = sheet->findChild<QAbstractButton*>("ingredientEditor.asNeeded");
    // Turning on the second switch turns the first one off, so "as needed" is what the saved
    // ingredient must carry.
    QTest::mouseClick(toTaste, Qt::LeftButton);
    QTest::mouseClick(asNeeded, Qt::LeftButton);
    EXPECT_FALSE(toTaste->isChecked());
    EXPECT_TRUE(asNeeded->isChecked());

    // Return saves; the new ingredient goes last.
    type(sheet->findChild<QLineEdit*>("ingredientEditor.amount"), "2 1/4");
    QTest::keyClick(sheet->findChild<QLineEdit*>("ingredientEditor.amount"), Qt::Key_Return);
    settle();
    EXPECT_EQ(wizard()->ingredientEditor(), nullptr);
    ASSERT_EQ(model->session().project().recipe.ingredients.size(), 1u);
    const Ingredient& flour = model->session().project().recipe.ingredients[0];
    // "2 1/4" is read as an exact fraction, (2 * 4 + 1) / 4 = 9/4, with no rounding. The original
    // text is then put together from the fields: amount, measure, name and the switch that is on.
    EXPECT_EQ(flour.quantity, Rational(9, 4));
    EXPECT_EQ(flour.originalText, Text("2 1/4 cup flour as needed"));
    EXPECT_TRUE(flour.asNeeded);
    screenshot("recipe-ingredients-one");
}

// An approved recipe that is then published reads "Published" in the
// editor's bar as on its library card; the bar's button still leads to the
// approval.
TEST_F(RecipesWorkspaceTest, APublishedRecipeReadsTheSameInTheEditorAndOnItsCard) {
    openEditor("Lemon Tart");
    // Gives the recipe an ingredient and a method step, which together with its real title meet
    // the readiness checks, so the approval below can go through.
    model->session().mutateProject([](ProductionProject& p) {
        p.recipe.ingredients = {makeIngredient("lemons")};
        p.recipe.instructionSections = {InstructionSection{Uuid::random(), std::nullopt, {makeStep("Bake it.")}}};
    });
    model->recipeActions().markRecipeReadyToFilm();
    waitForLibrary(*model);
    settle();
    auto* bar = recipes()->readinessBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->capsuleText(), "Ready to Film");

    const std::filesystem::path package = *model->session().projectURL();
    // Looked up afresh for each use, since the library may have been read again in between. Both
    // paths are normalized lexically, so two spellings of one path match without a look at the
    // disk.
    auto entryOf = [&]() -> const RecipeLibraryEntry* {
        for (const auto& entry : model->library().libraryEntries())
            if (entry.url.lexically_normal() == package.lexically_normal()) return &entry;
        return nullptr;
    };
    ASSERT_NE(entryOf(), nullptr);
    // Publishing is set through the library and not in the editor, so the bar has to pick up a
    // change made elsewhere.
    model->library().setLibraryPublished(true, *entryOf());
    waitForLibrary(*model);
    settle();
    EXPECT_EQ(bar->capsuleText(), "Published");
    EXPECT_EQ(bar->readinessButtonTitle(), "View Readiness");

    pick(0);
    // Stays empty when no card matches the package, and the comparison below then fails instead of
    // passing unnoticed. The cards are searched only after the switch to the library.
    QString cardStage;
    for (auto* card : recipes()->findChildren<RecipeLibraryCard*>("library.card"))
        if (card->entry().url.lexically_normal() == package.lexically_normal())
            cardStage = card->findChild<QWidget*>("library.card.stage")->property("stage").toString();
    EXPECT_EQ(cardStage, "Published");
}

TEST_F(RecipesWorkspaceTest, ReadinessMovesFromDraftToReadyAndBack) {
    openEditor("Untitled Recipe");
    auto* bar = recipes()->readinessBar();
    EXPECT_EQ(bar->capsuleText(), "Draft");
    EXPECT_EQ(bar->readinessButtonTitle(), "Check Readiness");
    click("readiness.check");
    auto* sheet = recipes()->readinessSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 570);
    // The labels share one object name, so the search starts from the row of the given check and
    // not from the sheet, where it would find the first label.
    auto stateOf = [&](const char* id) {
        return sheet->findChild<QWidget*>(QString("readiness.check.") + id)
            ->findChild<QLabel*>("readiness.check.state")
            ->text();
    };
    EXPECT_EQ(stateOf("title"), "Needed");
    EXPECT_EQ(stateOf("ingredients"), "Needed");
    EXPECT_FALSE(find<QAbstractButton>("readiness.approve")->isEnabled());
    EXPECT_EQ(sheet->findChild<QLabel*>("readiness.photoNote")->text(),
              "Optional: add a finished-dish photo before filming for stronger cards and publishing artwork.");

    // The sheet follows the recipe while it is open.
    model->session().mutateProject([](ProductionProject& p) {
        // Spaces around the title and its letter case are ignored: this still reads as the
        // placeholder "Untitled Recipe", so the title remains "Needed".
        p.recipe.title = Text("  untitled RECIPE ");
        // An ingredient without a name but with original text counts as one, so this check turns
        // to "Ready" on "a pinch of salt" alone.
        Ingredient salt = makeIngredient("", "a pinch of salt");
        salt.name = Text("");
        p.recipe.ingredients = {salt};
        p.recipe.instructionSections = {InstructionSection{Uuid::random(), std::nullopt, {makeStep("Cook it.")}}};
    });
    settle();
    EXPECT_EQ(stateOf("title"), "Needed");
    EXPECT_EQ(stateOf("ingredients"), "Ready");
    EXPECT_EQ(stateOf("method"), "Ready");
    EXPECT_FALSE(find<QAbstractButton>("readiness.approve")->isEnabled());
    // The whole title is compared with the placeholder. One that merely begins with it is a real
    // title, and with that the last open check is met.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = Text("Untitled Recipe Soup"); });
    settle();
    EXPECT_EQ(stateOf("title"), "Ready");
    EXPECT_TRUE(find<QAbstractButton>("readiness.approve")->isEnabled());
    click("readiness.approve");
    EXPECT_EQ(recipes()->readinessSheet(), nullptr);
    EXPECT_EQ(bar->capsuleText(), "Ready to Film");
    EXPECT_EQ(model->session().project().recipeVersions.size(), 1u);

    // In Ready to Film the sheet offers only "Return to Draft".
    click("readiness.check");
    // The approve button is absent here, not just disabled, so the lookup itself must return null.
    EXPECT_EQ(find<QWidget>("readiness.approve"), nullptr);
    click("readiness.returnToDraft");
    EXPECT_EQ(bar->capsuleText(), "Draft");
    EXPECT_EQ(model->statusMessage(), "Recipe returned to Draft.");
    click("readiness.check");
    click("readiness.approve");
    EXPECT_EQ(model->session().project().recipeVersions.size(), 1u);  // the newest version already holds it

    // One keystroke: Updated Draft; undone: Ready to Film again.
    type(inPage<QLineEdit>("details.title"), "!");
    EXPECT_EQ(bar->capsuleText(), "Updated Draft");
    EXPECT_EQ(bar->readinessButtonTitle(), "Check Readiness");
    click("readiness.check");
    EXPECT_EQ(find<BrandButton>("readiness.approve")->title(), "Confirm Updated Recipe");
    click("readiness.close");
    EXPECT_EQ(recipes()->readinessSheet(), nullptr);
    // Takes out the "!" again. The state follows from comparing the recipe with what was approved
    // and not from the fact that an edit took place, so the same title brings "Ready to Film" back
    // without a new approval.
    QTest::keyClick(inPage<QLineEdit>("details.title"), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(bar->capsuleText(), "Ready to Film");
    screenshot("recipe-readiness-bar-ready");
}

TEST_F(RecipesWorkspaceTest, VersionHistorySavesListsAndRestoresAfterConfirmation) {
    openEditor();
    click("readiness.versions");
    auto* sheet = recipes()->versionsSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(700, 540));
    EXPECT_TRUE(sheet->findChild<QWidget*>("versions.empty")->isVisibleTo(sheet));
    screenshotOf(sheet, "recipe-version-history-empty");
    // The recipe does not change between the clicks and still gets three versions: saving by hand
    // keeps equal ones, whereas approving adds none when the newest version already holds the
    // recipe.
    for (int i = 0; i < 3; ++i) click("versions.save");
    auto rows = sheet->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(sheet->findChild<QWidget*>("versions.empty")->isVisibleTo(sheet));
    QStringList labels;
    for (auto* row : rows) labels << row->property("label").toString();
    // Newest first, both in the sheet and in the project's recipeVersions, so index 0 is the
    // latest version and the last row is Version 1.
    EXPECT_EQ(labels, (QStringList{"Version 3", "Version 2", "Version 1"}));
    EXPECT_EQ(rows[0]->findChild<QLabel*>("versions.row.note"), nullptr);
    auto* note = sheet->findChild<QLineEdit*>("versions.note");
    // A note of nothing but spaces is stored as no note at all. The field is cleared after the
    // save, ready for the next version.
    type(note, "   ");
    click("versions.save");
    EXPECT_EQ(note->text(), "");
    EXPECT_FALSE(model->session().project().recipeVersions[0].note.has_value());

    // Cancelling the confirmation changes nothing.
    model->session().mutateProject([](ProductionProject& p) { p.recipe.title = Text("Changed"); });
    settle();
    // A copy of the whole project, so the comparison after Cancel covers the recipe, the history
    // and the approval at once.
    const ProductionProject before = model->session().project();
    QTest::mouseClick(sheet->rows().back()->findChild<QAbstractButton*>("versions.row.restore"), Qt::LeftButton);
    settle();
    ASSERT_NE(sheet->confirmation(), nullptr);
    EXPECT_EQ(sheet->confirmation()->text(), "Restore Version 1?");
    click("versions.confirmRestore.cancel");
    EXPECT_EQ(model->session().project(), before);

    // Restoring a version equal to the recipe adds no backup but clears the
    // approval.
    model->session().mutateProject([](ProductionProject& p) {
        p.recipe.ingredients = {makeIngredient("red lentils")};
        p.recipe.instructionSections = {InstructionSection{Uuid::random(), std::nullopt, {makeStep("Simmer.")}}};
    });
    // Makes the newest version equal to the recipe, the case under test. The approval that follows
    // then adds no version of its own, and the count is taken after it.
    click("versions.save");
    model->recipeActions().markRecipeReadyToFilm();
    settle();
    // The approval must be in place first, or finding none after the restore would prove nothing.
    ASSERT_EQ(model->recipeActions().recipeReadinessState(), Readiness::readyToFilm);
    std::size_t count = model->session().project().recipeVersions.size();
    // The first row is the version just saved, the one equal to the recipe.
    QTest::mouseClick(sheet->rows().front()->findChild<QAbstractButton*>("versions.row.restore"), Qt::LeftButton);
    settle();
    click("versions.confirmRestore.restore");
    EXPECT_EQ(model->session().project().recipeVersions.size(), count);
    EXPECT_FALSE(model->session().project().readyToFilmApproval.has_value());
    EXPECT_EQ(recipes()->readinessBar()->capsuleText(), "Draft");
    EXPECT_EQ(sheet->rows().size(), count);
}

// A version is deleted from its row after a confirmation: Cancel keeps it.
TEST_F(RecipesWorkspaceTest, VersionHistoryDeletesAVersionAfterConfirmation) {
    openEditor();
    click("readiness.versions");
    auto* sheet = recipes()->versionsSheet();
    ASSERT_NE(sheet, nullptr);
    for (int i = 0; i < 3; ++i) click("versions.save");
    ASSERT_EQ(sheet->rows().size(), 3u);
    // Asks for the rows again on each call, as a deletion changes them. Index 1 of three is
    // Version 2, because the newest comes first.
    auto deleteRow = [&](std::size_t index) {
        QTest::mouseClick(sheet->rows()[index]->findChild<QAbstractButton*>("versions.row.delete"), Qt::LeftButton);
        settle();
    };

    const ProductionProject before = model->session().project();
    deleteRow(1);
    ASSERT_NE(sheet->confirmation(), nullptr);
    EXPECT_EQ(sheet->confirmation()->text(), "Delete Version 2?");
    click("versions.confirmDelete.cancel");
    EXPECT_EQ(model->session().project(), before);

    deleteRow(1);
    click("versions.confirmDelete.delete");
    QStringList labels;
    for (auto* row : sheet->rows()) labels << row->property("label").toString();
    // The versions that are left keep their numbers: Version 3 does not become Version 2 when the
    // one below it goes.
    EXPECT_EQ(labels, (QStringList{"Version 3", "Version 1"}));
    EXPECT_EQ(model->statusMessage(), "Deleted Version 2 from recipe history.");
    // Deleting a version touches the history and not the recipe being edited, and it leaves
    // nothing unsaved behind.
    EXPECT_EQ(model->session().project().recipe, before.recipe);
    EXPECT_FALSE(model->session().hasUnsavedChanges());
}

}  // namespace
