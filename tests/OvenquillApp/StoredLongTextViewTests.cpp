// Texts already longer than their field in a project file: the field shows
// their first part and says so, deleting is always taken, lengthening is
// refused with the caret kept, and the part not shown is never lost.

#include "RecipeViewTestSupport.h"

#include "OvenquillApp/Views/Recipes/RecipeDetailsStage.h"
#include "OvenquillApp/Views/Recipes/RecipeMethodStage.h"
#include "OvenquillApp/Views/Recipes/RecipeRules.h"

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

    GrowingTextEdit* longStep() { return method()->cards().at(1)->textEdit(); }
    QString storedStep() { return QString::fromStdString(model->session().project().recipe.steps().at(1).text.str()); }

    // Focuses the field with its caret at `position`.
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
};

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
        const FieldText text = fieldText(c.value, c.maximum);
        EXPECT_EQ(text.shown, c.shown) << c.value.toStdString();
        EXPECT_EQ(text.rest, c.rest) << c.value.toStdString();
        EXPECT_EQ(text.shown + text.rest, c.value);
    }
}

TEST(FieldTextRules, DeletingIsAlwaysTakenAndLengtheningOnlyWithinTheMaximum) {
    struct Case {
        qsizetype before, after, rest;
        bool taken;
    };
    const Case cases[] = {
        {5, 6, 0, true},       // typing within the maximum
        {10, 11, 0, false},    // typing past it
        {10, 10, 0, true},     // replacing a character at it
        {10, 9, 0, true},      // deleting at it
        {5, 500, 0, false},    // a paste past it
        {10, 9, 990, true},    // deleting from a text already past it
        {10, 10, 990, true},   // replacing in one
        {10, 11, 990, false},  // typing into one
        {9, 10, 990, false},   // typing back what was deleted from one
        {4, 3, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(takesFieldEdit(c.before, c.after, c.rest, 10), c.taken)
            << c.before << " -> " << c.after << " with " << c.rest << " kept";
    }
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

}  // namespace
