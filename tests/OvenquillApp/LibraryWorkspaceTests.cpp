/*
 * Drives the recipe library page inside a real main window. A test writes packages to disk first,
 * then starts the window, switches to the library and presses card buttons or menu actions found
 * by object name. The outcome is read back from the cards on the page, from the package files, and
 * from the file manager and panels of the fixture, which record what they were asked to do. Since
 * a press can change the lists, cards are looked up again by title after most steps instead of
 * being held.
 */
#include "OvenquillApp/LibraryTestSupport.h"
#include "OvenquillApp/Views/Library/ArchivedRecipeLibraryCard.h"
#include "OvenquillApp/Views/Library/RecipeCardArtwork.h"
#include "OvenquillApp/Views/Library/RecipeLibraryCard.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

// Opened in binary mode so two reads can be compared byte for byte. A file that can't be opened
// gives an empty string, the same as an empty file, so callers that need the file to be there
// check that separately.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Lookup and press helpers shared by the tests below. They run the event loop around each action,
// so the page has caught up before the next check reads it.
class LibraryWorkspace : public LibraryViewTest {
protected:
    // Searches the active cards only, so an archived recipe gives null, and the first match wins
    // if two cards share a title. press() uses its parent without a check, so a title handed
    // straight to it has to be on the page.
    RecipeLibraryCard* card(const QString& title) {
        for (auto* c : libraryPage()->activeCards()) {
            if (c->text() == title) return c;
        }
        return nullptr;
    }

    // Events are run before the search so that a box opened by the last click is already in the
    // object tree. The search covers the window's descendants; null means no such box is there.
    QMessageBox* confirmation(const char* name) {
        settle();
        return window->findChild<QMessageBox*>(name);
    }

    // The assertion leaves this helper, not the test that called it, so the test runs on after a
    // missing button. The parent isn't touched after the click, which lets a press destroy its own
    // parent, as the preview's restore button does.
    void press(QWidget* parent, const char* name) {
        auto* button = parent->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
        settle();
    }
};

TEST_F(LibraryWorkspace, RemoveAsksFirstAndEachAnswerDoesWhatItSays) {
    fs::path tart = writeProject("lemon-tart.ovenquill", "Lemon Tart");
    writeProject("tomato-soup.ovenquill", "Tomato Soup");
    fs::path cake = writeProject("chocolate-cake.ovenquill", "Chocolate Cake");
    startAt1280();
    showLibrary();
    ASSERT_EQ(activeTitles().size(), 3);

    // "Remove Recipe…" alone removes nothing; "Cancel" neither.
    press(card("Lemon Tart"), "library.card.remove");
    auto* box = confirmation("library.card.removeConfirmation");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Remove Lemon Tart?");
    EXPECT_EQ(activeTitles().size(), 3);
    screenshotWithDialog(box, "recipe-library-remove-confirmation");
    press(box, "confirmation.cancel");
    EXPECT_EQ(activeTitles().size(), 3);
    // Cancelling has to leave both the card and the package; the dialog opening and closing is not
    // enough.
    EXPECT_TRUE(fs::exists(tart));

    // "Remove from Library" forgets it and leaves the files.
    press(card("Lemon Tart"), "library.card.remove");
    press(confirmation("library.card.removeConfirmation"), "confirmation.removeFromLibrary");
    EXPECT_FALSE(activeTitles().contains("Lemon Tart"));
    // Looks inside the package and not just at its folder, so an emptied folder would fail too.
    EXPECT_TRUE(fs::exists(tart / "project.json"));

    // "Move Project & Recordings to Trash" moves the package.
    press(card("Chocolate Cake"), "library.card.remove");
    press(confirmation("library.card.removeConfirmation"), "confirmation.trash");
    // Comparing the whole list also shows that Lemon Tart, forgotten in the step before, has not
    // come back.
    EXPECT_EQ(activeTitles(), QStringList{"Tomato Soup"});
    EXPECT_FALSE(fs::exists(cake));
    // One entry after two removals: the trash received the cake, and forgetting the tart did not
    // go through it.
    ASSERT_EQ(fileManager->trashed.size(), 1u);
}

