// The Recipes workspace and the recipe workflow driven as a cook drives
// them, off screen.

#include "RecipeViewTestSupport.h"

#include "OvenquillApp/Views/Recipes/FeaturedImageEditor.h"
#include "OvenquillApp/Views/Recipes/RecipeDetailsStage.h"
#include "OvenquillApp/Views/Recipes/RecipeIngredientsStage.h"
#include "OvenquillApp/Views/Recipes/RecipeMethodStage.h"

using namespace ovenquill;
using Stage = RecipeWizardStage;

namespace {

TEST_F(RecipeViewTest, ScreenshotsOfEmptyStages) {
    openEditor();
    ASSERT_NE(wizard(), nullptr);
    screenshot("recipe-details-empty");
    goTo(Stage::ingredients);
    screenshot("recipe-ingredients-empty");
    goTo(Stage::method);
    screenshot("recipe-method-empty");
}

}  // namespace
