// A recipe typed from empty to "Ready to Film" through the real widgets, off
// screen, then found again in its package; and the workspace and workflow
// wiring around it.

#include "RecipeViewTestSupport.h"

#include "OvenquillApp/Views/Recipes/FeaturedImageEditor.h"
#include "OvenquillApp/Views/Recipes/IngredientEditorSheet.h"
#include "OvenquillApp/Views/Recipes/RecipeDetailsStage.h"
#include "OvenquillApp/Views/Recipes/RecipeIngredientsStage.h"
#include "OvenquillApp/Views/Recipes/RecipeMethodStage.h"
#include "OvenquillApp/Views/Recipes/RecipeVersionViews.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"

#include <QImage>
#include <QSlider>

using namespace ovenquill;
using Stage = RecipeWizardStage;
using Readiness = RecipeActions::RecipeReadinessState;

namespace {

// Drives the recipe editor through its own widgets and checks the model, the bar and the saved
// package after each stretch of work. The long test goes through details, ingredients, method,
// approval, versions and restore in that order, and each part builds on the state left by the one
// before. It then replaces the model, opens the package again and compares the recipe with what
// was typed. Two shorter tests cover the status message and pictures of a new recipe's stages.
struct TypedIngredient {
    QString name, amount, measure, variety, prep, group, note;
    bool toTaste = false;
    // These two are not typed. They are the numbers the saved ingredient must hold: quantity stays
    // empty when no amount is given, and upper is set for a range, so "2-3" means 2 and 3.
    std::optional<Rational> quantity;
    std::optional<Rational> upper;
};

// Keeps the recipe as data, so that the same tables drive the typing and the comparison after
// reopening. The test also picks entries by position, so inserting or reordering rows means
// updating those indexes.
class RecipeTypingTest : public RecipeViewTest {
protected:
    // Adds one ingredient through the editor sheet.
    void addIngredient(const TypedIngredient& i) {
        // The button belongs to the ingredients page, so the wizard has to be on that stage
        // already.
        click("ingredients.add");
        IngredientEditorSheet* sheet = wizard()->ingredientEditor();
        ASSERT_NE(sheet, nullptr);
        type(sheet->findChild<QLineEdit*>("ingredientEditor.name"), i.name);
        if (!i.amount.isEmpty()) type(sheet->findChild<QLineEdit*>("ingredientEditor.amount"), i.amount);
        if (!i.measure.isEmpty()) {
            // A measure with its own button is clicked and any other is typed into the free field,
            // so a row need not say which kind it is.
            if (auto* common = sheet->findChild<QAbstractButton*>("ingredientEditor.measure." + i.measure)) {
                QTest::mouseClick(common, Qt::LeftButton);
            } else {
                type(sheet->findChild<QLineEdit*>("ingredientEditor.measure"), i.measure);
            }
        }
        if (!i.variety.isEmpty()) type(sheet->findChild<QLineEdit*>("ingredientEditor.variety"), i.variety);
        if (!i.prep.isEmpty()) type(sheet->findChild<QLineEdit*>("ingredientEditor.prep"), i.prep);
        if (!i.group.isEmpty()) type(sheet->findChild<QLineEdit*>("ingredientEditor.group"), i.group);
        if (!i.note.isEmpty()) type(sheet->findChild<QPlainTextEdit*>("ingredientEditor.note"), i.note);
        if (i.toTaste)
            QTest::mouseClick(sheet->findChild<QAbstractButton*>("ingredientEditor.toTaste"), Qt::LeftButton);
        click("ingredientEditor.save");
        // An editor that is still open means the save was refused. The streamed message is
        // evaluated only when the assertion fails, so the sheet is not touched after it has
        // closed. A failure returns from this helper alone; the count check after the loop is what
        // stops the test.
        ASSERT_EQ(wizard()->ingredientEditor(), nullptr) << sheet->validationMessage().toStdString();
    }

