// From an empty library to two recipes: a project made with the new-recipe
// sheet, a webpage imported through the import sheet into a new project and
// into the open one, then found, searched, archived, restored and opened in
// the library.

#include "OvenquillApp/LibraryTestSupport.h"
#include "OvenquillApp/Model/StudioJob.h"
#include "OvenquillApp/Views/Library/ArchivedRecipeLibraryCard.h"
#include "OvenquillApp/Views/Library/RecipeLibraryCard.h"
#include "OvenquillApp/Views/Sheets/ImportRecipeSheet.h"
#include "OvenquillApp/Views/Sheets/NewRecipeSetupSheet.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <semaphore>

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;
using Server = ovenquill::testing::LoopbackHttpServer;

// Gives every test its own loopback server and drives the sheets through their real widgets. Tests
// register their routes before opening a page, and each address comes from `server.url`, so no
// page is fetched from outside the machine.
class LibraryFlow : public LibraryViewTest {
protected:
    Server server;

    // The cast passes null through, so a null result here means that no import sheet is open. The
    // lookup is repeated on each call, which lets a test see a sheet disappear instead of keeping
    // a pointer to a closed one.
    ImportRecipeSheet* importSheet() { return qobject_cast<ImportRecipeSheet*>(view().recipeImportSheet()); }
    NewRecipeSetupSheet* newSheet() { return qobject_cast<NewRecipeSetupSheet*>(view().newRecipeSheet()); }

    // Types an address into the import sheet, checks it and waits for the
    // preview.
    void checkPage(const std::string& path) {
        // The keystrokes are added to what the field already holds, so this helper expects a
        // freshly opened sheet whose address is still empty.
        auto* address = importSheet()->findChild<QLineEdit*>("sheet.import.address");
        address->setFocus();
        QTest::keyClicks(address, QString::fromStdString(server.url(path)));
        click("sheet.import.check");
        // The check runs asynchronously and the draft is its only sign of success. A failed ASSERT
        // in a helper returns from the helper alone: the calling test goes on with the failure
        // recorded, so later lines can fail as a consequence.
        ASSERT_TRUE(waitUntil([&] { return importSheet()->webpageDraft().has_value(); }, 30000));
        settle();
    }

    void importAndWaitForClose() {
        click("sheet.import.main");
        // Two things have to be true: the navigation state has dropped the sheet and the model has
        // finished its work. The settle afterwards lets the view catch up, so that the sheet's
        // pointer can be expected to be null.
        ASSERT_TRUE(
            waitUntil([&] { return !model->navigation().isPresentingRecipeImport() && !model->isBusy(); }, 30000));
        settle();
        EXPECT_EQ(view().recipeImportSheet(), nullptr);
    }

    // Titles are compared exactly and the first match wins, so the tests keep their titles
    // distinct. Gives null when no active card has the title, and needs the library page to be
    // showing.
    RecipeLibraryCard* activeCard(const QString& title) {
        for (auto* card : libraryPage()->activeCards()) {
            if (card->text() == title) return card;
        }
        return nullptr;
    }
};

