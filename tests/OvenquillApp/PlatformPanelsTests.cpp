// The file dialog filters shown for the model's open panels.

#include "StudioModelTestSupport.h"

#include "OvenquillApp/Platform/PlatformPanels.h"

namespace ovenquill {
namespace {

using Filters = std::vector<std::string>;

TEST_F(StudioModelTest, OpenPanelsFilterByTheirContentTypes) {
    auto model = makeModel();
    ASSERT_TRUE(model->session().createProject("Filters", projectsFolder));
    const Uuid stepID = Uuid::random();

    struct Case {
        std::string name;
        std::function<void()> open;
        Filters filters;
    };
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
        panels->requests.clear();
        c.open();
        ASSERT_EQ(panels->requests.size(), 1u);
        EXPECT_EQ(openPanelNameFilters(panels->requests[0]), c.filters);
    }
}

TEST(PlatformPanels, UnknownTypesAddNoFilter) {
    OpenPanelRequest request;
    request.allowedContentTypes = {"com.example.unknown-type", "../*"};
    EXPECT_EQ(openPanelNameFilters(request), Filters{});
    request.allowedContentTypes = {"md", "md", "com.example.unknown-type"};
    EXPECT_EQ(openPanelNameFilters(request), (Filters{"Supported files (*.md)", "All files (*)"}));
}

TEST(PanelStartFolder, NeverTheFolderTheProgramStartedIn) {
    TestFolder root;
    const std::filesystem::path home = root.path() / "home";
    const std::filesystem::path projects = home / "Projects";
    std::filesystem::create_directories(projects);
    std::filesystem::create_directories(home / "Desktop");
    struct Case {
        const char* name;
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