    // Gives null on any other page, so callers first make sure that the method stage is showing.
    RecipeMethodStage* method() { return qobject_cast<RecipeMethodStage*>(wizard()->page()); }

    QMenu* cardMenu(MethodStepCard* card) { return card->findChild<SymbolMenuButton*>("method.card.menu")->menu(); }

    // The amounts cover the ways a cook may write a number: "1 1/2" and "1½" both become 3/2,
    // "1.5" does too, and "0,5" becomes 1/2. Ranges come with a plain hyphen and with an en dash.
    // Salt has no amount and relies on the to-taste switch.
    const std::vector<TypedIngredient> ingredients = {
        {"red lentils", "1 1/2", "cup", "", "rinsed", "Dal", "", false, Rational(3, 2), {}},
        {"water", "4", "cup", "", "", "Dal", "", false, Rational(4, 1), {}},
        {"ground turmeric", "1/2", "tsp", "", "", "Dal", "", false, Rational(1, 2), {}},
        {"salt", "", "", "", "", "Dal", "", true, {}, {}},
        {"tomatoes", "2-3", "", "plum", "chopped", "Dal", "", false, Rational(2, 1), Rational(3, 1)},
        {"ghee", "1\u00BD", "tbsp", "", "", "Tadka", "", false, Rational(3, 2), {}},
        {"cumin seeds", "\u2154", "tsp", "", "", "Tadka", "", false, Rational(2, 3), {}},
        {"garlic", "3", "cloves", "", "thinly sliced", "Tadka", "", false, Rational(3, 1), {}},
        {"dried red chillies", "2\u20133", "", "", "", "Tadka", "", false, Rational(2, 1), Rational(3, 1)},
        {"lemon juice", "1.5", "tbsp", "", "", "Tadka", "to finish", false, Rational(3, 2), {}},
        {"vegetable stock", "0,5", "l", "", "", "Dal", "", false, Rational(1, 2), {}},  // a decimal comma
    };
    const QStringList steps = {
        "Rinse the lentils until the water runs clear.",
        "Simmer the lentils with the water and turmeric.",
        "Stir in the tomatoes and salt and cook until soft.",
        "Mash lightly with the back of a spoon.",
        "Heat the ghee in a small pan.",
        "Fry the cumin, garlic and chillies until fragrant.",
        "Pour the tadka over the dal.",
        "Finish with lemon juice and serve.",
    };
};

TEST_F(RecipeTypingTest, TypesARecipeFromEmptyToReadyAndFindsItAgainInThePackage) {
    openEditor("Weeknight Dal");
    // Noted now because the package is opened again by this path after the model that knows it has
    // been replaced.
    std::filesystem::path package = *model->session().projectURL();
    ASSERT_NE(wizard(), nullptr);
    EXPECT_EQ(recipes()->readinessBar()->capsuleText(), "Draft");

    // --- Details.
    retype(inPage<QLineEdit>("details.title"), "Weeknight Red Lentil Dal");
    type(inPage<QPlainTextEdit>("details.summary"), "A gentle, golden dal finished with a sizzling cumin tadka.");
    type(inPage<QLineEdit>("details.cuisine"), "Indian");
    type(inPage<QLineEdit>("details.type"), "Main course");
    type(inPage<QLineEdit>("details.servings"), "4");
    type(inPage<QLineEdit>("details.prepTime"), "15");
    type(inPage<QLineEdit>("details.cookTime"), "35 min");  // the letters are refused as typed
    type(inPage<QLineEdit>("details.additionalTime"), "5");
    // The doubled comma and the trailing space must leave no trace: three keywords are expected
    // after reopening, with no empty one between "gluten-free" and "quick".
    type(inPage<QLineEdit>("details.keywords"), "vegan, gluten-free,, quick ");
    type(inPage<QLineEdit>("details.author"), "Asha Rao");

    // The finished-dish photo through the open panel, then framed.
    panels->answers.push_back(photoFile("dal.jpg", 1200, 800, QColor(190, 120, 60)));
    // The panel's answer is queued before the click that asks for it.
    click("featuredImage.add");
    auto* photo = inPage<FeaturedImageEditor>("featuredImage");
    // The preview may be filled some time after the click, so the sliders wait until there is an
    // image to frame.
    ASSERT_TRUE(waitUntil([&] { return !photo->preview()->image().isNull(); }));
    EXPECT_TRUE(photo->showsPhoto());
    // Position 3000 is expected back as a focal point of 0.3. The vertical slider is left alone,
    // which is why 0.5 is expected there.
    photo->findChild<CropSlider*>("featuredImage.focalX")->slider()->setValue(3000);
    // The helper turns a zoom of 1.6 in the range 1 to 2.5 into a whole slider position. The check
    // after reopening therefore allows a difference of 0.001.
    photo->findChild<CropSlider*>("featuredImage.zoom")->slider()->setValue(cropSliderPosition(1.6, 1, 2.5));
    settle();
    screenshot("recipe-details");

    // --- Ingredients: eleven in two groups, amounts as a cook writes them.
    click("wizard.footer.primary");  // Next saves and moves on
    ASSERT_EQ(wizard()->stage(), Stage::ingredients);
    click("ingredients.add");
    screenshotOf(wizard()->ingredientEditor(), "recipe-ingredient-editor");
    // Every placeholder of the sheet shows whole.
    for (const char* name : {"ingredientEditor.name", "ingredientEditor.amount", "ingredientEditor.measure",
                             "ingredientEditor.variety", "ingredientEditor.prep", "ingredientEditor.group"}) {
        auto* field = wizard()->ingredientEditor()->findChild<QLineEdit*>(name);
        ASSERT_NE(field, nullptr) << name;
        // The text is measured in the field's own font, and the constant adds the room the field
        // needs around it. A longer placeholder or a narrower field fails here.
        EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance(field->placeholderText()) +
                      IngredientEditorSheet::lineFieldChrome,
                  field->width())
            << name;
    }
    // The sheet was opened for its picture and measurements only. Cancelling must leave the recipe
    // without ingredients, or the count after the loop would be off.
    click("ingredientEditor.cancel");
    EXPECT_TRUE(model->session().project().recipe.ingredients.empty());
    for (const auto& ingredient : ingredients) addIngredient(ingredient);
    ASSERT_EQ(model->session().project().recipe.ingredients.size(), ingredients.size());
    screenshot("recipe-ingredients");

