// Texts already longer than their field in a project file: the field shows
// their first part and says so, deleting is always taken, lengthening is
// refused with the caret kept, and the part not shown is never lost.

#include "RecipeViewTestSupport.h"

#include "OvenquillApp/Views/Recipes/IngredientEditorSheet.h"
#include "OvenquillApp/Views/Recipes/IngredientRow.h"
#include "OvenquillApp/Views/Recipes/RecipeDetailsStage.h"
#include "OvenquillApp/Views/Recipes/RecipeIngredientsStage.h"
#include "OvenquillApp/Views/Recipes/RecipeMethodStage.h"
#include "OvenquillApp/Views/Recipes/RecipeRules.h"
#include "OvenquillApp/Views/Recipes/RecipeWidgets.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

using namespace ovenquill;
using Stage = RecipeWizardStage;

namespace {

class StoredLongTextView : public RecipeViewTest {
protected:
    RecipeMethodStage* method() { return qobject_cast<RecipeMethodStage*>(wizard()->page()); }

    // Opens a package written elsewhere whose second step and title hold the
    // texts given, and shows its Method page.
    void openWithLongTexts(const QString& step, const QString& title = "Long Dal") {
        openEditor();
        ProductionProject project = model->session().project();
        project.recipe.title = Text(title.toStdString());
        project.recipe.instructionSections = {InstructionSection{
            Uuid::random(), std::nullopt, {makeStep("Warm the oil."), makeStep(step.toStdString())}}};
        const auto url = ProjectPackageStore::projectURL("long texts", projectsFolder);
        ProjectPackageStore::create(url, project);
        model->session().openProject(url);
        model->navigation().setRecipeSection(ShellNavigation::RecipeSection::editor);
        model->navigation().setSelection(ShellNavigation::Workspace::recipe);
        settle();
        goTo(Stage::method);
        settle();
    }

    // Opens a package written elsewhere whose one ingredient is `stored`, and
    // its editor sheet.
    IngredientEditorSheet* openIngredient(const Ingredient& stored, const std::string& name) {
        openEditor(name);
        ProductionProject project = model->session().project();
        project.recipe.ingredients = {stored};
        const auto url = ProjectPackageStore::projectURL(name + " stored", projectsFolder);
        ProjectPackageStore::create(url, project);
        model->session().openProject(url);
        model->navigation().setRecipeSection(ShellNavigation::RecipeSection::editor);
        model->navigation().setSelection(ShellNavigation::Workspace::recipe);
        settle();
        click("wizard.step." + WizardStages::title(Stage::ingredients));
        auto* page = qobject_cast<RecipeIngredientsStage*>(wizard()->page());
        if (!page || !page->row(stored.id)) return nullptr;
        trigger(page->row(stored.id)->menu(), "ingredients.row.menu.edit");
        return wizard()->ingredientEditor();
    }

    GrowingTextEdit* longStep() { return method()->cards().at(1)->textEdit(); }
    QString storedStep() { return QString::fromStdString(model->session().project().recipe.steps().at(1).text.str()); }

