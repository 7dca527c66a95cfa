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
        {"recipe file", [&] { model->recipeImport().presentRecipeFilePanel(); },
         {"Recipe files (*.json *.html *.txt *.jsonld *.md *.markdown *.htm)", "All files (*)"}},
        {"finished-dish photo", [&] { model->recipeActions().presentFeaturedImagePanel(); },
         {"Images (*.png *.jpg *.jpeg)", "All files (*)"}},
        {"step photo", [&] { model->recipeActions().presentMethodImagePanel(stepID); },
         {"Images (*.png *.jpg *.jpeg)", "All files (*)"}},
        {"preset", [&] { model->presetCatalog().presentPresetImportPanel(); },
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

}  // namespace
}  // namespace ovenquill
