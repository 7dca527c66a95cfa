#include "OvenquillCore/Recipe.h"

#include <cmath>
#include <limits>

namespace ovenquill {

// ---------------------------------------------------------------------------
// Ingredient

std::string Ingredient::structuredDisplayText() const {
    std::vector<std::string> words;
    // A stored amount with a zero denominator is no amount.
    if (quantity && quantity->denominator() != 0) {
        std::string amount = quantity->mixedNumberText();
        if (quantityUpperBound && quantityUpperBound->denominator() != 0) {
            amount += "\u2013";  // en dash, no spaces around it
            amount += quantityUpperBound->mixedNumberText();
        }
        words.push_back(std::move(amount));
    }
    if (unit && !unit->empty()) words.push_back(unit->str());
    if (variety && !variety->empty()) words.push_back(variety->str());
    if (!name.empty()) words.push_back(name.str());
    if (toTaste) words.emplace_back("to taste");
    if (asNeeded) words.emplace_back("as needed");

    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += ' ';
        text += words[i];
    }
    if (preparation && !preparation->empty()) text += ", " + preparation->str();
    if (note && !note->empty()) text += " (" + note->str() + ")";
    if (text.empty()) return originalText.str();
    return text;
}

Ingredient Ingredient::fromJson(const json::ObjectReader& r) {
    Ingredient i;
    i.id = r.required<Uuid>("id");
    i.originalText = r.required<Text>("originalText");
    i.quantity = Rational::readOptional(r, "quantity");
    i.quantityUpperBound = Rational::readOptional(r, "quantityUpperBound");
    i.unit = r.optional<Text>("unit");
    i.originalUnit = r.optional<Text>("originalUnit");
    i.variety = r.optional<Text>("variety");
    i.name = r.required<Text>("name");
    i.preparation = r.optional<Text>("preparation");
    i.note = r.optional<Text>("note");
    i.group = r.optional<Text>("group");
    i.toTaste = r.optionalOr<bool>("toTaste", false);
    i.asNeeded = r.optionalOr<bool>("asNeeded", false);
    i.confidence = r.optionalOr<ParseConfidence>("confidence", ParseConfidence::unparsed);
    return i;
}

void Ingredient::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("originalText", originalText);
    w.set("quantity", quantity);
    w.set("quantityUpperBound", quantityUpperBound);
    w.set("unit", unit);
    w.set("originalUnit", originalUnit);
    w.set("variety", variety);
    w.set("name", name);
    w.set("preparation", preparation);
    w.set("note", note);
    w.set("group", group);
    w.set("toTaste", toTaste);
    w.set("asNeeded", asNeeded);
    w.set("confidence", confidence);
}

// ---------------------------------------------------------------------------
// RecipeTimes

std::optional<int64_t> RecipeTimes::totalMinutes() const {
    std::optional<int64_t> total;
    for (const auto& part : {preparationMinutes, cookingMinutes, additionalMinutes}) {
        if (!part) continue;
        int64_t sum = 0;
        if (!total) {
            total = *part;
        } else if (__builtin_add_overflow(*total, *part, &sum)) {
            total = *part > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
        } else {
            total = sum;
        }
    }
    return total;
}

RecipeTimes RecipeTimes::fromJson(const json::ObjectReader& r) {
    RecipeTimes t;
    t.preparationMinutes = r.optional<int64_t>("preparationMinutes");
    t.cookingMinutes = r.optional<int64_t>("cookingMinutes");
    t.additionalMinutes = r.optional<int64_t>("additionalMinutes");
    return t;
}

void RecipeTimes::toJson(json::ObjectWriter& w) const {
    w.set("preparationMinutes", preparationMinutes);
    w.set("cookingMinutes", cookingMinutes);
    w.set("additionalMinutes", additionalMinutes);
}

// ---------------------------------------------------------------------------
// Method

InstructionStep InstructionStep::fromJson(const json::ObjectReader& r) {
    InstructionStep s;
    s.id = r.required<Uuid>("id");
    s.text = r.required<Text>("text");
    s.timerSeconds = r.optional<int64_t>("timerSeconds");
    s.temperature = r.optional<Text>("temperature");
    s.equipment = r.optional<Text>("equipment");
    s.imageRelativePath = r.optional<Text>("imageRelativePath");
    return s;
}

