// Typing in the recipe pages: the caret and focus survive autosaves and list
// changes, fields show the stored value without fighting the cook, and bad
// input is refused with a clear message while the project stays unchanged.

#include "RecipeViewTestSupport.h"

#include "OvenquillApp/Views/Recipes/FeaturedImageEditor.h"
#include "OvenquillApp/Views/Recipes/IngredientEditorSheet.h"
#include "OvenquillApp/Views/Recipes/RecipeDetailsStage.h"
#include "OvenquillApp/Views/Recipes/RecipeMethodStage.h"

#include <QComboBox>
#include <QLabel>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>

#include <cmath>
#include <QUrl>

using namespace ovenquill;
using Stage = RecipeWizardStage;

namespace {

class RecipeEditingTest : public RecipeViewTest {
protected:
    RecipeMethodStage* method() { return qobject_cast<RecipeMethodStage*>(wizard()->page()); }

    // A recipe with sections of two and three steps; the fourth step has a
    // timer.
    void seedMethod() {
        model->session().mutateProject([](ProductionProject& p) {
            InstructionStep a = makeStep("Chop the onion.");
            InstructionStep b = makeStep("Warm the oil.");
            InstructionStep c = makeStep("Fry the onion.");
            InstructionStep d = makeStep("Add the spices.");
            d.timerSeconds = 90;
            InstructionStep e = makeStep("Serve.");
            p.recipe.instructionSections = {InstructionSection{Uuid::random(), Text("Prep"), {a, b}},
                                            InstructionSection{Uuid::random(), std::nullopt, {c, d, e}}};
        });
        settle();
    }

    std::vector<std::string> stepTexts() {
        std::vector<std::string> out;
        for (const auto& step : model->session().project().recipe.steps()) out.push_back(step.text.str());
        return out;
    }
};

TEST_F(RecipeEditingTest, FocusAndCaretStayWhileTheAutosaveWritesAndCardsMove) {
    openEditor();
    // The autosave writes when the test says, however long the typing takes.
    ManualAutosaveDelay::install(*model);
    seedMethod();
    goTo(Stage::method);
    std::vector<MethodStepCard*> cards = method()->cards();
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_FALSE(cards[0]->showingDetails());
    EXPECT_TRUE(cards[3]->showingDetails());  // it has a timer
    cards[1]->setShowingDetails(true);

    // Type into the third card, with the caret in the middle of its text.
    GrowingTextEdit* editor = cards[2]->textEdit();
    editor->setFocus(Qt::MouseFocusReason);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(4);  // "Fry |the onion."
    editor->setTextCursor(cursor);
    type(editor, "and stir ");
    EXPECT_EQ(model->session().project().recipe.steps()[2].text, Text("Fry and stir the onion."));
    ASSERT_TRUE(model->session().isAutosavePending());

    // The autosave writes (stamping the project) while the cook types on.
    QSignalSpy changes(&model->session(), &ProjectSession::projectChanged);
    model->session().flushAutosave();
    ASSERT_FALSE(model->errorMessage().has_value());
    EXPECT_GE(changes.count(), 1);  // the save stamps the project
    type(editor, "gently ");
    EXPECT_EQ(editor->toPlainText(), "Fry and stir gently the onion.");
    EXPECT_EQ(editor->textCursor().position(), 20);
    EXPECT_TRUE(editor->hasFocus());

    // Other cards move, are added and removed around it.
    model->recipeActions().moveInstruction(cards[4]->stepID(), -1);
    model->recipeActions().addInstruction();
    model->recipeActions().removeInstruction(cards[0]->stepID());
    settle();
    EXPECT_EQ(method()->card(cards[2]->stepID())->textEdit(), editor);  // the same editor, not rebuilt
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->textCursor().position(), 20);
    type(editor, "!");
    EXPECT_EQ(model->session().project().recipe.steps()[2].text, Text("Fry and stir gently !the onion."));
    // Moving a card keeps its expanded state; numbers follow.
    EXPECT_TRUE(method()->card(cards[1]->stepID())->showingDetails());
    EXPECT_EQ(method()->card(cards[1]->stepID())->number(), 1);
    model->recipeActions().moveInstruction(cards[1]->stepID(), -1);  // already first of its section: ignored
    model->recipeActions().moveInstruction(cards[3]->stepID(), -1);
    settle();
    EXPECT_TRUE(method()->card(cards[3]->stepID())->showingDetails());
    EXPECT_EQ(method()->card(cards[3]->stepID())->number(), 4);
}