    // --- Method: eight steps, one with details and a photo; reorder,
    // duplicate, delete.
    click("wizard.footer.primary");
    ASSERT_EQ(wizard()->stage(), Stage::method);
    for (const QString& text : steps) {
        click("method.add");
        // A new step is added at the end, so the last card is the one to type into. The list is
        // asked again on each pass because it has just grown.
        MethodStepCard* card = method()->cards().back();
        type(card->textEdit(), text);
    }
    ASSERT_EQ(method()->cards().size(), 8u);
    MethodStepCard* simmer = method()->cards()[1];
    QTest::mouseClick(simmer->findChild<QAbstractButton*>("method.card.details"), Qt::LeftButton);
    type(simmer->findChild<QLineEdit*>("method.card.timer"), "20");
    type(simmer->findChild<QLineEdit*>("method.card.temperature"), "low heat");
    type(simmer->findChild<QLineEdit*>("method.card.equipment"), "heavy saucepan");
    panels->answers.push_back(photoFile("simmer.jpg", 900, 600, QColor(220, 170, 60)));
    QTest::mouseClick(simmer->findChild<QAbstractButton*>("method.card.choosePhoto"), Qt::LeftButton);
    settle();
    // The summary joins the filled details in a fixed order with middle dots, and its last word
    // shows that the chosen picture was taken up.
    EXPECT_EQ(simmer->summary(), QString("20 min \u00B7 low heat \u00B7 heavy saucepan \u00B7 photo"));

