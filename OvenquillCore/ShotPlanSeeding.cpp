// Generating a filming plan from a recipe and keeping it in step with the
// recipe's method afterwards.

#include "OvenquillCore/Recipe.h"
#include "OvenquillCore/ShotPlan.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace ovenquill {

namespace {

constexpr double generatedShotSeconds = 4;

Shot generatedShot(ShotPurpose purpose, Text title, Text prompt, Framing framing) {
    Shot shot;
    shot.id = Uuid::random();
    shot.purpose = purpose;
    shot.title = std::move(title);
    shot.prompt = std::move(prompt);
    shot.framing = framing;
    shot.orientation = CaptureOrientation::adaptable;
    shot.camera = CameraIntent{};
    shot.audio = AudioIntent{AudioMode::naturalSound, std::nullopt};
    shot.estimatedDurationSeconds = generatedShotSeconds;
    return shot;
}

std::string stepTitle(std::size_t number) { return "Step " + std::to_string(number); }

// The shot of the method step at 1-based position `number`.
Shot stepShot(const InstructionStep& step, std::size_t number) {
    Shot shot = generatedShot(ShotPurpose::instruction, stepTitle(number), step.text, Framing::closeUp);
    shot.instructionStepID = step.id;
    return shot;
}

// An optional sign and one or more ASCII digits, within the signed 64-bit range.
bool isDecimalWholeNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    const uint64_t limit =
        negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<uint64_t>(c - '0');
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

struct IndexedStep {
    const InstructionStep* step;
    std::size_t number;  // 1-based position in the recipe's steps
};

}  // namespace

ShotPlan ShotPlan::seeded(const Recipe& recipe) {
    const std::vector<InstructionStep> steps = recipe.steps();
    ShotPlan plan;
    plan.shots.reserve(steps.size() + 4);
    plan.shots.push_back(
        generatedShot(ShotPurpose::hook, "Hook", "Show the finished dish at its most appetising.", Framing::closeUp));
    plan.shots.push_back(generatedShot(ShotPurpose::ingredients, "Ingredients",
                                       "Capture the prepared ingredients clearly.", Framing::overhead));
    for (std::size_t i = 0; i < steps.size(); ++i) plan.shots.push_back(stepShot(steps[i], i + 1));
    plan.shots.push_back(
        generatedShot(ShotPurpose::hero, "Finished Dish", "Capture the plated final dish.", Framing::closeUp));
    plan.shots.push_back(generatedShot(ShotPurpose::callToAction, "Outro",
                                       "Leave room for the closing title and call to action.", Framing::wide));
    return plan;
}

bool ShotPlan::isGeneratedStepTitle(const Text& title) {
    // Split at spaces only (not tabs or other white space), dropping the
    // empty pieces that leading, trailing and repeated spaces leave.
    std::vector<std::string_view> pieces;
    std::string_view rest = title.str();
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        std::string_view piece = rest.substr(0, space);
        if (!piece.empty()) {
            if (pieces.size() == 2) return false;
            pieces.push_back(piece);
        }
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    return pieces.size() == 2 && pieces[0] == "Step" && isDecimalWholeNumber(pieces[1]);
}

ShotPlanSyncResult ShotPlan::sync(const Recipe& recipe) {
    const std::vector<InstructionStep> steps = recipe.steps();

    // Step ids are unique in any recipe this system makes; should a stored
    // recipe repeat one, the first step with that id stands for it.
    std::unordered_map<Uuid, IndexedStep> index;
    index.reserve(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) index.try_emplace(steps[i].id, IndexedStep{&steps[i], i + 1});
    auto linkedStep = [&](const Shot& shot) -> const IndexedStep* {
        if (!shot.instructionStepID) return nullptr;
        auto it = index.find(*shot.instructionStepID);
        return it == index.end() ? nullptr : &it->second;
    };

    ShotPlanSyncResult result;

    for (Shot& shot : shots) {
        if (shot.purpose == ShotPurpose::hero && shot.title.str() == "Hero") {
            shot.title = "Finished Dish";
            ++result.updated;
        }
        const IndexedStep* linked = linkedStep(shot);
        if (!linked) continue;
        if (shot.prompt != linked->step->text) {
            shot.prompt = linked->step->text;
            ++result.updated;
        }
        if (isGeneratedStepTitle(shot.title)) {
            Text title = stepTitle(linked->number);
            if (title != shot.title) {
                shot.title = std::move(title);
                ++result.updated;
            }
        }
    }

    // Steps that no shot names, in recipe order (each id once).
    std::unordered_set<Uuid> linkedIDs;
    for (const Shot& shot : shots) {
        if (shot.instructionStepID) linkedIDs.insert(*shot.instructionStepID);
    }
    std::vector<IndexedStep> missing;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (linkedIDs.insert(steps[i].id).second) missing.push_back(IndexedStep{&steps[i], i + 1});
    }
    result.added = static_cast<int64_t>(missing.size());

    if (!missing.empty()) {
        // Just after the latest shot of a step that still exists; else before
        // the first finished-dish or closing shot; else at the end.
        std::size_t insertAt = shots.size();
        bool found = false;
        for (std::size_t i = shots.size(); i-- > 0;) {
            if (linkedStep(shots[i])) {
                insertAt = i + 1;
                found = true;
                break;
            }
        }
        if (!found) {
            for (std::size_t i = 0; i < shots.size(); ++i) {
                if (shots[i].purpose == ShotPurpose::hero || shots[i].purpose == ShotPurpose::callToAction) {
                    insertAt = i;
                    break;
                }
            }
        }
        std::vector<Shot> added;
        added.reserve(missing.size());
        for (const auto& m : missing) added.push_back(stepShot(*m.step, m.number));
        shots.insert(shots.begin() + static_cast<std::ptrdiff_t>(insertAt), std::make_move_iterator(added.begin()),
                     std::make_move_iterator(added.end()));
    }

    for (const Shot& shot : shots) {
        if (shot.instructionStepID && !linkedStep(shot)) ++result.orphaned;
    }
    return result;
}

}  // namespace ovenquill