TEST_F(RecipeEditingTest, StepFieldsFollowTheirRules) {
    openEditor();
    seedMethod();
    goTo(Stage::method);
    MethodStepCard* card = method()->cards()[0];
    card->setShowingDetails(true);
    auto* timer = card->findChild<QLineEdit*>("method.card.timer");
    type(timer, "12");
    EXPECT_EQ(model->session().project().recipe.steps()[0].timerSeconds, 720);
    EXPECT_TRUE(card->summary().startsWith("12 min"));
    retype(timer, "-3");
    EXPECT_EQ(model->session().project().recipe.steps()[0].timerSeconds, 0);
    timer->clearFocus();
    settle();
    EXPECT_EQ(timer->text(), "0");  // shown in its stored form once left
    retype(timer, "");
    EXPECT_FALSE(model->session().project().recipe.steps()[0].timerSeconds.has_value());

    auto* equipment = card->findChild<QLineEdit*>("method.card.equipment");
    type(equipment, "   ");
    EXPECT_FALSE(model->session().project().recipe.steps()[0].equipment.has_value());
    EXPECT_EQ(equipment->text(), "   ");  // not fought while typing
    retype(equipment, "wok ");
    EXPECT_EQ(model->session().project().recipe.steps()[0].equipment, Text("wok "));

    // The first card's placeholder is an example.
    click("method.add");
    EXPECT_EQ(method()->cards().back()->number(), 6);
    EXPECT_EQ(method()->cards().back()->textEdit()->placeholderText(),
              QString("Describe what the cook should do next\u2026"));
    EXPECT_EQ(method()->cards()[0]->textEdit()->placeholderText(),
              "e.g. Heat the oil in a large pan over a medium heat.");
    // "Add Step" appends to the first section.
    EXPECT_EQ(model->session().project().recipe.instructionSections[0].steps.size(), 3u);
}