    // "Mash lightly" (4) goes above "Stir in" (3).
    MethodStepCard* mash = method()->cards()[3];
    trigger(cardMenu(mash), "method.card.moveUp");
    // The same card object is expected at its new place, not a rebuilt one. Index 2 goes with
    // number 3 because numbers start at one. Moving it down again restores the order that the
    // comparison with the steps relies on.
    EXPECT_EQ(method()->cards()[2], mash);
    EXPECT_EQ(mash->number(), 3);
    trigger(cardMenu(mash), "method.card.moveDown");
    EXPECT_EQ(method()->cards()[3], mash);
    // Duplicate the last step, then delete the copy.
    trigger(cardMenu(method()->cards().back()), "method.card.duplicate");
    ASSERT_EQ(method()->cards().size(), 9u);
    // The copy of the last step lands after it with the same text, so deleting the last card
    // brings the list back to the original eight.
    EXPECT_EQ(method()->cards().back()->textEdit()->toPlainText(), steps.back());
    trigger(cardMenu(method()->cards().back()), "method.card.delete");
    ASSERT_EQ(method()->cards().size(), 8u);
    screenshot("recipe-method");

    // --- Readiness: the checklist is complete, the recipe is approved.
    click("readiness.check");
    auto* readiness = recipes()->readinessSheet();
    ASSERT_NE(readiness, nullptr);
    screenshotOf(readiness, "recipe-readiness-sheet");
    click("readiness.approve");
    EXPECT_EQ(recipes()->readinessSheet(), nullptr);
    // The state is read from the model as well as from the bar, so a bar that was not refreshed
    // can be told from an approval that did not happen.
    EXPECT_EQ(model->recipeActions().recipeReadinessState(), Readiness::readyToFilm);
    EXPECT_EQ(recipes()->readinessBar()->capsuleText(), "Ready to Film");
    EXPECT_EQ(recipes()->readinessBar()->readinessButtonTitle(), "View Readiness");

    // --- A version saved with a note, the recipe changed, the version
    // restored.
    click("readiness.versions");
    ASSERT_NE(recipes()->versionsSheet(), nullptr);
    type(recipes()->versionsSheet()->findChild<QLineEdit*>("versions.note"), "  Before trying coconut milk  ");
    click("versions.save");
    ASSERT_EQ(model->session().project().recipeVersions.size(), 2u);
    // The newest version comes first, so index 0 is the one just saved. Its note was typed with
    // spaces at both ends and must be stored without them.
    EXPECT_EQ(model->session().project().recipeVersions[0].label, Text("Version 2"));
    EXPECT_EQ(model->session().project().recipeVersions[0].note, Text("Before trying coconut milk"));
    screenshotOf(recipes()->versionsSheet(), "recipe-version-history");
    {
        // The list's rounded corners show the sheet's own white, not
        // whatever lies behind an unpainted corner (here black).
        auto* list = recipes()->versionsSheet()->findChild<QWidget*>("versions.list");
        ASSERT_NE(list, nullptr);
        QImage shot(list->size(), QImage::Format_ARGB32);
        shot.fill(Qt::black);
        // With DrawChildren alone, Qt does not fill the widget's window background during the
        // render. A corner pixel that nothing paints therefore keeps the black put there
        // beforehand and fails the comparison with white.
        list->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        for (QPoint corner : {QPoint(0, 0), QPoint(shot.width() - 1, 0), QPoint(0, shot.height() - 1),
                              QPoint(shot.width() - 1, shot.height() - 1)}) {
            EXPECT_EQ(QColor(shot.pixel(corner)), QColor(Qt::white)) << corner.x() << "," << corner.y();
        }
    }
    click("versions.done");

    goTo(Stage::details);
    retype(inPage<QLineEdit>("details.title"), "Coconut Dal");
    // An edit after approval gives updatedDraft rather than draft, so the bar can tell a changed
    // recipe from one that was never approved.
    EXPECT_EQ(model->recipeActions().recipeReadinessState(), Readiness::updatedDraft);
    EXPECT_EQ(recipes()->readinessBar()->capsuleText(), "Updated Draft");