TEST_F(LibraryWorkspace, PublishToggleMenuAndRevealActOnTheEntry) {
    fs::path soup = writeProject("tomato-soup.ovenquill", "Tomato Soup");
    startAt1280();
    showLibrary();
    ASSERT_NE(card("Tomato Soup"), nullptr);
    // The badge exists before publishing and is merely hidden, so the test asks for visibility and
    // not for presence.
    EXPECT_FALSE(card("Tomato Soup")->findChild<QWidget*>("library.card.published")->isVisible());
    EXPECT_EQ(card("Tomato Soup")->findChild<QWidget*>("library.card.stage")->property("stage"), "Draft");
    press(card("Tomato Soup"), "library.card.publish");
    // The card is looked up again for each check, so the test doesn't depend on publishing keeping
    // the same card object.
    EXPECT_TRUE(card("Tomato Soup")->entry().hasPublishedExport);
    EXPECT_TRUE(card("Tomato Soup")->findChild<QWidget*>("library.card.published")->isVisible());
    EXPECT_EQ(card("Tomato Soup")->findChild<QWidget*>("library.card.stage")->property("stage"), "Published");
    EXPECT_EQ(card("Tomato Soup")->findChild<BrandButton*>("library.card.publish")->title(), "Mark as Unpublished");
    EXPECT_EQ(model->statusMessage(), "Marked Tomato Soup as published.");

    auto* menu = card("Tomato Soup")->findChild<QMenu*>("library.card.actions");
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions()) items << action->text();
    // The empty string is the separator, which is an action without text. The last item carries
    // the reversed wording because the recipe was published just above.
    EXPECT_EQ(items, (QStringList{"Open Recipe", "Show in File Manager", "", "Mark as Unpublished"}));
    // Triggering the action directly avoids opening the menu, whose popup would need its own event
    // handling.
    menu->findChild<QAction*>("library.card.menu.reveal")->trigger();
    ASSERT_EQ(fileManager->revealed.size(), 1u);
    EXPECT_EQ(fileManager->revealed.back(), soup);
    menu->findChild<QAction*>("library.card.menu.open")->trigger();
    settle();
    EXPECT_EQ(model->session().projectURL(), soup);
}

TEST_F(LibraryWorkspace, ArchivedCardPreviewRestoresAfterClosingAndTrashAsksFirst) {
    // Two sections of two steps and one step, and no summary: the preview has to show its
    // placeholder summary and number the steps across a section boundary.
    fs::path tart = writeProject("lemon-tart.ovenquill", "Lemon Tart", [](ProductionProject& p) {
        p.recipe.summary.reset();
        InstructionSection a;
        a.steps.resize(2);
        a.steps[0].text = "Zest.";
        a.steps[1].text = "Juice.";
        InstructionSection b;
        b.title = Text("Baking");
        b.steps.resize(1);
        b.steps[0].text = "Bake.";
        p.recipe.instructionSections = {a, b};
    });
    fs::path soup = writeProject("tomato-soup.ovenquill", "Tomato Soup");
    startAt1280();
    showLibrary();
    ASSERT_NE(card("Lemon Tart"), nullptr);
    press(card("Lemon Tart"), "library.card.archive");
    press(card("Tomato Soup"), "library.card.archive");
    EXPECT_TRUE(activeTitles().isEmpty());
    ASSERT_EQ(archivedTitles().size(), 2);
    // Only archived projects: the active heading reads 0.
    EXPECT_TRUE(find<QWidget>("library.activeHeader")->isVisible());
    EXPECT_EQ(find<QLabel>("library.activeDetail")->text(), "0 available to edit");

    ArchivedRecipeLibraryCard* archived = nullptr;
    for (auto* c : libraryPage()->archivedCards()) {
        if (c->text() == "Lemon Tart") archived = c;
    }
    ASSERT_NE(archived, nullptr);
    // The click goes to the card widget itself, at a point in the card's own coordinates, and
    // opens the preview.
    QTest::mouseClick(archived, Qt::LeftButton, Qt::NoModifier, QPoint(30, 170));
    settle();
    ASSERT_NE(archived->preview(), nullptr);
    auto* preview = archived->preview();
    EXPECT_EQ(preview->findChild<QLabel*>("library.archivedPreview.summary")->text(),
              "No recipe summary has been added.");
    EXPECT_EQ(preview->findChild<QLabel*>("library.archivedPreview.path")->text().toStdString(),
              recipesFolder().string());
    auto steps = preview->findChildren<QLabel*>("library.archivedPreview.step");
    ASSERT_EQ(steps.size(), 3);
    // The third label is "Bake.", the first step of the second section. Numbering that restarted
    // in each section would give 1 here.
    EXPECT_EQ(steps[2]->property("number").toInt(), 3);  // numbering runs across sections

    // A QPointer turns null when its object is destroyed, so the check after the press proves the
    // preview is gone and not just hidden.
    QPointer<ArchivedProjectPreview> guard(preview);
    press(preview, "library.archivedPreview.restore");
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(activeTitles(), QStringList{"Lemon Tart"});
    EXPECT_EQ(archivedTitles(), QStringList{"Tomato Soup"});

    // Lemon Tart has been restored, so the one archived card left is Tomato Soup and the front of
    // the list is enough.
    auto* soupCard = libraryPage()->archivedCards().front();
    soupCard->findChild<QAction*>("library.card.menu.trash")->trigger();
    auto* box = confirmation("library.archivedCard.trashConfirmation");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Move Tomato Soup to Trash?");
    press(box, "confirmation.cancel");
    EXPECT_TRUE(fs::exists(soup));
    // The card is fetched again after the cancelled dialog, in case the list was rebuilt
    // meanwhile.
    libraryPage()->archivedCards().front()->findChild<QAction*>("library.card.menu.trash")->trigger();
    press(confirmation("library.archivedCard.trashConfirmation"), "confirmation.trash");
    EXPECT_FALSE(fs::exists(soup));
    EXPECT_TRUE(archivedTitles().isEmpty());
    // The restored recipe keeps its package when the other one is trashed.
    EXPECT_TRUE(fs::exists(tart));
}