TEST_F(LibraryFlow, CreateImportFindArchiveRestoreAndOpen) {
    // The last argument of `recipeWebPage` is raw JSON that brings its own leading comma. Its 20
    // minutes of preparation and 25 of cooking add up to the "45 min" expected in the sheet, and
    // the three ingredients and three steps give the two counts.
    server.route("/lemon-tart",
                 Server::Reply{200,
                               {{"Content-Type", "text/html"}},
                               recipeWebPage("Lemon Tart", {"3 lemons", "200 g sugar", "4 eggs"},
                                             {"Zest the lemons.", "Whisk with the eggs.", "Bake 25 minutes."},
                                             ", \"prepTime\": \"PT20M\", \"cookTime\": \"PT25M\"")});
    // This page is the only one of the two that mentions an onion, which the search in step 4
    // depends on.
    server.route("/tomato-soup", Server::Reply{200,
                                               {{"Content-Type", "text/html"}},
                                               recipeWebPage("Tomato Soup", {"1 kg tomatoes", "1 onion, chopped"},
                                                             {"Soften the onion.", "Simmer with the tomatoes."})});
    startAt1280();
    showLibrary();
    ASSERT_NE(find<QWidget>("library.empty"), nullptr);
    screenshot("recipe-library-empty");

    // 1. A project through the new-recipe sheet.
    click("library.newRecipe");
    ASSERT_NE(newSheet(), nullptr);
    EXPECT_FALSE(newSheet()->createButton()->isEnabled());
    QTest::keyClicks(newSheet()->nameField(), "Vegan Madras");
    EXPECT_TRUE(newSheet()->createButton()->isEnabled());
    // The path is shown before anything is created. "Vegan Madras" becomes the folder name
    // `vegan-madras.ovenquill`, lower case with a hyphen for the space, and the project that is
    // then created has to end up at exactly this path.
    EXPECT_EQ(newSheet()->previewPath().toStdString(), (recipesFolder() / "vegan-madras.ovenquill").string());
    screenshotWithDialog(newSheet(), "new-recipe-sheet");
    click("sheet.newRecipe.create");
    EXPECT_FALSE(model->navigation().isPresentingNewRecipeSetup());
    EXPECT_EQ(view().newRecipeSheet(), nullptr);
    ASSERT_TRUE(model->session().projectURL());
    // Copied because the import in step 2 moves the session to another project, and step 3 needs
    // this path to come back.
    fs::path madras = *model->session().projectURL();
    EXPECT_EQ(madras, recipesFolder() / "vegan-madras.ovenquill");

    // 2. A webpage into a new project.
    model->navigation().setPresentingRecipeImport(true);
    settle();
    ASSERT_NE(importSheet(), nullptr);
    screenshotWithDialog(importSheet(), "import-sheet-empty");
    // Vegan Madras is open at this point, yet the sheet starts on making a new project. Replacing
    // the open recipe takes an explicit choice, made in step 3.
    EXPECT_EQ(importSheet()->destination(), sheets::ImportProjectDestination::newProject);
    EXPECT_EQ(importSheet()->projectName(), "Imported Recipe");
    EXPECT_FALSE(find<QAbstractButton>("sheet.import.main")->isEnabled());
    checkPage("/lemon-tart");
    EXPECT_EQ(importSheet()->projectName(), "Lemon Tart");  // the untouched name follows the recipe
    EXPECT_EQ(find<QWidget>("sheet.import.ingredientCount")->findChild<QLabel*>()->text(), "3 ingredients");
    EXPECT_EQ(find<QWidget>("sheet.import.stepCount")->findChild<QLabel*>()->text(), "3 method steps");
    EXPECT_EQ(find<QWidget>("sheet.import.time")->findChild<QLabel*>()->text(), "45 min");
    ASSERT_TRUE(find<QAbstractButton>("sheet.import.main")->isEnabled());
    // The first rights option is the one stored as `ownedByUser`, which is checked in the
    // project's provenance after the import.
    click("sheet.import.rights.0");
    screenshotWithDialog(importSheet(), "import-sheet-review");
    importAndWaitForClose();
    fs::path tart = recipesFolder() / "lemon-tart.ovenquill";
    ASSERT_EQ(model->session().projectURL(), tart);
    EXPECT_EQ(model->session().project().recipe.title.str(), "Lemon Tart");
    EXPECT_EQ(model->session().project().recipe.provenance.rightsBasis, ImportRightsBasis::ownedByUser);

    // 3. Another page into the open project, which is Vegan Madras again.
    model->session().openProject(madras);
    settle();
    ASSERT_EQ(model->session().projectURL(), madras);
    model->navigation().setPresentingRecipeImport(true);
    settle();
    auto* picker = importSheet()->findChild<SegmentedPicker*>("sheet.import.destination");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    // Segments count from 0, so this is the second one, the open project. The click goes to the
    // segment itself, which is why the picker has to be visible first.
    QTest::mouseClick(picker->segment(1), Qt::LeftButton);
    settle();
    EXPECT_EQ(importSheet()->destination(), sheets::ImportProjectDestination::currentProject);
    EXPECT_EQ(find<QLabel>("sheet.import.currentProjectTitle")->text(), "Vegan Madras");
    checkPage("/tomato-soup");
    EXPECT_EQ(find<BrandButton>("sheet.import.main")->title(), "Replace Current Recipe");
    importAndWaitForClose();
    // Only the recipe is replaced: the package keeps its path, `vegan-madras.ovenquill`, while its
    // title becomes "Tomato Soup". From here on the folder name and the title differ, and the
    // library is searched by title.
    EXPECT_EQ(model->session().projectURL(), madras);
    EXPECT_EQ(model->session().project().recipe.title.str(), "Tomato Soup");
    EXPECT_FALSE(fs::exists(recipesFolder() / "tomato-soup.ovenquill"));

    // 4. Both in the library; search narrows them.
    showLibrary();
    ASSERT_NE(libraryPage(), nullptr);
    EXPECT_EQ(activeTitles().size(), 2);
    EXPECT_TRUE(activeTitles().contains("Lemon Tart"));
    EXPECT_TRUE(activeTitles().contains("Tomato Soup"));
    // The blanks around the word and its capitals must not matter: the match is "1 onion, chopped"
    // in the soup's ingredients.
    view().setSearchText("  ONION ");
    EXPECT_EQ(activeTitles(), QStringList{"Tomato Soup"});
    view().setSearchText("saffron");
    ASSERT_NE(find<QWidget>("library.empty"), nullptr);
    EXPECT_EQ(find<QWidget>("library.empty")->property("title").toString(), "No Matching Recipes");
    // The same empty widget serves an empty library and a search without hits. With recipes
    // present but filtered out, it must not offer to create one.
    EXPECT_EQ(find<QWidget>("library.empty.create"), nullptr);
    view().setSearchText("");
    settle();
    EXPECT_EQ(activeTitles().size(), 2);
    // The mark follows the session, which still has the Vegan Madras package open, now titled
    // "Tomato Soup".
    EXPECT_TRUE(activeCard("Tomato Soup")->isCurrent());
    EXPECT_FALSE(activeCard("Lemon Tart")->isCurrent());

    // 5. Archive the tart, then restore it.
    QTest::mouseClick(activeCard("Lemon Tart")->findChild<QAbstractButton*>("library.card.archive"), Qt::LeftButton);
    settle();
    EXPECT_EQ(activeTitles(), QStringList{"Tomato Soup"});
    EXPECT_EQ(archivedTitles(), QStringList{"Lemon Tart"});
    // The heading over the active projects is shown while there are archived ones to tell them
    // apart from, and goes away again once the tart is restored.
    EXPECT_TRUE(find<QWidget>("library.activeHeader")->isVisible());
    EXPECT_EQ(find<QLabel>("library.activeDetail")->text(), "1 available to edit");
    screenshot("recipe-library-archived");
    auto* archived = libraryPage()->archivedCards().front();
    archived->showDetails();
    settle();
    ASSERT_NE(archived->preview(), nullptr);
    screenshotWithDialog(archived->preview(), "archived-project-preview");
    archived->preview()->reject();
    settle();
    // The card is fetched afresh rather than through `archived`, so this step does not depend on
    // that widget having outlived the preview and the settle.
    QTest::mouseClick(
        libraryPage()->archivedCards().front()->findChild<QAbstractButton*>("library.archivedCard.restore"),
        Qt::LeftButton);
    settle();
    EXPECT_TRUE(archivedTitles().isEmpty());
    EXPECT_EQ(activeTitles().front(), "Lemon Tart");  // restored projects come first
    EXPECT_FALSE(find<QWidget>("library.activeHeader")->isVisible());

    // 6. Open the other one by tapping its card.
    model->session().flushAutosave();
    // Without a position QTest clicks the centre of a widget. The fixed point has to lie inside
    // the card and off its buttons, so that the click opens the project; a change to the card's
    // layout may call for another point.
    QTest::mouseClick(activeCard("Lemon Tart"), Qt::LeftButton, Qt::NoModifier, QPoint(40, 200));
    settle();
    EXPECT_EQ(model->session().projectURL(), tart);
    showLibrary();
    EXPECT_TRUE(activeCard("Lemon Tart")->isCurrent());
    screenshot("recipe-library");
}