    click("readiness.versions");
    auto rows = recipes()->versionsSheet()->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->property("label").toString(), "Version 2");
    // This click only brings up the question. The recipe goes back once the confirmation's own
    // button is clicked.
    QTest::mouseClick(rows[0]->findChild<QAbstractButton*>("versions.row.restore"), Qt::LeftButton);
    settle();
    ASSERT_NE(recipes()->versionsSheet()->confirmation(), nullptr);
    EXPECT_EQ(recipes()->versionsSheet()->confirmation()->text(), "Restore Version 2?");
    click("versions.confirmRestore.restore");
    EXPECT_EQ(model->session().project().recipe.title, Text("Weeknight Red Lentil Dal"));
    // The restored version was saved while the recipe was ready to film, yet the approval does not
    // come back with it. That is why the recipe is approved a second time below.
    EXPECT_EQ(model->recipeActions().recipeReadinessState(), Readiness::draft);
    EXPECT_EQ(model->statusMessage(), "Restored Version 2. Review the filming plan before recording.");
    ASSERT_EQ(recipes()->versionsSheet()->rows().size(), 3u);  // the automatic backup on top
    EXPECT_EQ(model->session().project().recipeVersions[0].note, Text("Automatic backup before restoring Version 2"));
    click("versions.done");
    // The page shows the restored title.
    EXPECT_EQ(inPage<QLineEdit>("details.title")->text(), "Weeknight Red Lentil Dal");

    click("readiness.check");
    click("readiness.approve");
    EXPECT_EQ(recipes()->readinessBar()->capsuleText(), "Ready to Film");
    screenshot("recipe-ready-to-film");
    // Held by value, because the model that owns the project is replaced before the comparison.
    const Recipe typed = model->session().project().recipe;
    // Writes out any change still waiting for autosave. Without this the package could lack the
    // latest edits when it is opened again.
    model->session().flushAutosave();
    ASSERT_FALSE(model->errorMessage().has_value()) << *model->errorMessage();

    // --- Reopened from its package, everything is as typed.
    window.reset();
    settle();
    // The window is released before this, as its views work on the old model. The new one starts
    // without the typed project, so the checks that follow test what reached the package.
    model = makeModel();
    model->session().openProject(package);
    settle();
    ASSERT_EQ(model->session().projectURL(), package);
    const Recipe& r = model->session().project().recipe;
    // Equality shows that saving and loading lost nothing. The field checks after it show that the
    // values were right in the first place, since a misread amount would survive the round trip
    // unchanged.
    EXPECT_EQ(r, typed);
    EXPECT_EQ(r.title, Text("Weeknight Red Lentil Dal"));
    EXPECT_EQ(r.summary, Text("A gentle, golden dal finished with a sizzling cumin tadka."));
    EXPECT_EQ(r.cuisines, std::vector<Text>{Text("Indian")});
    EXPECT_EQ(r.categories, std::vector<Text>{Text("Main course")});
    EXPECT_EQ(r.yield, Text("4"));
    EXPECT_EQ(r.times.preparationMinutes, 15);
    EXPECT_EQ(r.times.cookingMinutes, 35);
    EXPECT_EQ(r.times.additionalMinutes, 5);
    EXPECT_EQ(r.keywords, (std::vector<Text>{Text("vegan"), Text("gluten-free"), Text("quick")}));
    EXPECT_EQ(r.author, Text("Asha Rao"));
    ASSERT_TRUE(r.featuredImage.has_value());
    EXPECT_NEAR(r.featuredImage->focalPointX, 0.3, 1e-9);
    EXPECT_NEAR(r.featuredImage->focalPointY, 0.5, 1e-9);
    EXPECT_NEAR(r.featuredImage->zoom, 1.6, 1e-3);
    EXPECT_TRUE(model->recipeActions().featuredImageURL().has_value());

    ASSERT_EQ(r.ingredients.size(), ingredients.size());
    for (std::size_t i = 0; i < ingredients.size(); ++i) {
        const Ingredient& stored = r.ingredients[i];
        const TypedIngredient& typedIngredient = ingredients[i];
        EXPECT_EQ(stored.name, Text(typedIngredient.name.toStdString())) << i;
        EXPECT_EQ(stored.quantity, typedIngredient.quantity) << typedIngredient.name.toStdString();
        EXPECT_EQ(stored.quantityUpperBound, typedIngredient.upper) << typedIngredient.name.toStdString();
        EXPECT_EQ(stored.group, Text(typedIngredient.group.toStdString()));
        EXPECT_EQ(stored.toTaste, typedIngredient.toTaste);
        // Every row must count as fully understood, including salt without an amount and the
        // decimal comma.
        EXPECT_EQ(stored.confidence, ParseConfidence::exact);
    }
    // Typed as "2-3" with a hyphen, shown with an en dash; the variety goes before the name and
    // the preparation after a comma.
    EXPECT_EQ(r.ingredients[4].structuredDisplayText(), "2\u20133 plum tomatoes, chopped");
    // The typed "1.5" is shown as a mixed fraction, and the note follows in brackets.
    EXPECT_EQ(r.ingredients[9].structuredDisplayText(), "1 1/2 tbsp lemon juice (to finish)");
    EXPECT_EQ(r.ingredients[7].unit, Text("cloves"));

    std::vector<InstructionStep> method = r.steps();
    ASSERT_EQ(method.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(method[static_cast<std::size_t>(i)].text, Text(steps[i].toStdString())) << i;
    // The timer was typed in minutes and is stored in seconds: 20 × 60 = 1200.
    EXPECT_EQ(method[1].timerSeconds, 1200);
    EXPECT_EQ(method[1].temperature, Text("low heat"));
    EXPECT_EQ(method[1].equipment, Text("heavy saucepan"));
    ASSERT_TRUE(method[1].imageRelativePath.has_value());
    EXPECT_TRUE(model->recipeActions().methodImageURL(method[1]).has_value());
    EXPECT_EQ(model->recipeActions().recipeReadinessState(), Readiness::readyToFilm);
    // There were three versions after the restore, including the automatic backup, and the second
    // approval came after that count.
    EXPECT_EQ(model->session().project().recipeVersions.size(), 4u);
}

