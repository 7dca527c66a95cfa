// The slide design editor and the intro and outro slide generator sheet.

#include "OvenquillApp/StyleViewTestSupport.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"
#include "OvenquillApp/Views/Shared/ToggleSwitch.h"
#include "OvenquillApp/Views/Style/InstalledSlideFontPicker.h"
#include "OvenquillApp/Views/Style/TitleSlideEditor.h"
#include "OvenquillApp/Views/Style/TitleSlideGeneratorSheet.h"

#include <QColorDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

namespace ovenquill {
namespace {

using Kind = BrandedSlideKind;

// Shared setup for the editor tests. Each test here opens the generator sheet, finds widgets by
// object name, works them with Qt test events or direct slider values, and then reads the result
// back from the project's style in the model's session. The model, the window, the queue of file
// panel answers and the root folder come from the base fixture.
class SlideEditorTest : public StyleViewTest {
protected:
    void SetUp() override {
        openProject();
        // The title is set once a project is open, because it changes that project. The intro's
        // default title is derived from it in capitals, so "Weeknight dal" is expected in the
        // field as "WEEKNIGHT DAL".
        model->session().mutateProject([](ProductionProject& p) { p.recipe.title = Text("Weeknight dal"); });
    }

    // Shows the sheet with open(), which returns at once where exec() would block the test. The
    // window is the parent, but the caller owns the sheet and may destroy it earlier; Qt then
    // takes it out of the parent's children.
    std::unique_ptr<TitleSlideGeneratorSheet> openSheet(VideoAspect aspect = VideoAspect::vertical9x16) {
        auto sheet = std::make_unique<TitleSlideGeneratorSheet>(*model, aspect, window.get());
        sheet->open();
        settle();
        return sheet;
    }
    // Reads the live style on each call. A test that compares with an earlier state must copy the
    // value first, as the ones with a `before` variable do.
    const StyleSelection& style() { return model->session().project().style; }
    // Dereferences the selected preset without a check, so it may be used only while the catalog
    // has a selection.
    const VisualPreset& preset() { return *model->presetCatalog().selectedPreset(); }