// After a check the import sheet is taller than a laptop's screen: it stays
// inside the screen's available area, its body scrolls, and its buttons stay
// in view and can be clicked. On a screen with room it shows everything.
TEST_F(LibraryFlow, TheImportSheetFitsTheScreenAfterACheck) {
    // `scrolls` says whether the sheet, once filled by a check, is expected to be taller than the
    // area leaves room for. The second entry is the same 800 pixel high screen with 32 taken off
    // the top, which leaves 768 and an origin other than 0, 0.
    struct Screen {
        const char* name;
        QRect available;
        bool scrolls;
    } const screens[] = {
        {"1280x800", QRect(0, 0, 1280, 800), true},
        {"1280x800 under a top panel", QRect(0, 32, 1280, 768), true},
        {"1920x1080", QRect(0, 0, 1920, 1080), false},
    };
    // Every screen area below stands for the screen; the one before comes
    // back however the test ends.
    struct ScreenAreaRestore {
        // An empty optional is kept and put back as well, so a run that had no override before has
        // none afterwards. The destructor also runs when an ASSERT leaves the test early.
        std::optional<QRect> before = availableScreenAreaOverride();
        ~ScreenAreaRestore() { setAvailableScreenAreaOverride(before); }
    } restore;
    startAt1280();
    int round = 0;
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        // Numbering the page and its title gives each round its own recipe, "Lemon Tart 1" to
        // "Lemon Tart 3", and so its own new project.
        const std::string path = "/tart-" + std::to_string(++round);
        server.route(path,
                     Server::Reply{200,
                                   {{"Content-Type", "text/html"}},
                                   recipeWebPage("Lemon Tart " + std::to_string(round), {"3 lemons", "200 g sugar"},
                                                 {"Zest the lemons.", "Bake 25 minutes."})});
        // The area is set before the sheet opens, because the first expectation is about the place
        // and size it opens with.
        setAvailableScreenAreaOverride(screen.available);
        window->resize(screen.available.size());
        model->navigation().setPresentingRecipeImport(true);
        settle();
        ASSERT_NE(importSheet(), nullptr);
        ImportRecipeSheet* sheet = importSheet();
        // The sheet grows with the check. Placed with its bottom edge on the
        // screen's, it is moved back up as it grows, its frame and all.
        auto wholeFrame = [&] { return sheet->geometry().marginsAdded(sheetWindowFrame); };
        // `geometry()` leaves out the window frame, so the frame's margins are added before
        // comparing with the screen. The values from `frameGeometry()` only go into the failure
        // message.
        EXPECT_TRUE(screen.available.contains(wholeFrame()))
            << "as it opens: " << sheet->x() << "," << sheet->y() << " " << sheet->width() << "x" << sheet->height()
            << " frame " << sheet->frameGeometry().x() << "," << sheet->frameGeometry().y() << " "
            << sheet->frameGeometry().width() << "x" << sheet->frameGeometry().height();
        const int before = sheet->height();
        // The bottom of a QRect is its top plus its height minus 1, so 799 for both 1280 wide
        // screens. Moving the sheet until its own bottom is 799 less the lower frame margin puts
        // the frame's last row on the screen's last row, with no room left to grow downwards.
        sheet->setGeometry(sheet->geometry().translated(
            0, screen.available.bottom() - sheetWindowFrame.bottom() - sheet->geometry().bottom()));
        settle();
        ASSERT_TRUE(screen.available.contains(wholeFrame()));
        ASSERT_EQ(wholeFrame().bottom(), screen.available.bottom()) << "placed on the bottom edge";
        checkPage(path);
        click("sheet.import.rights.0");
        settle();
        EXPECT_GT(sheet->height(), before);
        EXPECT_TRUE(screen.available.contains(wholeFrame()))
            << wholeFrame().y() << " + " << wholeFrame().height() << " on " << screen.available.height();
        // Asking for far more than any of these screens holds returns the largest size a sheet may
        // take there, which then serves as the upper limit.
        const QSize room = fittedSheetSize(QSize(5000, 5000), screen.available);
        EXPECT_LE(sheet->height(), room.height());
        EXPECT_LE(sheet->width(), room.width());
        auto* body = sheet->findChild<QScrollArea*>("sheet.body");
        ASSERT_NE(body, nullptr);
        // A scroll bar with a maximum of 0 has nothing to scroll, so this holds the expected
        // column against whether the body really overflows.
        EXPECT_EQ(body->verticalScrollBar()->maximum() > 0, screen.scrolls);
        for (const char* name : {"sheet.import.main", "sheet.cancel"}) {
            auto* button = find<QAbstractButton>(name);
            ASSERT_NE(button, nullptr) << name;
            // The button's position is mapped into the sheet's coordinates. As the whole sheet was
            // just found to be on the screen, a button inside the sheet's rectangle is on the
            // screen too.
            const QRect inSheet(button->mapTo(sheet, QPoint(0, 0)), button->size());
            EXPECT_TRUE(sheet->rect().contains(inSheet)) << name;
        }
        // The whole body can be scrolled to: its last control comes into view.
        auto* disclosure = find<QWidget>("sheet.import.disclosure");
        body->ensureWidgetVisible(disclosure);
        settle();
        const QRect shown(disclosure->mapTo(body->viewport(), QPoint(0, 0)), disclosure->size());
        EXPECT_TRUE(body->viewport()->rect().contains(shown));
        // Pictures are taken for the first and third screens only; the one under the panel starts
        // at 0, 32.
        if (screen.available.topLeft() == QPoint(0, 0)) {
            const QSize size = screen.available.size();
            EXPECT_TRUE(testing::reviewPicture(window.get(), sheet)
                            .save(testing::reviewFileName("import-sheet-checked", size)));
        }
        ASSERT_TRUE(find<QAbstractButton>("sheet.import.main")->isEnabled());
        click("sheet.import.main");
        // The same wait as in `importAndWaitForClose`, but written out in the test body, where a
        // failed ASSERT ends the test instead of letting the next round start with a sheet still
        // open. `sheet` must not be used after this.
        ASSERT_TRUE(
            waitUntil([&] { return !model->navigation().isPresentingRecipeImport() && !model->isBusy(); }, 30000));
        settle();
        EXPECT_EQ(view().recipeImportSheet(), nullptr);
    }
}

