// A recipe imported with texts far longer than the editor takes arrives
// shortened to the editor's caps, with its warnings, and its Method page
// shows every step at that length.

#include "RecipeViewTestSupport.h"

#include "OvenquillApp/Views/Recipes/RecipeMethodStage.h"
#include "OvenquillApp/Views/Recipes/RecipeRules.h"
#include "OvenquillImport/ImportedTextCaps.h"

#include <nlohmann/json.hpp>

using namespace ovenquill;
using Stage = RecipeWizardStage;

namespace {

class ImportedLongTextView : public RecipeViewTest {
protected:
    RecipeMethodStage* method() { return qobject_cast<RecipeMethodStage*>(wizard()->page()); }
};

TEST_F(ImportedLongTextView, TheEditorsCapsAreTheImportsCaps) {
    EXPECT_EQ(static_cast<std::size_t>(maximumLineFieldLength), ImportedTextCaps::lineLength);
    EXPECT_EQ(static_cast<std::size_t>(maximumTextFieldLength), ImportedTextCaps::textLength);
}

TEST_F(ImportedLongTextView, AMaximalImportedRecipeShowsItsMethodPage) {
    openEditor();
    // One step of a million characters on one line, and a dozen more each
    // five times the cap.
    std::vector<std::string> steps{std::string(1'000'000, 'a')};
    for (int i = 0; i < 12; ++i) steps.push_back(std::string(100'000, static_cast<char>('b' + i)));
    nlohmann::json recipe = {{"@context", "https://schema.org"},
                             {"@type", "Recipe"},
                             {"name", std::string(50'000, 'N')},
                             {"description", std::string(1'000'000, 'd')},
                             {"recipeIngredient", {std::string(300'000, 'i'), "2 leeks"}},
                             {"recipeInstructions", steps}};
    model->recipeImport().importPastedSource(recipe.dump());
    waitForJobs(*model);
    ASSERT_FALSE(model->errorMessage()) << *model->errorMessage();

    std::vector<std::string> warnings;
    for (const auto& w : model->recipeImport().importWarnings()) warnings.push_back(w.message.str());
    for (const char* expected :
         {"The recipe name was shortened to 2,000 characters.", "The description was shortened to 20,000 characters.",
          "Ingredient 1 was shortened to 2,000 characters.",
          "Steps 1, 2, 3, 4, 5 and 8 more were shortened to 20,000 characters."}) {
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), expected), warnings.end()) << expected;
    }

    goTo(Stage::method);
    settle();
    std::vector<MethodStepCard*> cards = method()->cards();
    ASSERT_EQ(cards.size(), steps.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const QString shown = cards[i]->textEdit()->toPlainText();
        EXPECT_EQ(shown.size(), maximumTextFieldLength) << i;
        EXPECT_EQ(shown, QString(maximumTextFieldLength, QChar(steps[i].front()))) << i;
    }
    // The window can still be resized and drawn, the long steps laid out
    // again at each width.
    window->resize(1920, 1080);
    settle();
    window->resize(1280, 800);
    settle();
    ovenquill::testing::writeReviewScreenshots(window.get(), "recipe-method-imported-long-steps",
                                               [] { ovenquill::testing::settle(); });
}

}  // namespace