void InstructionStep::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("text", text);
    w.set("timerSeconds", timerSeconds);
    w.set("temperature", temperature);
    w.set("equipment", equipment);
    w.set("imageRelativePath", imageRelativePath);
}

InstructionSection InstructionSection::fromJson(const json::ObjectReader& r) {
    InstructionSection s;
    s.id = r.required<Uuid>("id");
    s.title = r.optional<Text>("title");
    s.steps = r.required<std::vector<InstructionStep>>("steps");
    return s;
}

void InstructionSection::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("title", title);
    w.set("steps", steps);
}

// ---------------------------------------------------------------------------
// Provenance

std::string_view displayName(ImportRightsBasis basis) {
    switch (basis) {
        case ImportRightsBasis::ownedByUser: return "I own this recipe and its media";
        case ImportRightsBasis::permissionOrLicence: return "I have permission or a licence";
        case ImportRightsBasis::personalReferenceOnly: return "Personal reference only";
    }
    return {};
}

RecipeProvenance RecipeProvenance::fromJson(const json::ObjectReader& r) {
    RecipeProvenance p;
    p.kind = r.required<ImportSourceKind>("kind");
    p.sourceURL = r.optional<Url>("sourceURL");
    p.importedAt = r.required<Date>("importedAt");
    p.originalRelativePath = r.optional<Text>("originalRelativePath");
    p.originalSHA256 = r.optional<Text>("originalSHA256");
    p.rightsBasis = r.optional<ImportRightsBasis>("rightsBasis");
    return p;
}

void RecipeProvenance::toJson(json::ObjectWriter& w) const {
    w.set("kind", kind);
    w.set("sourceURL", sourceURL);
    w.set("importedAt", importedAt);
    w.set("originalRelativePath", originalRelativePath);
    w.set("originalSHA256", originalSHA256);
    w.set("rightsBasis", rightsBasis);
}

// ---------------------------------------------------------------------------
// RecipeImageAsset

namespace {

// At least `low` (not a number gives `low`), then at most `high`.
double clampedFrom(double value, double low, double high) {
    double v = value >= low ? value : low;
    return v > high ? high : v;
}

}  // namespace

RecipeImageAsset::RecipeImageAsset(Text relativePath_, double focalPointX_, double focalPointY_, double zoom_)
    : relativePath(std::move(relativePath_)),
      focalPointX(clampedFrom(focalPointX_, 0, 1)),
      focalPointY(clampedFrom(focalPointY_, 0, 1)),
      zoom(zoom_ > 1 ? (zoom_ > 2.5 ? 2.5 : zoom_) : 1) {}

RecipeImageAsset RecipeImageAsset::fromJson(const json::ObjectReader& r) {
    RecipeImageAsset a;
    a.relativePath = r.required<Text>("relativePath");
    a.focalPointX = r.required<double>("focalPointX");
    a.focalPointY = r.required<double>("focalPointY");
    a.zoom = r.required<double>("zoom");
    return a;
}

void RecipeImageAsset::toJson(json::ObjectWriter& w) const {
    w.set("relativePath", relativePath);
    w.set("focalPointX", focalPointX);
    w.set("focalPointY", focalPointY);
    w.set("zoom", zoom);
}

// ---------------------------------------------------------------------------
// Recipe

std::vector<InstructionStep> Recipe::steps() const {
    std::size_t count = 0;
    for (const auto& section : instructionSections) count += section.steps.size();
    std::vector<InstructionStep> out;
    out.reserve(count);
    for (const auto& section : instructionSections) {
        out.insert(out.end(), section.steps.begin(), section.steps.end());
    }
    return out;
}

Recipe Recipe::fromJson(const json::ObjectReader& r) {
    Recipe recipe;
    recipe.id = r.required<Uuid>("id");
    recipe.title = r.required<Text>("title");
    recipe.slug = r.required<Text>("slug");
    recipe.summary = r.optional<Text>("summary");
    recipe.author = r.optional<Text>("author");
    recipe.yield = r.optional<Text>("yield");
    recipe.times = r.required<RecipeTimes>("times");
    recipe.categories = r.required<std::vector<Text>>("categories");
    recipe.cuisines = r.required<std::vector<Text>>("cuisines");
    recipe.keywords = r.required<std::vector<Text>>("keywords");
    recipe.ingredients = r.required<std::vector<Ingredient>>("ingredients");
    recipe.instructionSections = r.required<std::vector<InstructionSection>>("instructionSections");
    recipe.imageURLs = r.required<std::vector<Url>>("imageURLs");
    recipe.featuredImage = r.optional<RecipeImageAsset>("featuredImage");
    recipe.provenance = r.required<RecipeProvenance>("provenance");
    return recipe;
}