TEST_F(LibraryFlow, OnlyTheNewestCheckOfTheTypedAddressFillsTheSheet) {
    // Neither route delays its reply. What makes the first result stale is the order of the calls
    // below, not the time the server takes.
    server.route("/slow",
                 Server::Reply{200, {{"Content-Type", "text/html"}}, recipeWebPage("Slow Page", {"1 egg"}, {"Wait."})});
    server.route("/fast",
                 Server::Reply{200, {{"Content-Type", "text/html"}}, recipeWebPage("Fast Page", {"1 egg"}, {"Go."})});
    startAt1280();
    model->navigation().setPresentingRecipeImport(true);
    settle();
    auto* address = importSheet()->findChild<QLineEdit*>("sheet.import.address");
    QTest::keyClicks(address, QString::fromStdString(server.url("/slow")));
    // Started by a direct call, with no event processing by the test before the address changes.
    // The check is therefore begun for one address and finishes with another in the field.
    importSheet()->loadPreview();
    // The address is edited while the check runs: its result is stale.
    address->setText(QString::fromStdString(server.url("/fast")));
    // This waits for the model to be idle rather than for a draft, since the point is that no
    // draft arrives.
    ASSERT_TRUE(waitUntil([&] { return !model->isBusy(); }, 30000));
    settle();
    EXPECT_FALSE(importSheet()->webpageDraft());
    importSheet()->loadPreview();
    ASSERT_TRUE(waitUntil([&] { return importSheet()->webpageDraft().has_value(); }, 30000));
    EXPECT_EQ(importSheet()->webpageDraft()->recipe.title.str(), "Fast Page");
    // Editing the address drops the preview.
    QTest::keyClicks(address, "x");
    EXPECT_FALSE(importSheet()->webpageDraft());
    // Importing needs a preview that belongs to the typed address, so the main button is disabled
    // along with the loss of the draft.
    EXPECT_FALSE(find<QAbstractButton>("sheet.import.main")->isEnabled());
}