// A cooking time is whole minutes or nothing: any other text leaves the step
// without a timer, with a word why, and is cleared once the cook leaves the
// field; no part of it is read as another number.
TEST_F(RecipeEditingTest, ACookingTimeThatIsNotWholeMinutesClearsTheTimerAndSaysWhy) {
    const QString why = "Cooking time takes whole minutes, such as 2. Until it has one, this step has no timer.";
    openEditor();
    seedMethod();
    goTo(Stage::method);
    MethodStepCard* card = method()->cards()[3];  // its step has a timer of 90 seconds
    auto* timer = card->findChild<QLineEdit*>("method.card.timer");
    ASSERT_NE(timer, nullptr);
    auto stored = [&] { return model->session().project().recipe.steps()[3].timerSeconds; };
    struct Case {
        const char* name;
        QString text;
        bool pasted;
    };
    const Case cases[] = {
        {"a decimal point", "1.5", false},
        {"a decimal comma", "1,5", false},
        {"a unit after the number", "20 min", false},
        {"a pasted unit", "20 min", true},
        {"a fraction", "\u00BD", false},
        {"a letter", "1x", false},
        {"too many minutes to count", "99999999999999999999", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        retype(timer, "12");
        ASSERT_EQ(stored(), 720);
        ASSERT_TRUE(wizard()->notice().isEmpty());
        retype(timer, "");
        if (c.pasted) {
            paste(timer, c.text);
        } else {
            type(timer, c.text);
        }
        EXPECT_FALSE(stored().has_value());
        EXPECT_EQ(timer->text(), c.text);  // not fought while the cook types
        EXPECT_EQ(wizard()->notice(), why);
        EXPECT_EQ(card->summary(), "");
        timer->clearFocus();
        settle();
        EXPECT_EQ(timer->text(), "");  // cleared once left
        EXPECT_FALSE(stored().has_value());
        EXPECT_EQ(wizard()->notice(), why);
    }
    // A whole number typed next is taken, and the word why goes.
    type(timer, "3");
    EXPECT_EQ(stored(), 180);
    EXPECT_TRUE(wizard()->notice().isEmpty());
}

TEST_F(RecipeEditingTest, DetailsFieldsStoreWhatTheyShow) {
    openEditor();
    model->session().mutateProject([](ProductionProject& p) {
        p.recipe.cuisines = {Text("Indian"), Text("Vegan")};
        p.recipe.provenance.kind = ImportSourceKind::webpage;
        p.recipe.provenance.sourceURL = Url::parse("https://cooking.example.org/dal");
    });
    settle();
    auto* cuisine = inPage<QLineEdit>("details.cuisine");
    EXPECT_EQ(cuisine->text(), "Indian");
    type(cuisine, "n");
    EXPECT_EQ(model->session().project().recipe.cuisines, (std::vector<Text>{Text("Indiann"), Text("Vegan")}));
    retype(cuisine, "");
    EXPECT_EQ(model->session().project().recipe.cuisines, std::vector<Text>{Text("Vegan")});
    EXPECT_EQ(cuisine->text(), "");  // not fought while the cook is in the field
    type(cuisine, "Thai");
    EXPECT_EQ(model->session().project().recipe.cuisines, (std::vector<Text>{Text("Thai"), Text("Vegan")}));

    auto* servings = inPage<QLineEdit>("details.servings");
    type(servings, " ");
    EXPECT_EQ(model->session().project().recipe.yield, Text(" "));
    retype(servings, "");
    EXPECT_FALSE(model->session().project().recipe.yield.has_value());

    auto* prep = inPage<QLineEdit>("details.prepTime");
    type(prep, "007");
    EXPECT_EQ(model->session().project().recipe.times.preparationMinutes, 7);
    EXPECT_EQ(prep->text(), "007");
    prep->clearFocus();
    settle();
    EXPECT_EQ(prep->text(), "7");
    paste(prep, "20 min");
    EXPECT_EQ(model->session().project().recipe.times.preparationMinutes, 720);  // "7" then "20" pasted after it

    // The source box of a webpage import, its link and its rights choice.
    EXPECT_TRUE(inPage("details.source")->isVisibleTo(wizard()));
    EXPECT_EQ(inPage<QLabel>("details.source.link")->text(), "cooking.example.org");
    auto* rights = inPage<QComboBox>("details.rights");
    EXPECT_EQ(rights->currentText(), "Personal reference only");
    EXPECT_FALSE(model->session().project().recipe.provenance.rightsBasis.has_value());  // showing stores nothing
    rights->activated(0);
    settle();
    EXPECT_EQ(model->session().project().recipe.provenance.rightsBasis, ImportRightsBasis::ownedByUser);

    // A source that is not a web address is shown whole and never opened.
    model->session().mutateProject(
        [](ProductionProject& p) { p.recipe.provenance.sourceURL = Url::parse("file:///tmp/dal.html"); });
    settle();
    EXPECT_EQ(inPage<QLabel>("details.source.link")->text(), "file:///tmp/dal.html");
    EXPECT_FALSE(inPage<QLabel>("details.source.link")->property("opens").toBool());
    model->session().mutateProject(
        [](ProductionProject& p) { p.recipe.provenance.kind = ImportSourceKind::plainText; });
    settle();
    EXPECT_FALSE(inPage("details.source")->isVisibleTo(wizard()));

    // The slug: typed as is, regenerated from the title.
    retype(inPage<QLineEdit>("details.title"), "");
    click("details.regenerateSlug");
    EXPECT_EQ(model->session().project().recipe.slug, Text("untitled-recipe"));
    EXPECT_EQ(inPage<QLineEdit>("details.slug")->text(), "untitled-recipe");

    // Import warnings are listed for review, in order, as plain text.
    EXPECT_FALSE(inPage("details.review")->isVisibleTo(wizard()));
    // A pasted text without ingredient or method headings leaves two.
    model->recipeImport().importPastedSource("<b>Mystery soup</b>\nJust soup.");
    waitForJobs(*model);  // the paste is read on a worker
    settle();
    ASSERT_EQ(model->recipeImport().importWarnings().size(), 2u);
    EXPECT_TRUE(inPage("details.review")->isVisibleTo(wizard()));
    EXPECT_EQ(wizard()->page()->findChildren<QWidget*>("details.review.row").size(), 2);
}

TEST_F(RecipeEditingTest, RefusesBadInputWithAClearMessageAndLeavesTheProjectAlone) {
    openEditor();
    seedMethod();
    model->session().save(false);
    const ProductionProject before = model->session().project();
    const QString huge(1'000'000, QChar('a'));

    // A pasted megabyte in the title.
    auto* title = inPage<QLineEdit>("details.title");
    paste(title, huge);
    EXPECT_EQ(model->session().project(), before);
    EXPECT_EQ(title->text(), "Weeknight Dal");
    EXPECT_EQ(wizard()->notice(), tooLongMessage(maximumLineFieldLength));
    type(title, "!");
    EXPECT_TRUE(wizard()->notice().isEmpty());  // the next accepted edit clears it
    retype(title, "Weeknight Dal");

    // A file that is not a picture, and a picture too large to decode.
    panels->answers.push_back(sourcePhoto("notes.jpg", "these are my notes, not a photo"));
    click("featuredImage.add");
    ASSERT_TRUE(model->errorMessage().has_value());
    EXPECT_NE(view().errorAlert(), nullptr);
    EXPECT_FALSE(model->session().project().recipe.featuredImage.has_value());
    model->dismissError();
    panels->answers.push_back(sourcePhoto("huge.png", hugePngHeader(20000, 20000)));
    click("featuredImage.add");
    ASSERT_TRUE(model->errorMessage().has_value());
    EXPECT_NE(model->errorMessage()->find("too large"), std::string::npos) << *model->errorMessage();
    EXPECT_FALSE(model->session().project().recipe.featuredImage.has_value());
    model->dismissError();
    settle();

    // A pasted megabyte in a step.
    goTo(Stage::method);
    GrowingTextEdit* step = method()->cards()[0]->textEdit();
    paste(step, huge);
    EXPECT_EQ(step->toPlainText(), "Chop the onion.");
    EXPECT_EQ(wizard()->notice(), tooLongMessage(maximumTextFieldLength));

    // Amounts that cannot be stored exactly.
    goTo(Stage::ingredients);
    click("ingredients.add");
    IngredientEditorSheet* sheet = wizard()->ingredientEditor();
    type(sheet->findChild<QLineEdit*>("ingredientEditor.name"), "flour");
    for (const char* amount : {"1/0", "99999999999999999999", "1 1/2 cups"}) {
        retype(sheet->findChild<QLineEdit*>("ingredientEditor.amount"), amount);
        click("ingredientEditor.save");
        EXPECT_EQ(wizard()->ingredientEditor(), sheet) << amount;
        EXPECT_EQ(sheet->validationMessage(),
                  QString("Enter the amount as a whole number, decimal or fraction\u2014for example 2, 1.5 or 1/2."));
    }
    paste(sheet->findChild<QLineEdit*>("ingredientEditor.name"), huge);
    EXPECT_EQ(sheet->findChild<QLineEdit*>("ingredientEditor.name")->text(), "flour");
    EXPECT_EQ(sheet->validationMessage(), tooLongMessage(maximumLineFieldLength));
    click("ingredientEditor.cancel");
    EXPECT_TRUE(model->session().project().recipe.ingredients.empty());
    model->session().flushAutosave();
    EXPECT_EQ(ProjectPackageStore::load(*model->session().projectURL()).recipe, before.recipe);
}

// A step photo replaced by another (stored under the same name) shows on its
// card at once, without the page being built again.
TEST_F(RecipeEditingTest, AReplacedStepPhotoShowsOnItsCard) {
    openEditor();
    seedMethod();
    goTo(Stage::method);
    MethodStepCard* card = method()->cards()[0];
    QTest::mouseClick(card->findChild<QAbstractButton*>("method.card.details"), Qt::LeftButton);
    settle();
    auto* thumbnail = card->findChild<StepPhotoThumbnail*>();
    ASSERT_NE(thumbnail, nullptr);
    // The corner of the picture: the colour of the photo, outside its plate.
    auto corner = [&] { return thumbnail->image().pixelColor(1, 1); };
    const std::pair<QColor, const char*> photos[] = {
        {QColor(200, 30, 30), "red.jpg"}, {QColor(30, 60, 200), "blue.jpg"}, {QColor(30, 160, 60), "green.jpg"}};
    std::optional<Text> stored;
    for (const auto& photo : photos) {
        const QColor colour = photo.first;
        const char* name = photo.second;
        SCOPED_TRACE(name);
        panels->answers.push_back(photoFile(name, 300, 200, colour));
        click("method.card.choosePhoto");
        const InstructionStep step = model->session().project().recipe.steps().front();
        ASSERT_TRUE(step.imageRelativePath);
        if (stored) {  // the same file name each time
            EXPECT_EQ(step.imageRelativePath, stored);
        }
        stored = step.imageRelativePath;
        EXPECT_EQ(method()->cards()[0], card);
        ASSERT_TRUE(waitUntil([&, colour] {
            settle();
            QColor shown = thumbnail->hasImage() ? corner() : QColor();
            return shown.isValid() && std::abs(shown.red() - colour.red()) < 24 &&
                   std::abs(shown.blue() - colour.blue()) < 24 && std::abs(shown.green() - colour.green()) < 24;
        })) << corner().name().toStdString();
    }
}

TEST_F(RecipeEditingTest, FinishedDishPhotoIsAddedDroppedFramedAndRemoved) {
    openEditor();
    auto* editor = inPage<FeaturedImageEditor>("featuredImage");
    EXPECT_FALSE(editor->showsPhoto());
    EXPECT_FALSE(inPage("featuredImage.menu")->isVisibleTo(editor));

    // Pasting with nothing on the clipboard says so.
    click("featuredImage.pastePhoto");
    EXPECT_EQ(model->statusMessage(), "Copy an image first, then choose Paste Photo.");

    // A drop takes the first local file only.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(photoFile("first.jpg", 300, 200, Qt::red).string())),
                  QUrl::fromLocalFile(QString::fromStdString(photoFile("second.jpg", 300, 200, Qt::blue).string()))});
    QObject* target = editor;  // delivered straight to the editor, as after a drag entered it
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    target->event(&enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    target->event(&drop);
    settle();
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(model->session().project().recipe.featuredImage.has_value());
    EXPECT_EQ(filesIn(*model->session().projectURL() / "media" / "recipe-images").size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return !editor->preview()->image().isNull(); }));
    EXPECT_TRUE(editor->showsPhoto());
    EXPECT_TRUE(inPage("featuredImage.menu")->isVisibleTo(editor));

    QMimeData web;
    web.setUrls({QUrl("https://example.com/dish.jpg")});
    QDragEnterEvent refused(QPoint(20, 20), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    target->event(&refused);
    EXPECT_FALSE(refused.isAccepted());

    // Framing writes the asset.
    editor->findChild<CropSlider*>("featuredImage.focalY")->slider()->setValue(cropSliderSteps);
    EXPECT_DOUBLE_EQ(model->session().project().recipe.featuredImage->focalPointY, 1.0);

    // A photo whose file is gone shows the empty state and keeps the menu.
    std::filesystem::remove(*model->recipeActions().featuredImageURL());
    model->session().mutateProject([](ProductionProject& p) { p.recipe.featuredImage->zoom = 2; });
    settle();
    EXPECT_FALSE(editor->showsPhoto());
    EXPECT_TRUE(inPage("featuredImage.menu")->isVisibleTo(editor));
    trigger(inPage<SymbolMenuButton>("featuredImage.menu")->menu(), "featuredImage.remove");
    EXPECT_FALSE(model->session().project().recipe.featuredImage.has_value());
    EXPECT_FALSE(inPage("featuredImage.menu")->isVisibleTo(editor));
}

}  // namespace