TEST_F(LibraryWorkspace, BadPackagesAndPhotosAreShownWithTheirReasonAndLeftAlone) {
    fs::path good = writeProject("tomato-soup.ovenquill", "Tomato Soup");
    fs::path withPhoto = writeProject("lemon-tart.ovenquill", "Lemon Tart");
    std::string photo = writePhoto(withPhoto, "hero.jpg", QSize(1600, 1200), QColor(200, 120, 40));
    {
        // The photo file alone changes nothing on the card; the recipe has to name it as its
        // featured image. This is saved before the window starts, so the library reads it from
        // disk.
        ProductionProject project = ProjectPackageStore::load(withPhoto);
        project.recipe.featuredImage = RecipeImageAsset(Text(photo), 0.3, 0.6, 1.4);
        ProjectPackageStore::save(project, withPhoto);
    }
    fs::path notImage = writeProject("fake-photo.ovenquill", "Fake Photo");
    fs::create_directories(notImage / "media" / "recipe-images");
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // anything reads it. The name ends in .jpg, so the extension can't give the problem away;
        // the contents have to be read.
        std::ofstream(notImage / "media" / "recipe-images" / "hero.jpg") << "this is not a picture";
        ProductionProject project = ProjectPackageStore::load(notImage);
        project.recipe.featuredImage = RecipeImageAsset(Text("media/recipe-images/hero.jpg"), 0.5, 0.5, 1);
        ProjectPackageStore::save(project, notImage);
    }
    fs::path corrupt = writeProject("corrupt.ovenquill", "Corrupt");
    // Cuts the JSON off after a key, so the package has a project file that can't be parsed.
    std::ofstream(corrupt / "project.json", std::ios::trunc) << "{ \"schemaVersion\": ";
    fs::path newer = writeProject("newer.ovenquill", "From The Future");
    {
        std::string text = readAll(newer / "project.json");
        auto at = text.find("\"schemaVersion\"");
        ASSERT_NE(at, std::string::npos);
        // Replaces the whole run of digits after the key: a stored 12 becomes 999, not 9992. If
        // the digits ran to the end of the text, end would be npos and the replacement would still
        // stop at the end.
        auto digits = text.find_first_of("0123456789", at);
        auto end = text.find_first_not_of("0123456789", digits);
        text.replace(digits, end - digits, "999");
        std::ofstream(newer / "project.json", std::ios::trunc) << text;
    }
    // Taken after the damage is done and before the window starts, so the comparison at the end
    // covers everything the library does with these files.
    std::string corruptBytes = readAll(corrupt / "project.json");
    std::string newerBytes = readAll(newer / "project.json");
    std::string fakeBytes = readAll(notImage / "media" / "recipe-images" / "hero.jpg");

    startAt1280();
    showLibrary();
    // Pictures are loaded in the background once a card is painted, so the photo checks below need
    // the cache to be idle first.
    settleArtwork();
    QStringList titles = activeTitles();
    // Sorted because this test is about which recipes are listed, not their order.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Fake Photo", "Lemon Tart", "Tomato Soup"}));
    auto skipped = find<QWidget>("library.skipped");
    ASSERT_NE(skipped, nullptr);
    EXPECT_TRUE(skipped->isVisible());
    QStringList reasons;
    for (auto* line : skipped->findChildren<QLabel*>("library.skipped.item")) reasons << line->text();
    ASSERT_EQ(reasons.size(), 2) << reasons.join("\n").toStdString();
    // Each bad package must be named in exactly one line, so two lines about the same package
    // would fail.
    EXPECT_TRUE(reasons.filter(QString::fromStdString(corrupt.string())).size() == 1);
    EXPECT_TRUE(reasons.filter(QString::fromStdString(newer.string())).size() == 1);
    // A line must hold more than a bare path: over 10 characters beyond the corrupt package's
    // path. The other file name is two letters shorter, so in the same folder its line needs over
    // 12.
    for (const QString& reason : reasons)
        EXPECT_GT(reason.size(), QString::fromStdString(corrupt.string()).size() + 10);

    EXPECT_TRUE(card("Lemon Tart")->artwork()->showsPhoto());
    EXPECT_FALSE(card("Tomato Soup")->artwork()->showsPhoto());
    // An unreadable picture doesn't drop the recipe: the card stays, without a photo, and its
    // artwork carries the reason.
    EXPECT_FALSE(card("Fake Photo")->artwork()->showsPhoto());
    EXPECT_EQ(card("Fake Photo")->artwork()->failure().toStdString(),
              "The file “hero.jpg” could not be opened because it is not a readable PNG or JPEG picture.");
    screenshot("recipe-library-bad-input");

    // Nothing was changed on disk.
    EXPECT_EQ(readAll(corrupt / "project.json"), corruptBytes);
    EXPECT_EQ(readAll(newer / "project.json"), newerBytes);
    EXPECT_EQ(readAll(notImage / "media" / "recipe-images" / "hero.jpg"), fakeBytes);
    EXPECT_TRUE(fs::exists(good / "project.json"));
}

