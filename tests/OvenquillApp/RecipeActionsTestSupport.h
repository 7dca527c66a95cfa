/*
 * Gives the RecipeActions tests a common starting point and the means to compare memory with disk.
 * SetUp creates the project, remembers the package path and the ids the tests look up, fills the
 * recipe and saves it, so a test begins with both sides in agreement. The helpers read either the
 * live project or a fresh load of the package. breakPackage and repairPackage belong together: the
 * path returned by the first is what the second needs.
 */
#pragma once

// A studio model with one project package open, a recipe worth editing, photo
// fixtures made at test time and a clipboard the test fills.

#include "StudioModelTestSupport.h"

#include "OvenquillApp/Platform/ImageClipboard.h"
#include "OvenquillCore/ProjectPackageStore.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ovenquill {

// Returns whatever picture holds at the moment of the call, so a test may set it after the
// clipboard was handed to the model. Left unset it is a null QImage.
class FakeImageClipboard : public ImageClipboard {
public:
    QImage picture;
    QImage image() const override { return picture; }
};

inline QImage testPicture(int width = 12, int height = 8, QColor colour = QColor(180, 90, 30)) {
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; without the fill the encoded bytes could differ from
    // run to run.
    image.fill(colour);
    return image;
}

inline std::string encodedPicture(const char* format, const QImage& image = testPicture()) {
    QByteArray out;
    // The buffer writes straight into the byte array, so a picture is encoded without a file.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out.toStdString();
}

inline InstructionStep makeStep(const std::string& text) {
    InstructionStep step;
    // A random id keeps two steps with the same text apart.
    step.id = Uuid::random();
    step.text = text;
    return step;
}

inline Ingredient makeIngredient(const std::string& name, const std::string& originalText = {}) {
    Ingredient ingredient;
    ingredient.id = Uuid::random();
    ingredient.name = name;
    // Without an original text the name stands in for it, so makeIngredient("flour") has "flour"
    // in both fields.
    ingredient.originalText = originalText.empty() ? name : originalText;
    return ingredient;
}

// Files under a folder of the package, as sorted relative names.
inline std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // With the error code a folder that doesn't exist gives an empty list instead of an exception.
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

class RecipeActionsTest : public StudioModelTest {
protected:
    std::unique_ptr<StudioModel> model;
    std::filesystem::path package;
    // Shared with the model, so the test can change the picture through its own pointer.
    std::shared_ptr<FakeImageClipboard> clipboard = std::make_shared<FakeImageClipboard>();

    // Two sections: "Prep" with two steps, an untitled one with one step.
    Uuid chopStep, fryStep, serveStep;
    Uuid onionID, oilID, saltID;

    void SetUp() override {
        model = makeModel();
        model->recipeActions().setImageClipboard(clipboard);
        // Fatal on failure, because the next line dereferences the project's path.
        ASSERT_TRUE(model->session().createProject("Tomato Soup", projectsFolder));
        package = *model->session().projectURL();

        InstructionStep chop = makeStep("Chop the onion.");
        InstructionStep fry = makeStep("Fry it gently.");
        InstructionStep serve = makeStep("Serve hot.");
        // The ids are noted here so that tests can find a step or an ingredient after it has been
        // moved or edited.
        chopStep = chop.id;
        fryStep = fry.id;
        serveStep = serve.id;
        Ingredient onion = makeIngredient("onion", "1 onion");
        Ingredient oil = makeIngredient("olive oil", "2 tbsp olive oil");
        Ingredient salt = makeIngredient("salt", "salt to taste");
        oil.group = Text("Base");
        onionID = onion.id;
        oilID = oil.id;
        saltID = salt.id;
        model->session().mutateProject([&](ProductionProject& project) {
            project.recipe.ingredients = {onion, oil, salt};
            project.recipe.instructionSections = {
                InstructionSection{Uuid::random(), Text("Prep"), {chop, fry}},
                InstructionSection{Uuid::random(), std::nullopt, {serve}},
            };
        });
        // mutateProject changes the project in memory; this save brings the package level with it
        // before a test starts.
        model->session().save(false);
        ASSERT_FALSE(model->errorMessage().has_value());
    }

    // A reference into the live project. Take a copy to keep the recipe as it was before a change.
    const Recipe& recipe() const { return model->session().project().recipe; }

    // The project as written in the package.
    ProductionProject onDisk() const { return ProjectPackageStore::load(package); }

    std::vector<Uuid> stepIDs(std::size_t section) const {
        // In list order, so that a test can check a reordering; a section index out of range
        // throws.
        std::vector<Uuid> ids;
        for (const auto& step : recipe().instructionSections.at(section).steps) ids.push_back(step.id);
        return ids;
    }

    std::vector<Uuid> ingredientIDs() const {
        std::vector<Uuid> ids;
        for (const auto& ingredient : recipe().ingredients) ids.push_back(ingredient.id);
        return ids;
    }

    const InstructionStep& step(const Uuid& id) const {
        for (const auto& section : recipe().instructionSections) {
            for (const auto& s : section.steps) {
                if (s.id == id) return s;
            }
        }
        // Throwing keeps a missing step from being mistaken for an empty one.
        throw std::runtime_error("no such step");
    }

    // A photo file outside the package.
    std::filesystem::path sourcePhoto(const std::string& name, const std::string& bytes = encodedPicture("jpeg")) {
        std::filesystem::path file = root.path() / "photos" / name;
        writeTestFile(file, bytes);
        return file;
    }

    // Makes the next save fail: the package folder is moved aside.
    std::filesystem::path breakPackage() {
        // A sibling folder keeps the rename within one parent. Until repairPackage is called,
        // onDisk() has nothing to load either, and a second breakPackage would throw.
        std::filesystem::path aside = package.parent_path() / "aside";
        std::filesystem::rename(package, aside);
        return aside;
    }
    void repairPackage(const std::filesystem::path& aside) { std::filesystem::rename(aside, package); }
};

}  // namespace ovenquill