    // Searches the editor's whole widget tree. A miss is recorded as a failure, but null is still
    // returned, because an ASSERT cannot be used in a function that returns a value. Callers that
    // dereference the result at once depend on the name being right.
    template <class T = QWidget>
    static T* in(QWidget* editor, const QString& name) {
        auto* found = editor->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Reaches the action through the button's menu object, so a test can trigger it or ask for its
    // visibility without popping the menu up. Returns null if the button or the item is not found.
    static QAction* menuItem(QWidget* editor, const QString& button, const QString& item) {
        auto* tool = editor->findChild<QToolButton*>(button);
        if (!tool) return nullptr;
        for (QAction* action : tool->menu()->actions()) {
            if (action->objectName() == item) return action;
        }
        return nullptr;
    }
    // Sends real key events, which insert at the cursor and keep the existing text. With the
    // cursor at the end of the default title, typing "!" gives "WEEKNIGHT DAL!".
    static void typeInto(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    // Empties the field with a key press, as a user would. QLineEdit emits textEdited for this,
    // which it does not do for a text set from code.
    static void clearField(QLineEdit* field) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
    }
    // Writes a small picture that really decodes, for imports meant to succeed. The folder is made
    // first because QImage does not create missing folders when saving.
    std::filesystem::path pngFile(const std::string& name, QColor colour) {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(colour);
        std::filesystem::path file = root.path() / "art" / name;
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
        return file;
    }
};

TEST_F(SlideEditorTest, FieldsShowTheDefaultsUntilTheCookTypesAndResetBringsThemBack) {
    auto sheet = openSheet();
    TitleSlideEditor* intro = sheet->introEditor();
    TitleSlideEditor* outro = sheet->outroEditor();
    ASSERT_TRUE(intro && outro);
    auto* introTitle = in<QLineEdit>(intro, "slideEditor.title");
    EXPECT_EQ(introTitle->text(), "WEEKNIGHT DAL");
    EXPECT_EQ(introTitle->placeholderText(), "WEEKNIGHT DAL");
    auto* outroTitle = in<QLineEdit>(outro, "slideEditor.title");
    EXPECT_EQ(outroTitle->text(), SlideRules::defaultTitle(model->session().project(), preset(), Kind::outro));
    auto* outroSubtitle = in<QLineEdit>(outro, "slideEditor.subtitle");
    const QString slogan = SlideRules::defaultSubtitle(preset(), Kind::outro);
    // The selected preset may have no slogan, so the expected placeholder depends on it: the
    // slogan itself, or "Optional" when that is empty.
    EXPECT_EQ(outroSubtitle->placeholderText(), slogan.isEmpty() ? QString("Optional") : slogan);
    EXPECT_EQ(in<QLabel>(intro, "slideEditor.uses")->text(), "Uses " + QString::fromStdString(preset().name.str()));

    typeInto(introTitle, "!");
    EXPECT_EQ(style().introTitleOverride, Text("WEEKNIGHT DAL!"));
    clearField(introTitle);
    // An empty override differs from a missing one. The field has to stay blank here and must not
    // fall back to the default title.
    EXPECT_EQ(style().introTitleOverride, Text("")) << "an emptied field stores the empty text";
    EXPECT_EQ(introTitle->text(), "");
    clearField(outroSubtitle);
    typeInto(outroSubtitle, "See you soon");
    EXPECT_EQ(style().outroSubtitleOverride, Text("See you soon"));
    EXPECT_FALSE(style().introSubtitleOverride) << "each editor edits its own slide";
}

// Warm Table opens with a scene of its own text: the intro's title and
// supporting line are shown disabled with the reason; its outro keeps them
// when it has no closing scene.
TEST_F(SlideEditorTest, FieldsTheStyleIgnoresAreDisabledWithTheReason) {
    model->presetCatalog().selectPreset("com.ovenquill.included.warm-table");
    ASSERT_EQ(preset().id.str(), "com.ovenquill.included.warm-table");
    ASSERT_TRUE(preset().creativeLayout.has_value());
    auto sheet = openSheet();
    // The expected state comes from the same rule for both slides, so the loop holds whether or
    // not the preset ignores the outro's text. An empty reason means enabled fields and a hidden
    // note.
    for (TitleSlideEditor* editor : {sheet->introEditor(), sheet->outroEditor()}) {
        const Kind kind = editor == sheet->introEditor() ? Kind::intro : Kind::outro;
        const QString reason = SlideRules::ignoredTextReason(preset(), kind);
        EXPECT_EQ(in<QLineEdit>(editor, "slideEditor.title")->isEnabled(), reason.isEmpty());
        EXPECT_EQ(in<QLineEdit>(editor, "slideEditor.subtitle")->isEnabled(), reason.isEmpty());
        auto* note = in<QLabel>(editor, "slideEditor.textIgnored");
        EXPECT_EQ(note->isVisible(), !reason.isEmpty());
        EXPECT_EQ(note->text(), reason);
    }
    // Pins the intro to the disabled case. Without this the loop above would also pass if the rule
    // gave no reason for either slide.
    EXPECT_FALSE(SlideRules::ignoredTextReason(preset(), Kind::intro).isEmpty());
    EXPECT_FALSE(in<QLineEdit>(sheet->introEditor(), "slideEditor.title")->isEnabled());

    // A style without scenes of its own: the fields work again.
    sheet.reset();
    // The first sheet is gone before the preset changes, so what follows tests a sheet opened
    // under the new style and not the refresh of an open one.
    model->presetCatalog().selectPreset("com.ovenquill.included.editorial-light");
    auto plain = openSheet();
    EXPECT_TRUE(in<QLineEdit>(plain->introEditor(), "slideEditor.title")->isEnabled());
    EXPECT_FALSE(in<QLabel>(plain->introEditor(), "slideEditor.textIgnored")->isVisible());
}

TEST_F(SlideEditorTest, ResetToStyleClearsOnlyThatSlidesTextsTimeAndSwitch) {
    auto sheet = openSheet();
    TitleSlideEditor* outro = sheet->outroEditor();
    typeInto(in<QLineEdit>(outro, "slideEditor.title"), "x");
    typeInto(in<QLineEdit>(sheet->introEditor(), "slideEditor.title"), "y");
    in<QSlider>(outro, "slideEditor.duration")->setValue(9);
    // QSlider keeps a value within its range, so the exact number matters little. The move just
    // has to store a design, which the reset must then leave alone.
    in<QSlider>(outro, "slideEditor.slider.titleScale")->setValue(1000);
    // Confirms there is something to clear before the reset is clicked. The outro's typed title is
    // kept in outroTextOverride, the counterpart of introTitleOverride.
    ASSERT_TRUE(style().outroTextOverride && style().outroDurationOverride && style().outroDesign);
    QTest::mouseClick(in<BrandButton>(outro, "slideEditor.reset"), Qt::LeftButton);
    EXPECT_FALSE(style().outroTextOverride || style().outroSubtitleOverride || style().outroDurationOverride ||
                 style().includeOutroSlide);
    EXPECT_TRUE(style().outroDesign) << "the design stays";
    EXPECT_TRUE(style().introTitleOverride) << "the other slide stays";
    EXPECT_EQ(in<QLineEdit>(outro, "slideEditor.title")->text(),
              SlideRules::defaultTitle(model->session().project(), preset(), Kind::outro));
}

TEST_F(SlideEditorTest, TimeAndIncludeFollowThePlan) {
    auto sheet = openSheet();
    TitleSlideEditor* intro = sheet->introEditor();
    auto* duration = in<QSlider>(intro, "slideEditor.duration");
    duration->setValue(7);  // 3.5 s
    // The slider counts in half seconds: 7 steps × 0.5 = 3.5 seconds. The label shows the same
    // value with one decimal.
    EXPECT_EQ(style().introDurationOverride, 3.5);
    EXPECT_EQ(in<QLabel>(intro, "slideEditor.durationValue")->text(), "3.5 sec");
    auto* include = in<ToggleSwitch>(intro, "slideEditor.include");
    EXPECT_TRUE(include->isChecked());
    QTest::mouseClick(include, Qt::LeftButton);
    EXPECT_EQ(style().includeIntroSlide, false);
    EXPECT_FALSE(include->isChecked());
    QTest::mouseClick(include, Qt::LeftButton);
    // Switching back on stores true.
    EXPECT_EQ(style().includeIntroSlide, true);

    // A stored time of zero would leave the slide out: turning Include on
    // gives it the time shown.
    model->session().mutateProject([](ProductionProject& p) {
        p.style.includeIntroSlide = false;
        p.style.introDurationOverride = 0.0;
    });
    EXPECT_FALSE(include->isChecked());
    EXPECT_EQ(in<QLabel>(intro, "slideEditor.durationValue")->text(), "0.0 sec");
    QTest::mouseClick(include, Qt::LeftButton);
    EXPECT_TRUE(include->isChecked());
    // One click on Include repairs both values: the slide is included again and the stored 0.0
    // becomes 1.0 second.
    EXPECT_EQ(style().introDurationOverride, 1.0);
}

TEST_F(SlideEditorTest, DesignSlidersWriteTheDesignAndShowPercentages) {
    auto sheet = openSheet();
    TitleSlideEditor* intro = sheet->introEditor();
    // The four arrays share one index, so entry i gives a slider's name and its label at the
    // default, the minimum and the maximum. Offsets are shown with a sign, even at zero.
    const char* names[] = {"logoScale", "titleScale", "offsetX", "offsetY"};
    const char* defaults[] = {"100%", "100%", "+0%", "+0%"};
    const char* lows[] = {"45%", "65%", "-25%", "-25%"};
    const char* highs[] = {"160%", "145%", "+25%", "+25%"};
    for (int i = 0; i < 4; ++i) {
        QString value = QString("slideEditor.value.") + names[i];
        EXPECT_EQ(in<QLabel>(intro, value)->text(), defaults[i]);
        auto* slider = in<QSlider>(intro, QString("slideEditor.slider.") + names[i]);
        slider->setValue(slider->minimum());
        EXPECT_EQ(in<QLabel>(intro, value)->text(), lows[i]);
        // The maximum comes last on purpose: the stored values checked after the loop are the ones
        // this leaves behind. Labels are percentages of the stored fractions, so 160% is 1.6 and
        // +25% is 0.25.
        slider->setValue(slider->maximum());
        EXPECT_EQ(in<QLabel>(intro, value)->text(), highs[i]);
    }
    ASSERT_TRUE(style().introDesign);
    EXPECT_DOUBLE_EQ(style().introDesign->logoScale, 1.6);
    EXPECT_DOUBLE_EQ(style().introDesign->contentOffsetY, 0.25);
    EXPECT_FALSE(style().outroDesign);

    QTest::mouseClick(in<BrandButton>(intro, "slideEditor.resetDesign"), Qt::LeftButton);
    // The reset removes the whole design instead of storing one filled with default values, and
    // the labels return to the defaults.
    EXPECT_FALSE(style().introDesign);
    EXPECT_FALSE(model->session().hasUnsavedChanges()) << "Reset Design saves at once";
    EXPECT_EQ(in<QLabel>(intro, "slideEditor.value.logoScale")->text(), "100%");
}

TEST_F(SlideEditorTest, APickedColourWaitsForApplyAndReplacesABackgroundPicture) {
    // The answer is queued before Import is triggered, so that the file panel has a path to give
    // back.
    panels->answers.push_back(pngFile("paper.png", QColor(200, 180, 150)));
    auto sheet = openSheet();
    TitleSlideEditor* intro = sheet->introEditor();
    auto* background = intro->findChild<QToolButton*>("slideEditor.asset.background");
    // The item for going back to the default is hidden while the slide has no picture of its own.
    // The same item is checked again after the import, when it must be visible.
    EXPECT_FALSE(menuItem(intro, "slideEditor.asset.background", "slideEditor.asset.useDefault")->isVisible());
    menuItem(intro, "slideEditor.asset.background", "slideEditor.asset.import")->trigger();
    settle();
    // Stops the test here if the import stored nothing, since later lines dereference introDesign.
    ASSERT_TRUE(style().introDesign && style().introDesign->backgroundRelativePath);
    EXPECT_TRUE(background->text().endsWith(QString::fromUtf8(" ✓")));
    EXPECT_TRUE(menuItem(intro, "slideEditor.asset.background", "slideEditor.asset.useDefault")->isVisible());
    EXPECT_EQ(model->statusMessage(), "Added custom background artwork to the intro slide.");

    auto* apply = in<BrandButton>(intro, "slideEditor.applyColour");
    EXPECT_FALSE(apply->isEnabled());
    QTest::mouseClick(in<QToolButton>(intro, "slideEditor.colourWell"), Qt::LeftButton);
    ASSERT_NE(intro->colourPanel(), nullptr);
    // A copy, not a reference, so that it still holds the old style when compared after the colour
    // is picked.
    const StyleSelection before = style();
    const QString identity = intro->preview()->previewIdentity();
    intro->colourPanel()->setCurrentColor(QColor::fromRgbF(0.0f, 0.5f, 1.0f));
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(style(), before) << "a picked colour changes nothing yet";
    // The preview has to keep its identity too, so a colour that is merely picked does not reach
    // the picture of the slide.
    EXPECT_EQ(intro->preview()->previewIdentity(), identity);
    QTest::mouseClick(apply, Qt::LeftButton);
    // The channels are scaled to 0–255 and written in hex: 0.0 gives 00, 0.5 gives 127.5, rounded
    // to 128 or 80, and 1.0 gives FF.
    EXPECT_EQ(style().introDesign->backgroundHex, Text("#0080FF"));
    // A background is either a colour or a picture, so applying the colour must drop the picture's
    // path.
    EXPECT_FALSE(style().introDesign->backgroundRelativePath);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FALSE(intro->colourPanel()->isVisible());
    EXPECT_FALSE(model->session().hasUnsavedChanges());

    auto* useStyle = in<BrandButton>(intro, "slideEditor.useStyleBackground");
    // isVisibleTo asks whether the button itself is hidden within the editor, whatever the state
    // of the windows above it.
    ASSERT_TRUE(useStyle->isVisibleTo(intro));
    QTest::mouseClick(useStyle, Qt::LeftButton);
    EXPECT_FALSE(style().introDesign->backgroundHex);
    EXPECT_FALSE(style().introDesign->backgroundRelativePath) << "the picture does not come back";
    EXPECT_FALSE(useStyle->isVisibleTo(intro));
    // With neither a colour nor a picture stored, the editor falls back to the preset's background
    // colour.
    EXPECT_EQ(intro->backgroundColour(), colorFromHex(preset().colors.background.str()));
}

// The start of a PNG file whose header claims a picture of `width` × `height`
// pixels.
std::string pngHeaderOnly(uint32_t width, uint32_t height) {
    // PNG stores a CRC-32 with each chunk, and a reader can reject a header whose checksum is
    // wrong. It has to be correct here for the claimed size to be read at all.
    const auto crc32 = [](const std::string& bytes) {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char byte : bytes) {
            crc ^= byte;
            // The subtraction gives all ones when the lowest bit is set and zero otherwise, so the
            // constant is mixed in only for a set bit, without a branch.
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    };
    // PNG numbers are stored with the highest byte first. For example 100000 is 0x000186A0 and
    // becomes the bytes 00 01 86 A0.
    const auto big = [](uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    // The length counts the data alone, while the checksum covers the type and the data. Swapping
    // these rules would make the chunk invalid.
    const auto chunk = [&](const std::string& type, const std::string& data) {
        return big(static_cast<uint32_t>(data.size())) + type + data + big(crc32(type + data));
    };
    // Width and height take 4 bytes each and the rest 5, giving the 13 bytes PNG requires in this
    // chunk. The explicit length is needed because the literal contains zero bytes, at which a
    // plain string conversion would stop.
    const std::string header = big(width) + big(height) + std::string("\x08\x06\x00\x00\x00", 5);
    // A first row of pixel data, as the start of a real file has.
    const std::string data("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", "");
}

TEST_F(SlideEditorTest, BadArtworkAndFontFilesLeaveTheDesignAsItWas) {
    auto sheet = openSheet();
    TitleSlideEditor* outro = sheet->outroEditor();
    // Gives the outro a design of its own first, so that a failed import which wiped or replaced
    // it would show up in the comparison with `before`.
    model->slides().setSlideDesign(
        [] {
            BrandedSlideDesign design;
            design.backgroundHex = Text("#204060");
            return design;
        }(),
        Kind::outro);
    ASSERT_TRUE(model->session().save(false));
    const StyleSelection before = style();

    const struct {
        const char* name;
        std::string bytes;
    } pictures[] = {
        {"notes.png", "these are not pixels"},
        {"enormous.png", pngHeaderOnly(100000, 100000)},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const std::filesystem::path file = root.path() / "art" / picture.name;
        writeTestFile(file, picture.bytes);
        if (std::string_view(picture.name) == "enormous.png") {
            // Proves that Qt can read the claimed size from the header. This file therefore covers
            // a readable size that is too large, while notes.png covers content that is no
            // picture; both must end in the same message.
            ASSERT_EQ(QImageReader(QString::fromStdString(file.string())).size(), QSize(100000, 100000));
        }
        panels->answers.push_back(file);
        menuItem(outro, "slideEditor.asset.logo", "slideEditor.asset.import")->trigger();
        settle();
        // An ASSERT, because the message is dereferenced in the next lines.
        ASSERT_TRUE(model->errorMessage().has_value());
        EXPECT_NE(model->errorMessage()->find("is not a PNG or JPEG image of at most 8192 pixels a side"),
                  std::string::npos)
            << *model->errorMessage();
        ASSERT_NE(view().errorAlert(), nullptr);
        EXPECT_TRUE(view().errorAlert()->isVisible());
        EXPECT_EQ(view().errorAlert()->text().toStdString(), *model->errorMessage());
        EXPECT_EQ(style(), before);
        EXPECT_FALSE(outro->findChild<QToolButton*>("slideEditor.asset.logo")->text().contains(QString::fromUtf8("✓")));
        // Passes when the folder is absent or present but empty. The existence test comes first
        // because is_empty throws for a path that does not exist.
        EXPECT_FALSE(std::filesystem::exists(*model->session().projectURL() / "media" / "design") &&
                     !std::filesystem::is_empty(*model->session().projectURL() / "media" / "design"))
            << "nothing was copied into the package";
        // Clears the error before the next picture, so that the second round cannot pass on the
        // message left by the first.
        model->dismissError();
        settle();
    }

    const std::filesystem::path notFont = root.path() / "fonts" / "Fancy.ttf";
    writeTestFile(notFont, "not a font at all");
    panels->answers.push_back(notFont);
    menuItem(outro, "slideEditor.font.title", "slideEditor.font.import")->trigger();
    settle();
    EXPECT_TRUE(model->errorMessage().has_value());
    // The outro still has the design set at the start, so what really counts here is that no title
    // font name was added to it.
    EXPECT_FALSE(style().outroDesign && style().outroDesign->titleFontName);
    // The button shows its font name in a child label, so the text is read from there and not from
    // the button.
    EXPECT_EQ(outro->findChild<QToolButton*>("slideEditor.font.title")->findChild<ElidedLabel*>()->text(),
              "Style default");
}

TEST_F(SlideEditorTest, AnInstalledFontReplacesAnImportedOneInItsSlotOnly) {
    // Stored before the sheet opens, so the editor starts with an imported title font. The test
    // writes no such font file; it works on the stored path and names alone.
    model->slides().setSlideDesign(
        [] {
            BrandedSlideDesign design;
            design.titleFontRelativePath = Text("media/design/fonts/x.ttf");
            design.titleFontName = Text("Imported-Regular");
            design.supportingFontName = Text("Kept-Regular");
            return design;
        }(),
        Kind::intro);
    auto sheet = openSheet();
    TitleSlideEditor* intro = sheet->introEditor();
    // The item is offered per slide: visible for the intro, whose title font is set, and hidden
    // for the outro, which has none.
    EXPECT_TRUE(menuItem(intro, "slideEditor.font.title", "slideEditor.font.useStyleFont")->isVisible());
    EXPECT_FALSE(
        menuItem(sheet->outroEditor(), "slideEditor.font.title", "slideEditor.font.useStyleFont")->isVisible());
    menuItem(intro, "slideEditor.font.title", "slideEditor.font.choose")->trigger();
    settle();
    InstalledSlideFontPicker* picker = intro->fontPicker();
    ASSERT_NE(picker, nullptr);
    screenshotOf(picker, "slide-font-picker");
    // The name is copied before the click, because choosing a font closes the picker and the
    // editor then gives null for it.
    const QString chosen = picker->shownNames().first();
    QListWidget* list = picker->list();
    // Item views receive mouse events on their viewport, and visualItemRect is in viewport
    // coordinates, so the click must go there to hit the first row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    settle();
    EXPECT_EQ(intro->fontPicker(), nullptr) << "the sheet closed";
    EXPECT_EQ(style().introDesign->titleFontName, Text(chosen.toStdString()));
    // The path of the imported file has to go together with its name; otherwise the slot would
    // name one font and point to another. The supporting font, set separately, must survive.
    EXPECT_FALSE(style().introDesign->titleFontRelativePath);
    EXPECT_EQ(style().introDesign->supportingFontName, Text("Kept-Regular"));
    EXPECT_EQ(intro->findChild<QToolButton*>("slideEditor.font.title")->findChild<ElidedLabel*>()->text(), chosen);

    menuItem(intro, "slideEditor.font.title", "slideEditor.font.useStyleFont")->trigger();
    settle();
    EXPECT_FALSE(style().introDesign->titleFontName);
}

TEST_F(SlideEditorTest, TheSheetsFormatPickerDrivesBothPreviewsAndDoneSaves) {
    // Declared before the sheet so that it is destroyed after it, since the connected lambda holds
    // a reference to this list.
    std::vector<VideoAspect> reported;
    auto sheet = openSheet(VideoAspect::vertical9x16);
    QObject::connect(sheet.get(), &TitleSlideGeneratorSheet::previewAspectChanged,
                     [&](VideoAspect aspect) { reported.push_back(aspect); });
    auto* picker = sheet->findChild<SegmentedPicker*>("slideGenerator.format");
    EXPECT_EQ(picker->titles(), (QStringList{"Vertical", "Portrait", "Square", "Landscape"}));
    EXPECT_EQ(picker->currentIndex(), 0);
    QTest::mouseClick(picker->segment(3), Qt::LeftButton);
    // Comparing the whole list also proves that one click reports one change, with no repeats.
    // Signals sent while the sheet was opening came before the connection and are not counted.
    EXPECT_EQ(reported, std::vector<VideoAspect>{VideoAspect::landscape16x9});
    EXPECT_EQ(sheet->introEditor()->aspect(), VideoAspect::landscape16x9);
    EXPECT_EQ(sheet->outroEditor()->aspect(), VideoAspect::landscape16x9);
    // The size below is read from the finished still, so both previews must have one first.
    ASSERT_TRUE(waitForStill(sheet->introEditor()->preview()));
    ASSERT_TRUE(waitForStill(sheet->outroEditor()->preview()));
    // The still has the full landscape size, however small the preview widget is on screen. The
    // widget is checked separately for being wider than it is high.
    EXPECT_EQ(sheet->introEditor()->preview()->still().size(), QSize(1920, 1080));
    EXPECT_GT(sheet->introEditor()->preview()->width(), sheet->introEditor()->preview()->height());

    QTest::mouseClick(picker->segment(0), Qt::LeftButton);
    ASSERT_TRUE(waitForStill(sheet->introEditor()->preview()));
    ASSERT_TRUE(waitForStill(sheet->outroEditor()->preview()));
    screenshotOf(sheet.get(), "slide-generator-sheet");
    for (TitleSlideEditor* editor : {sheet->introEditor(), sheet->outroEditor()}) {
        auto* scroll = editor->findChild<QScrollArea*>("slideEditor.scroll");
        // Scrolls both editors to the bottom so that the second screenshot shows the controls
        // further down.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }
    screenshotOf(sheet.get(), "slide-generator-sheet-design");

    typeInto(in<QLineEdit>(sheet->introEditor(), "slideEditor.title"), " tonight");
    // Typed text stays unsaved until Done is clicked. This check makes the later one meaningful,
    // as it shows there was something to save.
    EXPECT_TRUE(model->session().hasUnsavedChanges());
    QTest::mouseClick(sheet->findChild<BrandButton*>("slideGenerator.done"), Qt::LeftButton);
    EXPECT_FALSE(model->session().hasUnsavedChanges());
    EXPECT_FALSE(sheet->isVisible());
}

// Built on the base fixture and not on SlideEditorTest, whose preset() helper needs a selected
// preset.
class SlideSheetWithoutPresetsTest : public StyleViewTest {
protected:
    SlideSheetWithoutPresetsTest() {
        // Replaced in the constructor because GoogleTest runs that before SetUp, so the empty list
        // is already in place when the setup begins.
        env.loadIncludedPresets = [] { return IncludedPresetList(); };
    }
};

TEST_F(SlideSheetWithoutPresetsTest, SaysToChooseAStyleAndStillCloses) {
    openProject();
    TitleSlideGeneratorSheet sheet(*model, VideoAspect::square1x1, window.get());
    sheet.open();
    settle();
    // Without a preset the sheet makes no intro editor and shows a notice instead, so code using
    // the sheet must expect null here.
    EXPECT_EQ(sheet.introEditor(), nullptr);
    ASSERT_NE(sheet.findChild<QWidget*>("slideGenerator.noStyle"), nullptr);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    // Being hidden is not enough, as a rejected dialog is hidden too. The result shows that Return
    // accepted the sheet.
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace ovenquill