TEST_F(LibraryWorkspace, EmptyLibraryOffersTheTwoWaysIn) {
    startAt1280();
    showLibrary();
    ASSERT_NE(find<QWidget>("library.empty"), nullptr);
    EXPECT_EQ(find<QWidget>("library.empty")->property("title").toString(), "No Recipes Yet");
    click("library.empty.create");
    EXPECT_TRUE(model->navigation().isPresentingNewRecipeSetup());
    // Closes the setup again so that the next click is made on the plain library page.
    model->navigation().setPresentingNewRecipeSetup(false);
    settle();
    click("library.empty.open");
    ASSERT_EQ(panels->requests.size(), 1u);
    // Spaces only: nothing is filtered, but the search wording shows.
    view().setSearchText("   ");
    settle();
    EXPECT_EQ(find<QWidget>("library.empty")->property("title").toString(), "No Matching Recipes");
    // With the search wording the create button is gone altogether, not just hidden, so the lookup
    // gives null.
    EXPECT_EQ(find<QWidget>("library.empty.create"), nullptr);
}

TEST_F(LibraryWorkspace, CardsAreKeptAcrossRefreshes) {
    writeProject("tomato-soup.ovenquill", "Tomato Soup");
    writeProject("lemon-tart.ovenquill", "Lemon Tart");
    startAt1280();
    showLibrary();
    // If a refresh deleted the card, this pointer would turn null and the comparisons below would
    // fail cleanly instead of reading a dead object.
    QPointer<RecipeLibraryCard> soup = card("Tomato Soup");
    ASSERT_FALSE(soup.isNull());
    press(soup, "library.card.remove");
    // Refreshes while the confirmation is open, the moment when rebuilding the cards would take
    // the dialog away from the user.
    model->library().refreshLibrary();
    settle();
    // The card stays (with its confirmation up) while its entry is listed.
    EXPECT_EQ(card("Tomato Soup"), soup.data());
    ASSERT_NE(soup->removeConfirmation(), nullptr);
    press(soup->removeConfirmation(), "confirmation.cancel");
    EXPECT_EQ(card("Tomato Soup"), soup.data());
}

}  // namespace
}  // namespace ovenquill
