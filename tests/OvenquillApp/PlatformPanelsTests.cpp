// The file dialog filters shown for the model's open panels.

#include "StudioModelTestSupport.h"

#include "OvenquillApp/Platform/PlatformPanels.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>

namespace ovenquill {
namespace {

using Filters = std::vector<std::string>;

// Each case asks the model for one panel and then turns the recorded request into name filters, so
// it covers both the content types the model asks for and their translation into dialog text.
TEST_F(StudioModelTest, OpenPanelsFilterByTheirContentTypes) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Filters", projectsFolder));
    // No step with this id is created here. The case only needs the request that the call records.
    const Uuid stepID = Uuid::random();

    struct Case {
        std::string name;
        // The functions capture the model and the step id by reference, so they must run before
        // this test's body ends.
        std::function<void()> open;
        Filters filters;
    };
    // The last two cases expect an empty list: no filter at all, not even the "All files (*)"
    // entry that follows a known type.
    std::vector<Case> cases{
        {"recipe file",
         [&] { model->recipeImport().presentRecipeFilePanel(); },
         {"Recipe files (*.json *.html *.txt *.jsonld *.md *.markdown *.htm)", "All files (*)"}},
        {"finished-dish photo",
         [&] { model->recipeActions().presentFeaturedImagePanel(); },
         {"Images (*.png *.jpg *.jpeg)", "All files (*)"}},
        {"step photo",
         [&] { model->recipeActions().presentMethodImagePanel(stepID); },
         {"Images (*.png *.jpg *.jpeg)", "All files (*)"}},
        {"preset",
         [&] { model->presetCatalog().presentPresetImportPanel(); },
         {"Theme presets (*.ovenquillpreset)", "All files (*)"}},
        {"project", [&] { model->session().presentOpenProjectPanel(); }, {}},
        {"projects folder", [&] { model->library().chooseProjectsFolder(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first makes requests[0] below the request of this case and not that of an
        // earlier one.
        panels->requests.clear();
        c.open();
        // Stops the test when nothing was recorded, because the next line indexes the list.
        ASSERT_EQ(panels->requests.size(), 1u);
        EXPECT_EQ(openPanelNameFilters(panels->requests[0]), c.filters);
    }
}

// A dialog's title bar holds a short title; the message, however long, is a
// line of its own above the file list, as typed (never read as markup).
TEST(PlatformPanels, TheTitleIsShortAndTheMessageIsShownAboveTheFiles) {
    // Serves as the start folder of each dialog, so the file list does not depend on the machine's
    // own folders.
    TestFolder root;
    const std::string takeMessage =
        "The selected video will be copied into this recipe project. The original file will remain unchanged.";
    // The first title contains tags on purpose: the window title must give them back unchanged.
    struct Case {
        const char* name;
        bool save;
        std::string title;
        std::string message;
    } const cases[] = {
        {"take import", false, "Import Recording for <b>Hook</b>", takeMessage},
        {"open without a message", false, "Open Recipe", ""},
        {"save with a message", true, "Export Support Bundle", "Nothing private is included."},
        {"save without a message", true, "Save", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so that a message label added by an earlier case cannot be
        // found in a later one.
        QFileDialog dialog;
        if (c.save) {
            SavePanelRequest request;
            request.title = c.title;
            request.message = c.message;
            configureSaveDialog(dialog, request, root.path());
        } else {
            OpenPanelRequest request;
            request.title = c.title;
            request.message = c.message;
            // The prompt differs from the titles, so a dialog that took its window title from the
            // prompt would fail below.
            request.prompt = "Import as Take";
            configureOpenDialog(dialog, request, root.path());
        }
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
        // The label is found by its object name, and findChild gives null when there is none.
        // Renaming the label breaks this lookup.
        auto* message = dialog.findChild<QLabel*>("panel.message");
        if (c.message.empty()) {
            // Without a message there must be no label at all, not an empty one taking up a row.
            EXPECT_EQ(message, nullptr);
            continue;
        }
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text().toStdString(), c.message);
        // A QLabel left at its default format guesses whether its text is markup, so plain text
        // has to be set explicitly.
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        EXPECT_TRUE(message->wordWrap());
        // Positions and visibility mean something only after the dialog is shown and its layout
        // events have run, so this comes before the geometry checks.
        dialog.resize(640, 420);
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(message->isVisible());
        // This is the object name of the file list inside Qt's own widget dialog, so the check
        // relies on that form of the dialog.
        auto* files = dialog.findChild<QListView*>("listView");
        ASSERT_NE(files, nullptr);
        // Both points are mapped into the dialog's coordinates, as the two widgets may have
        // different parents. A label at y 10 with height 30 ends at 40, and the list must start
        // below that.
        EXPECT_LT(message->mapTo(&dialog, QPoint(0, message->height())).y(), files->mapTo(&dialog, QPoint(0, 0)).y());
        dialog.hide();
    }
}

// A question is asked in the application's alert: the question and what
// going ahead means, as typed (never read as markup), with Cancel the
// default and the answer to Escape.
TEST(PlatformPanels, AConfirmationAsksInPlainTextWithCancelTheDefault) {
    QMessageBox box;
    // The fields are given in order: the question, the message, then the text of the confirming
    // button.
    const ConfirmationRequest request{"Choose <b>Picnic</b>?", "Your intro design will be reset to this style's.",
                                      "Choose Style"};
    // The confirming button is handed back to the caller, while Cancel is reached below through
    // its object name.
    QPushButton* confirm = configureConfirmationBox(box, request);
    ASSERT_NE(confirm, nullptr);
    // The title is the same for any question, since no field of the request carries it.
    EXPECT_EQ(box.windowTitle(), "Brasswick Studio");
    EXPECT_EQ(box.text().toStdString(), request.question);
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.informativeText().toStdString(), request.message);
    EXPECT_EQ(confirm->text(), "Choose Style");
    EXPECT_EQ(confirm->objectName(), "confirmation.confirm");
    auto* cancel = box.findChild<QPushButton*>("confirmation.cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    // Enter presses the default button, so neither Enter nor Escape on a fresh box goes ahead.
    EXPECT_EQ(box.defaultButton(), cancel);
    EXPECT_EQ(box.escapeButton(), cancel);
}

TEST(PlatformPanels, UnknownTypesAddNoFilter) {
    OpenPanelRequest request;
    // Neither entry is a known type. The second looks like a path pattern and must not reach the
    // dialog as a filter.
    request.allowedContentTypes = {"com.example.unknown-type", "../*"};
    EXPECT_EQ(openPanelNameFilters(request), Filters{});
    // The repeated type yields one "*.md" and the unknown one is dropped. One known type is enough
    // to bring in "All files (*)".
    request.allowedContentTypes = {"md", "md", "com.example.unknown-type"};
    EXPECT_EQ(openPanelNameFilters(request), (Filters{"Supported files (*.md)", "All files (*)"}));
}

TEST(PanelStartFolder, NeverTheFolderTheProgramStartedIn) {
    TestFolder root;
    const std::filesystem::path home = root.path() / "home";
    const std::filesystem::path projects = home / "Projects";
    std::filesystem::create_directories(projects);
    // Only the Desktop folder is created. The subfolder requested below it stays missing, so the
    // search has to climb one level.
    std::filesystem::create_directories(home / "Desktop");
    // A missing folder falls back to its nearest existing parent, here Desktop. The root directory
    // does not count as such a parent: "/no-such-folder/at/all" gives home, not "/". A relative
    // path gives home too, even though home does contain a folder named Projects.
    struct Case {
        const char* name;
        // No request and an empty path are different inputs with the same answer, home.
        std::optional<std::filesystem::path> requested;
        std::filesystem::path expected;
    } const cases[] = {
        {"none requested", std::nullopt, home},
        {"an existing folder", projects, projects},
        {"a missing folder", home / "Desktop" / "Recipe preset themes", home / "Desktop"},
        {"a relative folder", std::filesystem::path("Projects"), home},
        {"nothing of it exists", std::filesystem::path("/no-such-folder/at/all"), home},
        {"empty", std::filesystem::path(), home},
    };
    for (const Case& c : cases) EXPECT_EQ(panelStartFolder(c.requested, home), c.expected) << c.name;
}

}  // namespace
}  // namespace ovenquill