// The message about the photo is over once the cook goes on to the
// ingredients: the status bar no longer speaks of it.
TEST_F(RecipeViewTest, APhotoMessageEndsWhenTheCookMovesToTheIngredients) {
    openEditor();
    std::filesystem::path photo = root.path() / "photos" / "dish.png";
    std::filesystem::create_directories(photo.parent_path());
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor("#c8a050"));
    ASSERT_TRUE(picture.save(QString::fromStdString(photo.string())));
    // Goes straight to the action without the open panel, since only the message it leaves behind
    // matters here.
    model->recipeActions().importFeaturedImage(photo);
    settle();
    auto* status = find<ElidedLabel>("status.message");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Added the finished-dish photo.");
    click("wizard.footer.primary");
    EXPECT_EQ(wizard()->stage(), Stage::ingredients);
    // Both ends are checked: the model has dropped the message and the label has followed. The
    // label found earlier can be reused because it is not part of the page that was just left.
    EXPECT_EQ(model->statusMessage(), "");
    EXPECT_EQ(status->text(), "");
}

TEST_F(RecipeViewTest, ScreenshotsOfTheStagesOfANewRecipe) {
    openEditor();
    ASSERT_NE(wizard(), nullptr);
    screenshot("recipe-details-empty");
    for (Stage stage : WizardStages::primaryWorkflow()) {
        // The editor opens on this stage and its picture has already been written above.
        if (stage == Stage::details) continue;
        goTo(stage);
        // The file name comes from the stage's title in lower case, so changing a title also
        // changes the name of its picture.
        screenshot("recipe-" + WizardStages::title(stage).toLower().toStdString() + "-empty");
    }
}

}  // namespace
