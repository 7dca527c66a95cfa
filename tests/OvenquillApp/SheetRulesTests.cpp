/*
 * Tests the small decisions behind the sheets by passing plain values to functions, without
 * opening a window. It covers display names made from identifiers, the size and position of a
 * sheet on a screen, and the rules for names, folders, button titles and links when a recipe is
 * created or imported. The tests share no state, and most work through a table whose rows can be
 * extended singly.
 */
#include "OvenquillApp/Views/Shared/IdentifierDisplayName.h"
#include "OvenquillApp/Views/Shared/SheetFrame.h"
#include "OvenquillApp/Views/Sheets/SheetRules.h"

#include "OvenquillCore/ProjectPackageStore.h"

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;
using sheets::ImportProjectDestination;

TEST(DisplayName, IdentifiersBecomeCapitalisedWords) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // An expected name can be worked out by putting a space before each capital that isn't first
    // and then raising the first letter of each word: "closeUp" becomes "close Up", then "Close
    // Up".
    const Case cases[] = {
        {"closeUp", "Close Up"},
        {"extremeCloseUp", "Extreme Close Up"},
        {"overhead", "Overhead"},
        {"callToAction", "Call To Action"},
        {"CloseUp", "Close Up"},  // a leading capital gets no space
        {"ABC", "A B C"},         // every capital starts a word
        {"a B", "A  B"},          // a space before a capital is doubled
        {"", ""},
        {"hello world", "Hello World"},
        {"étéChaud", "Été Chaud"},  // "étéChaud": accented letters case-map
        {"étude", "Étude"},         // a combining accent stays with its letter
    };
    for (const Case& c : cases) {
        // Both sides are decoded as UTF-8, since an accented letter takes more than one byte in
        // these strings.
        EXPECT_EQ(display(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
    }
}

TEST(SheetFrame, ASheetIsAsLargeAsItsContentUpToTheScreenLessTheFrame) {
    // Left, top, right and bottom: the frame takes 8 from the width and 44 from the height. A 1280
    // × 800 screen thus leaves 1272 × 756, so a height of 848 is cut to 756 while a width of 720
    // stays. On the 4 × 20 area the rest would be negative, and the size stops at 1 × 1.
    const QMargins frame(4, 40, 4, 4);
    struct Case {
        const char* screen;
        QSize wanted;
        QRect available;
        QSize expected;
    } const cases[] = {
        {"room to spare", QSize(720, 600), QRect(0, 0, 1920, 1080), QSize(720, 600)},
        {"too tall for 1280x800", QSize(720, 848), QRect(0, 0, 1280, 800), QSize(720, 756)},
        {"under a top panel", QSize(720, 848), QRect(0, 32, 1280, 768), QSize(720, 724)},
        {"exactly the room", QSize(720, 756), QRect(0, 0, 1280, 800), QSize(720, 756)},
        {"too wide and too tall", QSize(1100, 900), QRect(1920, 0, 1024, 600), QSize(1016, 556)},
        {"no room at all", QSize(720, 600), QRect(0, 0, 4, 20), QSize(1, 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(fittedSheetSize(c.wanted, c.available, frame), c.expected) << c.screen;
}

TEST(SheetFrame, AGrownSheetIsMovedTheLeastThatKeepsItsFrameOnTheScreen) {
    // On a 1280 × 800 screen the sheet itself may span 4 to 1276 across and 40 to 796 down. Placed
    // at 67 with height 756 it would end at 823, so it moves up to 40; at 900 with width 720 it
    // moves left to 1276 - 720 = 556. When it is taller than the room the top edge wins, and the
    // bottom runs over.
    const QMargins frame(4, 40, 4, 4);
    struct Case {
        const char* sheet;
        QRect geometry;
        QRect available;
        QPoint expected;
    } const cases[] = {
        {"inside stays", QRect(280, 67, 720, 600), QRect(0, 0, 1280, 800), QPoint(280, 67)},
        {"grown past the bottom", QRect(280, 67, 720, 756), QRect(0, 0, 1280, 800), QPoint(280, 40)},
        {"bottom edge on the room's", QRect(280, 40, 720, 756), QRect(0, 0, 1280, 800), QPoint(280, 40)},
        {"under a top panel", QRect(190, 33, 900, 700), QRect(0, 32, 1280, 768), QPoint(190, 72)},
        {"off the right", QRect(900, 100, 720, 500), QRect(0, 0, 1280, 800), QPoint(556, 100)},
        {"off the left of a second screen", QRect(1900, 100, 720, 500), QRect(1920, 0, 1024, 768), QPoint(1924, 100)},
        {"taller than the room", QRect(100, 300, 720, 900), QRect(0, 0, 1280, 800), QPoint(100, 40)},
    };
    for (const Case& c : cases) EXPECT_EQ(keptInsideArea(c.geometry, c.available, frame), c.expected) << c.sheet;
}

TEST(NewRecipeSheetRules, PreviewNeedsAFolderAndANonBlankName) {
    fs::path folder = "/home/cook/Projects";
    EXPECT_FALSE(sheets::packagePreview("Madras", std::nullopt));
    EXPECT_FALSE(sheets::packagePreview("", folder));
    EXPECT_FALSE(sheets::packagePreview(" \n\t ", folder));
    // Space around the name is dropped before the path is built, and the result has to equal the
    // package store's own path for the trimmed name.
    EXPECT_EQ(sheets::packagePreview("  Vegan Madras \n", folder),
              ProjectPackageStore::projectURL("Vegan Madras", folder));
    EXPECT_EQ(sheets::packagePreview("Vegan Madras", folder)->parent_path(), fs::path("/home/cook/Projects/Recipes"));
    // A folder already named Recipes (any case) holds the packages itself.
    EXPECT_EQ(sheets::packagePreview("Vegan Madras", fs::path("/home/cook/RECIPES"))->parent_path(),
              fs::path("/home/cook/RECIPES"));
    EXPECT_EQ(sheets::folderButtonTitle(false), QString::fromUtf8("Choose…"));
    EXPECT_EQ(sheets::folderButtonTitle(true), QString::fromUtf8("Change…"));
}

// Replacing the current recipe needs only an open project. Creating one needs both a folder and a
// name that isn't blank.
TEST(ImportSheetRules, DestinationReadinessAndButtonTitle) {
    struct Case {
        ImportProjectDestination destination;
        bool open, folder;
        const char* name;
        bool ready;
        const char* title;
    };
    const Case cases[] = {
        {ImportProjectDestination::currentProject, true, false, "", true, "Replace Current Recipe"},
        // With no project open the sheet acts as for a new project.
        {ImportProjectDestination::currentProject, false, true, "Tart", true, "Create Project & Import"},
        {ImportProjectDestination::currentProject, false, false, "Tart", false, "Create Project & Import"},
        {ImportProjectDestination::newProject, true, true, "Tart", true, "Create Project & Import"},
        {ImportProjectDestination::newProject, true, true, "   ", false, "Create Project & Import"},
        {ImportProjectDestination::newProject, false, false, "Tart", false, "Create Project & Import"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sheets::destinationIsReady(c.destination, c.open, c.folder, c.name), c.ready) << c.name;
        // The title takes no account of folder or name, so it stays the same while the sheet isn't
        // ready yet.
        EXPECT_EQ(sheets::mainButtonTitle(c.destination, c.open), c.title);
    }
    EXPECT_EQ(sheets::title(ImportProjectDestination::newProject), "New Project");
    EXPECT_EQ(sheets::title(ImportProjectDestination::currentProject), "Current Project");
}

TEST(ImportSheetRules, NewProjectNameAndCounts) {
    // The imported title replaces only the untouched default "Imported Recipe". A name the user
    // typed stays, and so does a field the user emptied, which isn't filled again.
    EXPECT_EQ(sheets::newProjectName("Imported Recipe", QString("Lemon Tart")), "Lemon Tart");
    EXPECT_EQ(sheets::newProjectName("Imported Recipe", std::nullopt), "Imported Recipe");
    EXPECT_EQ(sheets::newProjectName("Sunday Tart", QString("Lemon Tart")), "Sunday Tart");
    EXPECT_EQ(sheets::newProjectName("", QString("Lemon Tart")), "");

    EXPECT_EQ(sheets::ingredientCountText(1), "1 ingredients");
    EXPECT_EQ(sheets::stepCountText(0), "0 method steps");
    RecipeTimes none;
    // No times at all give no text, whereas a time set to zero is a known value and gives "0 min".
    // Times that are set are added up: 15 + 40 = 55.
    EXPECT_FALSE(sheets::totalTimeText(none));
    RecipeTimes zero;
    zero.preparationMinutes = 0;
    EXPECT_EQ(sheets::totalTimeText(zero), QString("0 min"));
    RecipeTimes some;
    some.preparationMinutes = 15;
    some.cookingMinutes = 40;
    EXPECT_EQ(sheets::totalTimeText(some), QString("55 min"));

    EXPECT_EQ(sheets::rightsBasisLabel(ImportRightsBasis::ownedByUser), "I own this recipe and its media");
    EXPECT_EQ(sheets::rightsBasisLabel(ImportRightsBasis::permissionOrLicence), "I have permission or a licence");
    EXPECT_EQ(sheets::rightsBasisLabel(ImportRightsBasis::personalReferenceOnly), "Personal reference only");
}

TEST(ImportSheetRules, OnlyWebAddressesAreOfferedAsLinks) {
    EXPECT_TRUE(sheets::isWebLink("https://example.com/recipes/tart"));
    EXPECT_TRUE(sheets::isWebLink("HTTP://example.com/"));
    EXPECT_FALSE(sheets::isWebLink("file:///etc/passwd"));
    EXPECT_FALSE(sheets::isWebLink("javascript:alert(1)"));
    EXPECT_FALSE(sheets::isWebLink("https://"));
    EXPECT_FALSE(sheets::isWebLink(""));
}

}  // namespace
}  // namespace ovenquill
