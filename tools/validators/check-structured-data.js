// Checks the schema.org Recipe of a recipe page or a JSON-LD file with
// structured-data-testing-tool: its Google preset plus the properties Google
// asks of a Recipe (name and image required; ingredients and instructions
// needed for a recipe rich result; the rest recommended, as warnings).
// Prints one JSON object per file: {"file", "passed", "failed": [...], "warnings": [...]}
// as a JSON array, and exits with 1 when any required test failed.
// Usage: node check-structured-data.js recipe.html recipe.jsonld
const fs = require("fs");
const { structuredDataTest } = require("structured-data-testing-tool");
const { Google } = require("structured-data-testing-tool/presets");

const required = ["name", "image", "recipeIngredient", "recipeInstructions"];
const recommended = ["author", "description", "keywords", "recipeCategory", "recipeCuisine", "recipeYield",
  "prepTime", "cookTime", "totalTime"];
const GoogleRecipe = {
  name: "Google Recipe",
  description: "Properties Google reads from a Recipe",
  tests: [
    { test: "Recipe", type: "jsonld", expect: true },
    ...required.map((p) => ({ test: `Recipe[*].${p}`, type: "jsonld", expect: true })),
    { test: "Recipe[*].recipeInstructions[*].itemListElement[*].text", type: "jsonld", expect: true },
    ...recommended.map((p) => ({ test: `Recipe[*].${p}`, type: "jsonld", expect: true, warning: true })),
  ],
};

async function check(file) {
  let text = fs.readFileSync(file, "utf8");
  // A JSON-LD file is checked as the one script of an otherwise empty page;
  // "<" is written as its JSON escape so no text can end the script early.
  if (!/\.html?$/i.test(file)) {
    JSON.parse(text);
    text = `<html><head><script type="application/ld+json">${text.replace(/</g, "\\u003C")}</script></head></html>`;
  }
  let res;
  try {
    res = await structuredDataTest(text, { presets: [Google, GoogleRecipe], schemas: ["Recipe"] });
  } catch (err) {
    if (err.type !== "VALIDATION_FAILED") throw err;
    res = err.res;
  }
  const describe = (t) => `${t.description || t.test}${t.error ? ": " + (t.error.message || t.error) : ""}`;
  return { file, passed: res.passed.length, failed: res.failed.map(describe), warnings: res.warnings.map(describe) };
}

(async () => {
  const results = [];
  for (const file of process.argv.slice(2)) results.push(await check(file));
  process.stdout.write(JSON.stringify(results));
  process.exit(results.some((r) => r.failed.length > 0) ? 1 : 0);
})().catch((err) => {
  process.stderr.write(String(err && err.stack ? err.stack : err));
  process.exit(2);
});