    // Focuses the field with its caret at `position`.
    static void caretAt(QLineEdit* field, int position) {
        field->setFocus(Qt::MouseFocusReason);
        QApplication::setActiveWindow(field->window());
        field->setCursorPosition(position);
        settle();
    }
    static void caretAt(QPlainTextEdit* field, int position) {
        field->setFocus(Qt::MouseFocusReason);
        QApplication::setActiveWindow(field->window());
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(position);
        field->setTextCursor(cursor);
        settle();
    }
    static void press(QWidget* field, Qt::Key key) {
        QTest::keyClick(field, key);
        settle();
    }
    // Types `text` as one key, as an emoji picker or input method sends it.
    static void typeKey(QWidget* field, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(field, &down);
        QApplication::sendEvent(field, &up);
        settle();
    }
    // Skips a test of colour emoji on a machine that draws them otherwise.
    static bool emojiInColour() { return layoutWeight(textStyleFont(TextStyle::body))(0x1F373) == colourGlyphWeight; }
};

// Emoji, each two code units, repeated to `count`.
QString emojiText(int count) {
    const QString sample = QString::fromUtf8("\U0001F373\U0001F345\U0001F955\U0001F9C4");
    QString text;
    while (text.size() < 2 * count) text += sample;
    return text.left(2 * count);
}

TEST(FieldTextRules, ShowsTheFirstPartAndNeverSplitsASurrogatePair) {
    const QString emoji = QString::fromUtf8("\U0001F373");  // two code units
    struct Case {
        QString value;
        int maximum;
        QString shown;
        QString rest;
    };
    const Case cases[] = {
        {"", 4, "", ""},
        {"abcd", 4, "abcd", ""},
        {"abcdef", 4, "abcd", "ef"},
        {"ab" + emoji, 4, "ab" + emoji, ""},
        {"abc" + emoji, 4, "abc", emoji},
        {"abc" + emoji + "d", 4, "abc", emoji + "d"},
        {"ab" + emoji + "d", 4, "ab" + emoji, "d"},
    };
    for (const Case& c : cases) {
        const FieldText text = fieldText(c.value, {c.maximum, maximumLayoutWeight});
        EXPECT_EQ(text.shown, c.shown) << c.value.toStdString();
        EXPECT_EQ(text.rest, c.rest) << c.value.toStdString();
        EXPECT_EQ(text.shown + text.rest, c.value);
    }
}

// A code point's weight in these tests: "E" stands for a colour emoji.
int testWeight(char32_t codePoint) { return codePoint == 'E' ? 5 : unitWeight(codePoint); }

TEST(FieldTextRules, ShowsNoMoreThanTheLayoutWeightTakes) {
    const QString emoji = QString::fromUtf8("\U0001F373");
    struct Case {
        QString value;
        QString shown;
    };
    // At most 10 code units and a weight of 12.
    const Case cases[] = {
        {"EE", "EE"},
        {"EEabc", "EEab"},          // the weight's end falls before the length's
        {"abcdefgEE", "abcdefgE"},  // 12 is reached with the first emoji
        {"EEE", "EE"},
        {"abcdefghijk", "abcdefghij"},                 // the length's end falls first
        {"ab" + emoji + emoji, "ab" + emoji + emoji},  // a real emoji weighs its units here
    };
    for (const Case& c : cases) {
        const FieldText text = fieldText(c.value, {10, 12}, testWeight);
        EXPECT_EQ(text.shown, c.shown) << c.value.toStdString();
        EXPECT_EQ(text.shown + text.rest, c.value);
        EXPECT_TRUE(fitsField(textSize(text.shown, testWeight), {10, 12})) << c.value.toStdString();
    }
    EXPECT_EQ(textSize(QString("aEb"), testWeight), (TextSize{3, 7}));
    EXPECT_EQ(textSize(emoji, unitWeight), (TextSize{2, 2}));
    // A label is weighed as a one-line field is.
    const QString heavy = QString(maximumLabelLength / 2, 'E');
    EXPECT_EQ(labelText(heavy, testWeight), QString(maximumLineLayoutWeight / 5, 'E') + QChar(0x2026));
}

TEST(FieldTextRules, DeletingIsAlwaysTakenAndLengtheningOnlyWithinTheMaximum) {
    struct Case {
        TextSize before, after, rest;
        bool taken;
    };
    // Sizes as {code units, layout weight}; at most 10 units and a weight of 20.
    const Case cases[] = {
        {{5, 5}, {6, 6}, {}, true},               // typing within the maximum
        {{10, 10}, {11, 11}, {}, false},          // typing past it
        {{10, 10}, {10, 10}, {}, true},           // replacing a character at it
        {{10, 10}, {9, 9}, {}, true},             // deleting at it
        {{5, 5}, {500, 500}, {}, false},          // a paste past it
        {{10, 10}, {9, 9}, {990, 990}, true},     // deleting from a text already past it
        {{10, 10}, {10, 10}, {990, 990}, true},   // replacing in one
        {{10, 10}, {11, 11}, {990, 990}, false},  // typing into one
        {{9, 9}, {10, 10}, {990, 990}, false},    // typing back what was deleted from one
        {{4, 4}, {3, 3}, {}, true},
        {{4, 16}, {6, 24}, {}, false},     // an emoji typed past the weight
        {{4, 16}, {5, 17}, {}, true},      // a letter typed within it
        {{4, 20}, {4, 20}, {}, true},      // replacing an emoji by an emoji at it
        {{4, 20}, {3, 27}, {}, false},     // three letters replaced by an emoji past it
        {{4, 20}, {2, 8}, {}, true},       // an emoji deleted at it
        {{4, 8}, {3, 8}, {2, 40}, true},   // deleting from a text past the weight
        {{4, 8}, {5, 9}, {2, 40}, false},  // typing into one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(takesFieldEdit(c.before, c.after, c.rest, {10, 20}), c.taken)
            << c.before.units << "/" << c.before.weight << " -> " << c.after.units << "/" << c.after.weight << " with "
            << c.rest.units << "/" << c.rest.weight << " kept";
    }
}

TEST(FieldTextRules, AColourEmojiWeighsMoreThanLettersIdeographsAndSymbolsWithOutlines) {
    const GlyphWeight weight = layoutWeight(textStyleFont(TextStyle::body));
    if (weight(0x1F373) != colourGlyphWeight) GTEST_SKIP() << "no colour bitmap font for emoji on this machine";
    EXPECT_EQ(weight('a'), 1);
    EXPECT_EQ(weight(0x00E9), 1);                   // é
    EXPECT_EQ(weight(0x628), 1);                    // Arabic beh
    EXPECT_EQ(weight(0x6D2E), 1);                   // an ideograph
    EXPECT_EQ(weight(0x2192), 1);                   // an arrow
    EXPECT_EQ(weight(0x1F345), colourGlyphWeight);  // another emoji, found the same way
    EXPECT_EQ(weight(0x1F373), colourGlyphWeight);  // and the same again, remembered
}

TEST(GrowingTextEditGlyphs, EveryBlockKeepsItsShapedGlyphs) {
    // Otherwise each caret move and paint shapes a long paragraph again.
    GrowingTextEdit field(2, 7);
    field.setPlainText("Warm the oil.\nAdd the onions.");
    QTextCursor cursor(field.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText("Stir.");
    cursor.setPosition(3);
    cursor.insertBlock();  // one block split in two
    ASSERT_EQ(field.document()->blockCount(), 4);
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next())
        EXPECT_TRUE(block.layout()->cacheEnabled()) << block.text().toStdString();
}

TEST(GrowingTextEditGlyphs, LinesOfEmojiShowWholeWithoutAScrollBar) {
    GrowingTextEdit field(2, 7);
    field.setBordered(false);  // as in a method card
    field.resize(300, field.height());
    field.setPlainText(emojiText(50));  // a few lines, each taller than the font's
    field.show();
    QApplication::processEvents();
    const double lines = field.document()->documentLayout()->documentSize().height();
    ASSERT_GE(lines, 3);
    ASSERT_LE(lines, 7);
    EXPECT_EQ(field.verticalScrollBar()->maximum(), 0);
}

TEST_F(StoredLongTextView, AStepLongerThanItsFieldShowsItsStartAndKeepsTheRest) {
    QString step;
    while (step.size() < 1'000'000) step += "Stir the onions until soft. ";
    openWithLongTexts(step, QString(5'000, QChar('T')));
    GrowingTextEdit* field = longStep();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->toPlainText(), step.left(maximumTextFieldLength));

    // Focusing it says that only its start is shown.
    caretAt(field, maximumTextFieldLength);
    EXPECT_EQ(wizard()->notice(), partlyShownMessage(maximumTextFieldLength, step.size()));

    // Backspace is taken: one character goes, the rest is kept after it.
    press(field, Qt::Key_Backspace);
    QString expected = step;
    expected.remove(maximumTextFieldLength - 1, 1);
    EXPECT_EQ(storedStep(), expected);
    EXPECT_EQ(field->toPlainText().size(), maximumTextFieldLength - 1);
    EXPECT_TRUE(wizard()->notice().isEmpty());

    // Typing would lengthen it: refused, the caret where it was.
    caretAt(field, 100);
    type(field, "x");
    EXPECT_EQ(storedStep(), expected);
    EXPECT_EQ(wizard()->notice(), tooLongMessage(maximumTextFieldLength));
    EXPECT_EQ(field->textCursor().position(), 100);
    EXPECT_EQ(field->toPlainText(), expected.left(maximumTextFieldLength - 1));

    // Deleting a selection is taken, and leaving the field shows the start
    // of what is stored.
    QTextCursor selection = field->textCursor();
    selection.setPosition(0);
    selection.setPosition(1'000, QTextCursor::KeepAnchor);
    field->setTextCursor(selection);
    press(field, Qt::Key_Delete);
    expected.remove(0, 1'000);
    EXPECT_EQ(storedStep(), expected);
    method()->cards().at(0)->textEdit()->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_EQ(field->toPlainText(), expected.left(maximumTextFieldLength));

    // The title's field shows its start too, and the whole text is saved.
    goTo(Stage::details);
    EXPECT_EQ(inPage<QLineEdit>("details.title")->text(), QString(maximumLineFieldLength, QChar('T')));
    model->session().flushAutosave();
    const Recipe saved = ProjectPackageStore::load(*model->session().projectURL()).recipe;
    EXPECT_EQ(saved.steps().at(1).text, Text(expected.toStdString()));
    EXPECT_EQ(saved.title, Text(std::string(5'000, 'T')));
}

TEST_F(StoredLongTextView, AtTheMaximumDeletingIsTakenAndTypingRefusedWithTheCaretKept) {
    const QString step(maximumTextFieldLength, QChar('a'));
    openWithLongTexts(step);
    GrowingTextEdit* field = longStep();
    caretAt(field, 10);
    EXPECT_TRUE(wizard()->notice().isEmpty());  // all of it is shown

    type(field, "b");
    EXPECT_EQ(storedStep(), step);
    EXPECT_EQ(field->toPlainText(), step);
    EXPECT_EQ(field->textCursor().position(), 10);
    EXPECT_EQ(wizard()->notice(), tooLongMessage(maximumTextFieldLength));

    // A paste too: refused, and put back with the caret where it was.
    paste(field, "xyz");
    EXPECT_EQ(storedStep(), step);
    EXPECT_EQ(field->toPlainText(), step);
    EXPECT_EQ(field->textCursor().position(), 10);

    press(field, Qt::Key_Backspace);
    EXPECT_EQ(storedStep(), QString(maximumTextFieldLength - 1, QChar('a')));
    EXPECT_EQ(field->textCursor().position(), 9);
    type(field, "b");  // back within the maximum
    EXPECT_EQ(storedStep(), QString(9, QChar('a')) + "b" + QString(maximumTextFieldLength - 10, QChar('a')));
}

TEST_F(StoredLongTextView, AnEmojiStepShowsWhatItsFieldCanLayOutAndKeepsTheRest) {
    if (!emojiInColour()) GTEST_SKIP() << "no colour bitmap font for emoji on this machine";
    // Within the field's 20,000 code units, far past what it lays out.
    const QString step = emojiText(maximumTextFieldLength / 2);
    const int shownEmoji = maximumLayoutWeight / colourGlyphWeight;
    const QString title = emojiText(100);
    openWithLongTexts(step, title);
    GrowingTextEdit* field = longStep();
    EXPECT_EQ(field->toPlainText(), step.left(2 * shownEmoji));
    screenshot("recipe-method-emoji-step");

    caretAt(field, 2 * shownEmoji);
    EXPECT_EQ(wizard()->notice(), partlyShownMessage(2 * shownEmoji, step.size()));

    // Deleting is taken: one emoji goes, both its code units.
    press(field, Qt::Key_Backspace);
    QString expected = step;
    expected.remove(2 * shownEmoji - 2, 2);
    EXPECT_EQ(storedStep(), expected);
    EXPECT_EQ(field->textCursor().position(), 2 * shownEmoji - 2);

    // A letter would make it costlier to lay out than the field takes,
    // though within its length: refused, saying why, the caret kept.
    caretAt(field, 10);
    typeKey(field, "x");
    EXPECT_EQ(storedStep(), expected);
    EXPECT_EQ(wizard()->notice(), tooLongMessage(maximumTextFieldLength, true));
    EXPECT_EQ(field->textCursor().position(), 10);

    // The title shows what a one-line field lays out, and the whole of both
    // texts is saved.
    goTo(Stage::details);
    EXPECT_EQ(inPage<QLineEdit>("details.title")->text(),
              title.left(2 * (maximumLineLayoutWeight / colourGlyphWeight)));
    model->session().flushAutosave();
    const Recipe saved = ProjectPackageStore::load(*model->session().projectURL()).recipe;
    EXPECT_EQ(saved.steps().at(1).text, Text(expected.toStdString()));
    EXPECT_EQ(saved.title, Text(title.toStdString()));
}

TEST_F(StoredLongTextView, TypingEmojiStopsAtTheLayoutWeightAndUndoAndSelectionsAreTaken) {
    if (!emojiInColour()) GTEST_SKIP() << "no colour bitmap font for emoji on this machine";
    const int fullEmoji = maximumLayoutWeight / colourGlyphWeight;
    const QString step = emojiText(fullEmoji - 1);
    openWithLongTexts(step);
    GrowingTextEdit* field = longStep();
    caretAt(field, step.size());
    EXPECT_TRUE(wizard()->notice().isEmpty());  // all of it is shown

    const QString egg = QString::fromUtf8("\U0001F95A");
    typeKey(field, egg);  // the last one the field takes
    EXPECT_EQ(storedStep(), step + egg);
    typeKey(field, egg);
    EXPECT_EQ(storedStep(), step + egg);
    EXPECT_EQ(wizard()->notice(), tooLongMessage(maximumTextFieldLength, true));
    EXPECT_EQ(field->textCursor().position(), step.size() + 2);

    // Undoing the emoji typed is taken.
    ASSERT_TRUE(field->document()->isUndoAvailable());
    field->undo();
    settle();
    EXPECT_EQ(storedStep(), step);
    EXPECT_EQ(field->toPlainText(), step);

    // A paste past the weight is refused, with the caret where it was.
    caretAt(field, 6);
    paste(field, egg + egg);
    EXPECT_EQ(storedStep(), step);
    EXPECT_EQ(field->toPlainText(), step);
    EXPECT_EQ(field->textCursor().position(), 6);
    EXPECT_EQ(wizard()->notice(), tooLongMessage(maximumTextFieldLength, true));

    // A selection of two emoji typed over with a letter is taken, and so is
    // a letter while the field has room for it.
    QTextCursor selection = field->textCursor();
    selection.setPosition(0);
    selection.setPosition(4, QTextCursor::KeepAnchor);
    field->setTextCursor(selection);
    EXPECT_EQ(field->textCursor().selectedText(), step.left(4));
    typeKey(field, "a");
    EXPECT_EQ(storedStep(), "a" + step.mid(4));
    typeKey(field, "b");
    EXPECT_EQ(storedStep(), "ab" + step.mid(4));
    EXPECT_EQ(field->textCursor().position(), 2);
}

// Two long texts compared without printing them whole: their sizes and where
// they first differ.
::testing::AssertionResult sameText(const QString& actual, const QString& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << actual.size() << " code units where " << expected.size()
                                         << " were expected, differing from " << at;
}
::testing::AssertionResult sameText(const std::string& actual, const QString& expected) {
    return sameText(QString::fromStdString(actual), expected);
}
::testing::AssertionResult sameText(const std::optional<Text>& actual, const QString& expected) {
    if (!actual) return ::testing::AssertionFailure() << "no text where " << expected.size() << " were expected";
    return sameText(actual->str(), expected);
}

// The ingredient sheet's fields follow the same rules as the pages' fields:
// a stored name, variety or note longer than its field shows its start,
// deleting is taken, lengthening is refused, and Save keeps the rest.
TEST_F(StoredLongTextView, AnIngredientSheetShowsPartOfLongTextsAndSavesTheRest) {
    QString latin;
    while (latin.size() < 1'000'000) latin += "Shallots";
    latin.truncate(1'000'000);
    const int lineEmoji = maximumLineLayoutWeight / colourGlyphWeight;
    const int textEmoji = maximumLayoutWeight / colourGlyphWeight;
    struct Case {
        const char* label;
        QString text;
        bool emoji;
        int nameShown;  // code units
        int noteShown;
        QString nameRefusal;
        QString noteRefusal;
    };
    const Case cases[] = {
        {"1,000,000 letters", latin, false, maximumLineFieldLength, maximumTextFieldLength,
         tooLongMessage(maximumLineFieldLength), tooLongMessage(maximumTextFieldLength)},
        // 4,000 code units: past a one-line field's length, within a note's,
        // and far past what either lays out.
        {"2,000 emoji", emojiText(2'000), true, 2 * lineEmoji, 2 * textEmoji, tooLongMessage(maximumLineFieldLength),
         tooLongMessage(maximumTextFieldLength, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.emoji && !emojiInColour()) {
            std::cout << "[  SKIPPED ] " << c.label << ": no colour bitmap font for emoji on this machine\n";
            continue;
        }
        Ingredient stored = makeIngredient(c.text.toStdString());
        stored.variety = Text(c.text.toStdString());
        stored.note = Text(c.text.toStdString());
        IngredientEditorSheet* sheet = openIngredient(stored, c.label);
        ASSERT_NE(sheet, nullptr);
        auto* name = sheet->findChild<QLineEdit*>("ingredientEditor.name");
        auto* note = sheet->findChild<QPlainTextEdit*>("ingredientEditor.note");
        ASSERT_NE(name, nullptr);
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(sameText(name->text(), c.text.left(c.nameShown)));
        EXPECT_TRUE(
            sameText(sheet->findChild<QLineEdit*>("ingredientEditor.variety")->text(), c.text.left(c.nameShown)));
        EXPECT_TRUE(sameText(note->toPlainText(), c.text.left(c.noteShown)));

        // Focusing the name says that only its start is shown.
        caretAt(name, c.nameShown);
        EXPECT_EQ(sheet->validationMessage(), partlyShownMessage(c.nameShown, c.text.size()));

        // Backspace is taken: one character goes, the rest is kept after it.
        const int last = c.emoji ? 2 : 1;
        QString expectedName = c.text;
        expectedName.remove(c.nameShown - last, last);
        press(name, Qt::Key_Backspace);
        EXPECT_TRUE(sameText(sheet->draft().name, expectedName));
        EXPECT_TRUE(sameText(name->text(), expectedName.left(c.nameShown - last)));
        EXPECT_TRUE(sheet->validationMessage().isEmpty());

        // Typing and pasting would lengthen it: refused, the caret kept.
        caretAt(name, 10);
        typeKey(name, "x");
        EXPECT_TRUE(sameText(sheet->draft().name, expectedName));
        EXPECT_EQ(sheet->validationMessage(), c.nameRefusal);
        EXPECT_EQ(name->cursorPosition(), 10);
        paste(name, "xyz");
        EXPECT_TRUE(sameText(sheet->draft().name, expectedName));
        EXPECT_TRUE(sameText(name->text(), expectedName.left(c.nameShown - last)));
        EXPECT_EQ(sheet->validationMessage(), c.nameRefusal);

        // The note: the same, within a multi-line field's limits.
        caretAt(note, c.noteShown);
        EXPECT_EQ(sheet->validationMessage(), partlyShownMessage(c.noteShown, c.text.size()));
        QString expectedNote = c.text;
        expectedNote.remove(c.noteShown - last, last);
        press(note, Qt::Key_Backspace);
        EXPECT_TRUE(sameText(sheet->draft().notes, expectedNote));
        caretAt(note, 10);
        typeKey(note, "x");
        EXPECT_TRUE(sameText(sheet->draft().notes, expectedNote));
        EXPECT_EQ(sheet->validationMessage(), c.noteRefusal);
        EXPECT_EQ(note->textCursor().position(), 10);

        // Save keeps every text whole: the parts not shown unchanged.
        click("ingredientEditor.save");
        EXPECT_EQ(wizard()->ingredientEditor(), nullptr);
        const Ingredient& saved = model->session().project().recipe.ingredients.at(0);
        EXPECT_TRUE(sameText(saved.name.str(), expectedName));
        EXPECT_TRUE(sameText(saved.variety, c.text));
        EXPECT_TRUE(sameText(saved.note, expectedNote));
        model->session().flushAutosave();
        const Recipe reopened = ProjectPackageStore::load(*model->session().projectURL()).recipe;
        EXPECT_TRUE(sameText(reopened.ingredients.at(0).name.str(), expectedName));
        EXPECT_TRUE(sameText(reopened.ingredients.at(0).note, expectedNote));
        TearDown();
    }
}

}  // namespace
