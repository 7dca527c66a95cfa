#pragma once

// Who a project is and the history of its recipe: the project identity, saved
// recipe versions, the ready-to-film approval and the log of test cooks.

#include "OvenquillCore/Date.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Recipe.h"
#include "OvenquillCore/Text.h"
#include "OvenquillCore/Uuid.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace ovenquill {

// The project's fixed id, its title (the recipe title as of the last save) and
// its creation and last-save times.
struct ProjectIdentity {
    Uuid id;
    Text title;
    Date createdAt;
    Date modifiedAt;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("title", self.title);
        visit("createdAt", self.createdAt);
        visit("modifiedAt", self.modifiedAt);
    }

    friend bool operator==(const ProjectIdentity&, const ProjectIdentity&) = default;
};

// A saved, labelled copy of the recipe. Kept newest first.
struct RecipeVersionSnapshot {
    Uuid id;
    Date createdAt;
    Text label;
    std::optional<Text> note;  // absent differs from empty
    Recipe recipe;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("createdAt", self.createdAt);
        visit("label", self.label);
        visit("note", self.note);
        visit("recipe", self.recipe);
    }

    friend bool operator==(const RecipeVersionSnapshot&, const RecipeVersionSnapshot&) = default;
};

// The user's confirmation that the recipe is ready to film, with its own copy
// of the recipe as approved. The recipe counts as ready only while it equals
// that copy.
struct ReadyToFilmApproval {
    Date confirmedAt;
    Recipe recipe;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("confirmedAt", self.confirmedAt);
        visit("recipe", self.recipe);
    }

    friend bool operator==(const ReadyToFilmApproval&, const ReadyToFilmApproval&) = default;
};

enum class RecipeTestResult { good, needsWork, unsuccessful };

template <>
struct EnumStrings<RecipeTestResult> {
    static constexpr std::array table{
        std::pair{RecipeTestResult::good, std::string_view("good")},
        std::pair{RecipeTestResult::needsWork, std::string_view("needsWork")},
        std::pair{RecipeTestResult::unsuccessful, std::string_view("unsuccessful")},
    };
};

// One test cook of the recipe. Kept newest first; an edited session keeps its
// id and its place.
struct RecipeTestSession {
    Uuid id;
    Date testedAt;
    RecipeTestResult result = RecipeTestResult::good;
    Text notes;
    Text changesToMake;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("testedAt", self.testedAt);
        visit("result", self.result);
        visit("notes", self.notes);
        visit("changesToMake", self.changesToMake);
    }

    friend bool operator==(const RecipeTestSession&, const RecipeTestSession&) = default;
};

}  // namespace ovenquill