void Recipe::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("title", title);
    w.set("slug", slug);
    w.set("summary", summary);
    w.set("author", author);
    w.set("yield", yield);
    w.set("times", times);
    w.set("categories", categories);
    w.set("cuisines", cuisines);
    w.set("keywords", keywords);
    w.set("ingredients", ingredients);
    w.set("instructionSections", instructionSections);
    w.set("imageURLs", imageURLs);
    w.set("featuredImage", featuredImage);
    w.set("provenance", provenance);
}

// ---------------------------------------------------------------------------
// Hashing: the same fields as equality, so equal values hash alike (texts by
// their canonical form, reals with 0 and -0 alike).

namespace {

struct Hasher {
    std::size_t h = 0x84222325cbf29ce4ull;

    void mix(std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }

    void add(const Text& t) { mix(std::hash<Text>{}(t)); }
    void add(const Uuid& u) { mix(std::hash<Uuid>{}(u)); }
    void add(const Url& u) { mix(std::hash<std::string>{}(u.text())); }
    void add(const Rational& r) { mix(std::hash<Rational>{}(r)); }
    void add(bool b) { mix(b ? 1 : 2); }
    void add(int64_t i) { mix(std::hash<int64_t>{}(i)); }
    void add(double d) { mix(std::hash<double>{}(d == 0 ? 0.0 : d)); }
    void add(const Date& d) { add(d.secondsSinceReferenceDate); }
    template <StringEnum E>
    void add(E e) {
        mix(std::hash<std::string_view>{}(enumString(e)));
    }
    template <class T>
    void add(const std::optional<T>& o) {
        if (o) {
            mix(1);
            add(*o);
        } else {
            mix(0);
        }
    }
    template <class T>
    void add(const std::vector<T>& list) {
        mix(list.size());
        for (const auto& element : list) add(element);
    }

    void add(const Ingredient& i) {
        add(i.id); add(i.originalText); add(i.quantity); add(i.quantityUpperBound); add(i.unit);
        add(i.originalUnit); add(i.variety); add(i.name); add(i.preparation); add(i.note); add(i.group);
        add(i.toTaste); add(i.asNeeded); add(i.confidence);
    }
    void add(const RecipeTimes& t) { add(t.preparationMinutes); add(t.cookingMinutes); add(t.additionalMinutes); }
    void add(const InstructionStep& s) {
        add(s.id); add(s.text); add(s.timerSeconds); add(s.temperature); add(s.equipment); add(s.imageRelativePath);
    }
    void add(const InstructionSection& s) { add(s.id); add(s.title); add(s.steps); }
    void add(const RecipeProvenance& p) {
        add(p.kind); add(p.sourceURL); add(p.importedAt); add(p.originalRelativePath); add(p.originalSHA256);
        add(p.rightsBasis);
    }
    void add(const RecipeImageAsset& a) { add(a.relativePath); add(a.focalPointX); add(a.focalPointY); add(a.zoom); }
    void add(const Recipe& r) {
        add(r.id); add(r.title); add(r.slug); add(r.summary); add(r.author); add(r.yield); add(r.times);
        add(r.categories); add(r.cuisines); add(r.keywords); add(r.ingredients); add(r.instructionSections);
        add(r.imageURLs); add(r.featuredImage); add(r.provenance);
    }
};

}  // namespace

}  // namespace ovenquill

std::size_t std::hash<ovenquill::Ingredient>::operator()(const ovenquill::Ingredient& ingredient) const noexcept {
    ovenquill::Hasher hasher;
    hasher.add(ingredient);
    return hasher.h;
}

std::size_t std::hash<ovenquill::Recipe>::operator()(const ovenquill::Recipe& recipe) const noexcept {
    ovenquill::Hasher hasher;
    hasher.add(recipe);
    return hasher.h;
}