TEST_F(LibraryFlow, PastedTextImportsClosesOnlyOnSuccess) {
    startAt1280();
    createOpenProject("Pancakes");
    // A message left from earlier does not keep the sheet open.
    model->refuse("An earlier failure.");
    settle();
    model->navigation().setPresentingRecipeImport(true);
    settle();
    click("sheet.import.disclosure");
    // With nothing pasted there is nothing to import, so the button starts disabled.
    EXPECT_FALSE(find<QAbstractButton>("sheet.import.importPasted")->isEnabled());
    auto* picker = importSheet()->findChild<SegmentedPicker*>("sheet.import.destination");
    // Choosing the open project sends the pasted recipe into Pancakes, where its title is read
    // from the session at the end.
    QTest::mouseClick(picker->segment(1), Qt::LeftButton);
    settle();
    // Broken JSON-LD: the model reports it and the sheet stays open.
    auto* editor = importSheet()->findChild<QPlainTextEdit*>("sheet.import.pasted");
    editor->setPlainText("{ not json");
    click("sheet.import.importPasted");
    ASSERT_TRUE(waitUntil([&] { return !model->isBusy(); }, 30000));
    settle();
    EXPECT_TRUE(model->errorMessage());
    EXPECT_NE(view().recipeImportSheet(), nullptr);
    // Clearing the message here makes the last check on `errorMessage()` speak for the second
    // import alone.
    model->dismissError();
    settle();
    // The first line is taken as the title, and the "Ingredients" and "Method" lines divide the
    // rest.
    editor->setPlainText("Buttermilk Pancakes\n\nIngredients\n2 cups flour\n1 cup buttermilk\n\nMethod\nWhisk.\nFry.");
    click("sheet.import.importPasted");
    ASSERT_TRUE(waitUntil([&] { return !model->isBusy(); }, 30000));
    settle();
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(view().recipeImportSheet(), nullptr);
    EXPECT_EQ(model->session().project().recipe.title.str(), "Buttermilk Pancakes");
}

