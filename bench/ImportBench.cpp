// Importing a recipe webpage, measured against reading the same bytes with
// the JSON library alone, at 1 MB and 5 MB to show that the cost grows in
// proportion to the page.
//
//   ImportWebpage/N        decode the body as UTF-8, find the JSON-LD script,
//                          read the recipe (every ingredient line normalised)
//   counters: ratio        import time / nlohmann::json::parse time of the
//                          script's JSON, both measured in the same iterations
//             ns_per_byte  import time per page byte (equal at 1 MB and 5 MB
//                          when the import is linear)
//
//   FindScriptsHostile/N   a page made only of unterminated JSON-LD script
//                          tags, against one memchr pass over the same bytes

#include "OvenquillImport/HtmlScriptFinder.h"
#include "OvenquillImport/ImportText.h"
#include "OvenquillImport/WebpageRecipeImporter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using ovenquill::HtmlScriptFinder;
using ovenquill::WebpageRecipeImporter;

constexpr std::int64_t megabyte = 1'000'000;

struct Page {
    std::string html;
    std::string json;  // the JSON-LD script's content
    std::size_t ingredients = 0;
};

// A page of about `size` bytes: a little markup and one JSON-LD graph holding
// the recipe. The recipe grows with the page (one ingredient line and one
// step per 400 bytes); reviews fill the rest.
Page makePage(std::size_t size) {
    static const char* lines[] = {"2 1/2 cups flour, sifted", "200g butter, softened",    "½ tsp salt",
                                  "1 Tbsp. olive oil",        "3 cloves garlic, crushed", "Salt to taste",
                                  "1.5kg potatoes",           "1 cup stock, hot"};
    nlohmann::json recipe = {
        {"@type", "Recipe"},
        {"name", "Big Batch Bake"},
        {"description", "A recipe with a long list."},
        {"author", {{"@type", "Person"}, {"name", "A Cook"}}},
        {"prepTime", "PT45M"},
        {"cookTime", "PT1H30M"},
        {"recipeYield", "12"},
        {"keywords", "bake, batch, party"},
        {"image", {"https://example.com/a.jpg", {{"@type", "ImageObject"}, {"url", "/b.jpg"}}}},
    };
    nlohmann::json ingredients = nlohmann::json::array();
    nlohmann::json steps = nlohmann::json::array();
    std::size_t count = size / 400;
    for (std::size_t i = 0; i < count; ++i) {
        ingredients.push_back(lines[i % 8]);
        steps.push_back({{"@type", "HowToStep"}, {"text", "Stir batch " + std::to_string(i) + " until smooth."}});
    }
    recipe["recipeIngredient"] = ingredients;
    recipe["recipeInstructions"] = steps;
    nlohmann::json graph = {{"@context", "https://schema.org"},
                            {"@graph", {{{"@type", "WebSite"}, {"name", "Example"}}, recipe}}};
    const std::string head =
        "<!doctype html><html><head><title>Big Batch Bake</title>"
        "<script type=\"application/ld+json\">";
    const std::string tail = "</script></head><body><h1>Big Batch Bake</h1></body></html>";
    const nlohmann::json review = {
        {"@type", "Review"}, {"reviewBody", std::string(180, 'w') + " tasty."}, {"author", "Someone"}};
    const std::size_t reviewBytes = review.dump().size() + 1;  // and a comma
    std::size_t used = head.size() + graph.dump().size() + tail.size() + 12;
    nlohmann::json reviews = nlohmann::json::array();
    for (; used + reviewBytes <= size; used += reviewBytes) reviews.push_back(review);
    graph["@graph"][1]["review"] = std::move(reviews);
    std::string json = graph.dump();
    return {head + json + tail, json, count};
}

void ImportWebpage(benchmark::State& state) {
    const Page page = makePage(static_cast<std::size_t>(state.range(0)));
    double importSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        std::string decoded = ovenquill::importtext::decodeUtf8Lossy(page.html);
        auto draft = WebpageRecipeImporter::parseHTML(decoded, ovenquill::Url::parse("https://example.com/bake"));
        benchmark::DoNotOptimize(draft);
        auto middle = Clock::now();
        nlohmann::json reference = nlohmann::json::parse(page.json);
        benchmark::DoNotOptimize(reference);
        auto end = Clock::now();
        double seconds = std::chrono::duration<double>(middle - start).count();
        importSeconds += seconds;
        referenceSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(seconds);
        if (draft.recipe.ingredients.size() != page.ingredients) state.SkipWithError("wrong recipe");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.html.size()));
    state.SetComplexityN(static_cast<int64_t>(page.html.size()));
    state.counters["ratio"] = importSeconds / referenceSeconds;
    state.counters["ns_per_byte"] =
        importSeconds * 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(page.html.size()));
}
BENCHMARK(ImportWebpage)
    ->Arg(1 * megabyte)
    ->Arg(5 * megabyte)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void FindScriptsHostile(benchmark::State& state) {
    std::string page;
    const std::string tag = R"(<script type="application/ld+json">{"@type":"Recipe",)";
    while (page.size() < static_cast<std::size_t>(state.range(0))) page += tag;
    double findSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        HtmlScriptFinder finder(page);
        auto found = finder.next();
        benchmark::DoNotOptimize(found);
        auto middle = Clock::now();
        // One pass over the same bytes.
        std::size_t count = 0;
        for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) ++count;
        benchmark::DoNotOptimize(count);
        auto end = Clock::now();
        double seconds = std::chrono::duration<double>(middle - start).count();
        findSeconds += seconds;
        referenceSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(seconds);
        if (found) state.SkipWithError("a script was found");
    }
    state.SetComplexityN(static_cast<int64_t>(page.size()));
    state.counters["ratio"] = findSeconds / referenceSeconds;
    state.counters["ns_per_byte"] =
        findSeconds * 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(page.size()));
}
BENCHMARK(FindScriptsHostile)
    ->Arg(1 * megabyte)
    ->Arg(5 * megabyte)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
