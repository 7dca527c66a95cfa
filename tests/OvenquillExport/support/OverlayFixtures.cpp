/*
 * Builds the in-memory inputs for overlay rendering tests (render plans, presets and solid frames)
 * and can write a result out as a PNG. Each plan is assembled clip by clip, handed to makePlan,
 * then given its intro, outro and ingredient texts. The Qt application and the included presets
 * are set up once per process and shared, while plans, the signature preset and frames are built
 * afresh on each call.
 */
#include "OvenquillExport/support/OverlayFixtures.h"

#include "OvenquillExport/support/TestPlans.h"
#include "OvenquillPresets/IncludedPresets.h"

#include <QGuiApplication>

#include <memory>

namespace ovenquill::testing {

namespace fs = std::filesystem;

void ensureGui() {
    if (QGuiApplication::instance()) return;
    // QGuiApplication keeps references to argc and argv, so they are static to outlive this call.
    static int argc = 1;
    static char name[] = "ovenquill-tests";
    static char* argv[] = {name, nullptr};
    // Has to come before the constructor, which picks the platform plugin; offscreen needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QGuiApplication(argc, argv);
    (void)app;
}

// The static local loads the presets on the first call only, so the returned reference stays valid
// for later calls.
const std::vector<VisualPreset>& includedPresets() {
    static const std::vector<VisualPreset> presets = IncludedPresets::load();
    return presets;
}

RenderPlan overlayPlan() {
    const Uuid ingredientsShot = Uuid::random(), first = Uuid::random(), second = Uuid::random();
    RenderClip ingredients = makeClip(ingredientsShot, "take.mov", 0, 2);
    ingredients.purpose = ShotPurpose::ingredients;
    ingredients.title = "Ingredients";
    ingredients.captionText = "Gather everything.";
    RenderClip step1 = makeClip(first, "take.mov", 0, 2);
    step1.title = "Step 1";
    step1.stepNumber = 1;
    step1.captionText = "Warm the butter until it foams, then add the onions.";
    RenderClip step2 = makeClip(second, "take.mov", 0, 3);
    step2.title = "Step 2";
    step2.stepNumber = 2;
    step2.captionText = "Simmer gently for ten minutes.";
    // The order here is ingredients, then steps. With the intro and outro set below, the parts add
    // up to 1.5 + 2 + 2 + 3 + 2 = 10.5 s.
    RenderPlan plan = makePlan({ingredients, step1, step2});
    plan.recipeTitle = "Onion Soup";
    plan.recipeAuthor = Text("Ana Kitchen");
    plan.introTitle = "Onion Soup";
    plan.introSubtitle = Text("A weeknight classic");
    plan.introDurationSeconds = 1.5;
    plan.outroTitle = "Thanks for cooking";
    plan.outroSubtitle = Text("See you next time");
    plan.outroDurationSeconds = 2;
    plan.ingredientLines = {"2 onions", "30 g butter", "1 l stock", "Salt", "Thyme"};
    return plan;
}

RenderPlan longRecipePlan() {
    std::vector<RenderClip> clips;
    RenderClip ingredients = makeClip(Uuid::random(), "take.mov", 0, 2);
    ingredients.purpose = ShotPurpose::ingredients;
    ingredients.title = "Ingredients";
    ingredients.captionText = "Ingredients";
    clips.push_back(ingredients);
    const std::vector<std::string> texts = {
        std::string(200, 'w'),
        "اخلط الدقيق مع الماء والملح حتى يصبح العجين ناعماً",
        "把面粉和水混合，揉成光滑的面团，然后静置三十分钟。",
        "Crème brûlée: caramélisez le sucre 🍮🔥 à feu doux.",
        "Ανακατέψτε το αλεύρι με το νερό.",
    };
    for (int i = 0; i < 30; ++i) {
        RenderClip c = makeClip(Uuid::random(), "take.mov", 0, 0.5);
        c.title = "Step " + std::to_string(i + 1);
        c.stepNumber = i + 1;
        // Texts repeat every five steps and the 300-letter tail every three, so the pairings vary:
        // i = 0 gives 200 w's, a space and 300 x's, while i = 5 gives the w's and a trailing
        // space.
        c.captionText = texts[static_cast<std::size_t>(i) % texts.size()] + " " + std::string(i % 3 ? 0 : 300, 'x');
        clips.push_back(c);
    }
    RenderPlan plan = makePlan(std::move(clips));
    plan.recipeTitle = "Ein sehr langer Rezepttitel mit Umlauten äöü und 🍲";
    plan.introTitle = plan.recipeTitle;
    plan.introDurationSeconds = 1;
    plan.outroTitle = "شكراً";
    plan.outroDurationSeconds = 1;
    // The scripts rotate by i % 4, ten lines each: 0 is Latin with an emoji, 1 Arabic, 2 Chinese,
    // 3 an unbroken run of 200 letters.
    for (int i = 0; i < 40; ++i)
        plan.ingredientLines.push_back(Text(i % 4 == 1   ? "٢٠٠ غرام دقيق " + std::to_string(i)
                                            : i % 4 == 2 ? "砂糖 " + std::to_string(i) + " 克"
                                            : i % 4 == 3 ? std::string(200, 'z')
                                                         : "Ingredient line " + std::to_string(i) + " 🧅"));
    return plan;
}

VisualPreset signaturePreset() {
    // Starts from makePreset and replaces only the identity, colours and fonts; anything else
    // keeps what makePreset chose.
    VisualPreset p = makePreset(PresetTransition::dissolve, 0.5, 1.5, 2);
    p.id = Text(std::string(signaturePresetID));
    p.name = "Signature";
    p.colors = PresetColorPalette{"#141414", "#F5F1E8", "#D4A24C", "#777777"};
    p.typography = PresetTypography{"EB Garamond", "Lato", 500, 400};
    return p;
}

void saveScreenshot(const QImage& image, const std::string& name) {
    const fs::path folder = fs::current_path() / "screenshots";
    // Does nothing when the folder already exists, and throws if it can't be created.
    fs::create_directories(folder);
    image.save(QString::fromStdString((folder / (name + ".png")).string()));
}

QImage footage(QSize size, QColor colour) {
    // A new QImage holds uninitialised pixels, so the fill must cover it before use.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

}  // namespace ovenquill::testing