TEST_F(LibraryFlow, ImportWithoutProjectsFolderAsksForOneAndOpensNoPanel) {
    // No projects folder in the user defaults.
    model = makeModel();
    window = std::make_unique<MainWindow>(*model);
    window->show();
    settle();
    ASSERT_FALSE(model->library().projectsFolderURL());
    model->navigation().setPresentingRecipeImport(true);
    settle();
    // The picker exists but is hidden when there is no open project to choose, and the main button
    // then names both things it will do.
    EXPECT_FALSE(importSheet()->findChild<SegmentedPicker*>("sheet.import.destination")->isVisible());
    EXPECT_EQ(find<BrandButton>("sheet.import.main")->title(), "Create Project & Import");
    click("sheet.import.disclosure");
    click("sheet.import.chooseFile");
    EXPECT_EQ(model->errorMessage(), std::string("Choose a project folder before importing."));
    // The refusal has to come before a file panel is requested, so that the user is not asked to
    // pick a file that could not be imported.
    EXPECT_TRUE(panels->requests.empty());
    EXPECT_NE(view().recipeImportSheet(), nullptr);
}

TEST_F(LibraryFlow, RightsBasisControlsThePhotographToggle) {
    server.route("/with-photo", Server::Reply{200,
                                              {{"Content-Type", "text/html"}},
                                              recipeWebPage("Photo Tart", {"1 egg"}, {"Bake."},
                                                            ", \"image\": \"https://example.test/tart.jpg\"")});
    startAt1280();
    model->navigation().setPresentingRecipeImport(true);
    settle();
    checkPage("/with-photo");
    auto* toggle = importSheet()->findChild<QCheckBox*>("sheet.import.includeImage");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isVisible());  // personal reference only
    EXPECT_TRUE(find<QWidget>("sheet.import.lockNote")->isVisible());
    // Moving to the second rights option makes the photograph toggle available; until then the
    // lock note stands in its place.
    click("sheet.import.rights.1");
    EXPECT_TRUE(toggle->isVisible());
    toggle->setChecked(true);
    EXPECT_TRUE(importSheet()->includeSourceImage());
    click("sheet.import.rights.2");
    // Changing the rights basis withdraws the consent to use the photograph, and going on to the
    // first option does not bring the tick back: the user has to set it again.
    EXPECT_FALSE(importSheet()->includeSourceImage());
    click("sheet.import.rights.0");
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_NE(find<QWidget>("sheet.import.sourceLink"), nullptr);
}

