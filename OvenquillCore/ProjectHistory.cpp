#include "OvenquillCore/ProjectHistory.h"

namespace ovenquill {

ProjectIdentity ProjectIdentity::fromJson(const json::ObjectReader& r) {
    ProjectIdentity i;
    i.id = r.required<Uuid>("id");
    i.title = r.required<Text>("title");
    i.createdAt = r.required<Date>("createdAt");
    i.modifiedAt = r.required<Date>("modifiedAt");
    return i;
}

void ProjectIdentity::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("title", title);
    w.set("createdAt", createdAt);
    w.set("modifiedAt", modifiedAt);
}

RecipeVersionSnapshot RecipeVersionSnapshot::fromJson(const json::ObjectReader& r) {
    RecipeVersionSnapshot v;
    v.id = r.required<Uuid>("id");
    v.createdAt = r.required<Date>("createdAt");
    v.label = r.required<Text>("label");
    v.note = r.optional<Text>("note");
    v.recipe = r.required<Recipe>("recipe");
    return v;
}

void RecipeVersionSnapshot::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("createdAt", createdAt);
    w.set("label", label);
    w.set("note", note);
    w.set("recipe", recipe);
}

ReadyToFilmApproval ReadyToFilmApproval::fromJson(const json::ObjectReader& r) {
    ReadyToFilmApproval a;
    a.confirmedAt = r.required<Date>("confirmedAt");
    a.recipe = r.required<Recipe>("recipe");
    return a;
}

void ReadyToFilmApproval::toJson(json::ObjectWriter& w) const {
    w.set("confirmedAt", confirmedAt);
    w.set("recipe", recipe);
}

RecipeTestSession RecipeTestSession::fromJson(const json::ObjectReader& r) {
    RecipeTestSession s;
    s.id = r.required<Uuid>("id");
    s.testedAt = r.required<Date>("testedAt");
    s.result = r.required<RecipeTestResult>("result");
    s.notes = r.required<Text>("notes");
    s.changesToMake = r.required<Text>("changesToMake");
    return s;
}

void RecipeTestSession::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("testedAt", testedAt);
    w.set("result", result);
    w.set("notes", notes);
    w.set("changesToMake", changesToMake);
}

}  // namespace ovenquill