// While the finished-dish photo downloads, the recipe is already in: the
// sheet says so, Cancel stops only the download, and Quit still ends the
// program from the sheet, with the recipe saved.
TEST_F(LibraryFlow, ThePhotoDownloadCanBeCancelledOrQuitWithTheRecipeKept) {
    // Both semaphores start at 0. `arrived` tells the test that the server has received the photo
    // request, and `release` holds the reply back until the test lets it go, which keeps the
    // download in progress for as long as the checks need.
    struct Gates {
        std::binary_semaphore arrived{0};
        std::binary_semaphore release{0};
    };
    // The route's handler holds its own reference, so the semaphores outlive the test body if the
    // handler is still using them.
    auto gates = std::make_shared<Gates>();
    server.route("/slow.jpg", [gates](const Server::Request&) {
        gates->arrived.release();
        gates->release.acquire();
        return Server::Reply{503, {}, "late"};
    });
    const std::string image = ", \"image\": \"" + server.url("/slow.jpg") + "\"";
    server.route("/lemon-tart", Server::Reply{200,
                                              {{"Content-Type", "text/html"}},
                                              recipeWebPage("Lemon Tart", {"3 lemons"}, {"Zest the lemons."}, image)});
    server.route("/pea-soup", Server::Reply{200,
                                            {{"Content-Type", "text/html"}},
                                            recipeWebPage("Pea Soup", {"500 g peas"}, {"Simmer."}, image)});
    startAt1280();
    showLibrary();

    struct Case {
        const char* page;
        const char* slug;
        bool quits;
    };
    // The quitting case comes last because it closes the window, which the cancelling case still
    // needs.
    const Case cases[] = {{"/lemon-tart", "lemon-tart", false}, {"/pea-soup", "pea-soup", true}};
    for (const Case& c : cases) {
        model->navigation().setPresentingRecipeImport(true);
        settle();
        ASSERT_NE(importSheet(), nullptr);
        checkPage(c.page);
        click("sheet.import.rights.0");
        auto* include = find<QCheckBox>("sheet.import.includeImage");
        ASSERT_NE(include, nullptr);
        // A click flips the box, so one made without looking would untick a box that is already
        // ticked.
        if (!include->isChecked()) click("sheet.import.includeImage");
        click("sheet.import.main");
        // Polled instead of acquired outright: blocking this thread would also stop the event loop
        // that the import depends on. Taking the signal resets it, so the second round waits for
        // its own request.
        ASSERT_TRUE(waitUntil([&] { return gates->arrived.try_acquire(); }, 30000)) << c.page;
        settle();
        ASSERT_NE(importSheet(), nullptr) << c.page;
        EXPECT_EQ(find<BrandButton>("sheet.import.main")->title(), QString::fromUtf8("Downloading the photo\u2026"));
        EXPECT_FALSE(find<BrandButton>("sheet.import.main")->isEnabled());
        EXPECT_EQ(find<BrandButton>("sheet.import.check")->title(), "Check Recipe");
        fs::path package = recipesFolder() / (std::string(c.slug) + ".ovenquill");
        // The package is already saved and open while the photo is still held back, which is what
        // allows the recipe to survive both ways out.
        ASSERT_EQ(model->session().projectURL(), package);

        if (!c.quits) {
            click("sheet.cancel");
            // The server is still holding its reply, so the model can only become idle through the
            // cancellation. A short limit is enough for that.
            ASSERT_TRUE(waitUntil([&] { return !model->isBusy() && view().recipeImportSheet() == nullptr; }, 5000));
            EXPECT_EQ(model->statusMessage(),
                      "Imported Lemon Tart. The finished-dish photo was not downloaded. Add its finished-dish photo "
                      "when ready.");
            EXPECT_TRUE(window->isVisible());
        } else {
            auto* quit = importSheet()->findChild<QAction*>("sheet.import.quit");
            ASSERT_NE(quit, nullptr);
            EXPECT_EQ(quit->shortcut(), QKeySequence(QKeySequence::Quit));
            quit->trigger();
            settle();
            EXPECT_FALSE(window->isVisible());
            // As the program does once its window has closed.
            StudioJob::stopAllAndWait();
            // The gate is still closed here, so the wait above has to end by stopping the job and
            // not by receiving the server's answer.
            settle();
            EXPECT_FALSE(model->isBusy());
        }
        // Loaded from disk rather than read from the session, to show that the recipe was really
        // saved before the download was given up.
        EXPECT_EQ(ProjectPackageStore::load(package).recipe.title.str(), c.quits ? "Pea Soup" : "Lemon Tart");
        EXPECT_FALSE(model->session().project().recipe.featuredImage);
        // Lets the handler of this round return. Each held request takes one release, so the next
        // round's request is held back again.
        gates->release.release();
    }
}

}  // namespace
}  // namespace ovenquill
