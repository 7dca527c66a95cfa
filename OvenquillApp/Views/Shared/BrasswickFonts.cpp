/*
 * Registers the bundled font files with Qt's font database and builds a QFont for each name the
 * views ask for. Registration fills two shared statics, a map from resource name to family and a
 * list of Qt font ids, and sets a flag; font() then reads the map. Lookups do not start
 * registration, so a name asked for earlier gets the application's default font.
 */
#include "OvenquillApp/Views/Shared/BrasswickFonts.h"

#include "OvenquillPresets/ResourceLocation.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

#include <cmath>
#include <map>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

std::map<QString, QString>& registeredFamilies() {
    static std::map<QString, QString> families;
    return families;
}

std::vector<int>& registeredIds() {
    static std::vector<int> ids;
    return ids;
}

bool& registrationDone() {
    static bool done = false;
    return done;
}

}  // namespace

const std::vector<BundledFont>& BrasswickFonts::bundledFonts() {
    static const std::vector<BundledFont> fonts = {
        {"Aclonica-Regular", "ttf", "Comfortaa-Bold.ttf", "truetype/comfortaa/Comfortaa-Bold.ttf", QFont::Bold},
        {"Raleway-wght", "ttf", "Quicksand-Bold.ttf", "truetype/quicksand/Quicksand-Bold.ttf", QFont::Bold},
        {"Rajdhani-Bold", "ttf", "Play-Bold.ttf", "truetype/play/Play-Bold.ttf", QFont::Bold},
    };
    return fonts;
}

void BrasswickFonts::registerBundledFonts() {
    if (registrationDone()) return;
    std::vector<fs::path> folders;
    if (auto root = findResourceRoot()) folders.push_back(*root / "Fonts");
    folders.emplace_back("/usr/share/fonts");
    registerBundledFonts(folders);
}

void BrasswickFonts::registerBundledFonts(const std::vector<fs::path>& searchFolders) {
    // The ids are the only hold on the earlier fonts, so those are removed before the list is
    // cleared.
    for (int id : registeredIds()) QFontDatabase::removeApplicationFont(id);
    registeredIds().clear();
    registeredFamilies().clear();
    // Set by this overload too, and even when no file is found, so a later call without folders
    // leaves this result in place.
    registrationDone() = true;

    for (const auto& font : bundledFonts()) {
        for (const auto& folder : searchFolders) {
            bool registered = false;
            // The first file that registers ends both loops: an earlier folder wins over a later
            // one, and the plain file name over the system path.
            for (const fs::path& candidate : {folder / font.fileName, folder / font.systemPath}) {
                // With an error code, a path that cannot be examined counts as no file instead of
                // throwing.
                std::error_code error;
                if (!fs::is_regular_file(candidate, error)) continue;
                int id = QFontDatabase::addApplicationFont(QString::fromStdString(candidate.string()));
                if (id < 0) continue;
                QStringList families = QFontDatabase::applicationFontFamilies(id);
                if (families.isEmpty()) {
                    QFontDatabase::removeApplicationFont(id);
                    continue;
                }
                registeredIds().push_back(id);
                registeredFamilies()[font.baseName] = families.front();
                registered = true;
                break;
            }
            if (registered) break;
        }
    }
}

std::optional<QString> BrasswickFonts::registeredFamily(const QString& baseName) {
    auto& families = registeredFamilies();
    auto it = families.find(baseName);
    if (it == families.end()) return std::nullopt;
    return it->second;
}

QFont BrasswickFonts::font(const QString& postScriptName, double pixelSize) {
    QString baseName = postScriptName;
    std::optional<QFont::Weight> weight;
    if (postScriptName == "RalewayRoman-SemiBold") {
        baseName = "Raleway-wght";
        weight = QFont::DemiBold;
    }
    QFont out = QApplication::font();
    if (auto family = registeredFamily(baseName)) {
        out = QFont(*family);
        // Only a name that set no weight above takes one from the table: "Rajdhani-Bold" becomes
        // bold here, while the semi-bold name keeps 600.
        if (!weight) {
            for (const auto& bundled : bundledFonts()) {
                if (baseName == bundled.baseName) weight = bundled.weight;
            }
        }
        out.setWeight(weight.value_or(QFont::Normal));
    }
    // Qt needs a pixel size above zero: 12.5 becomes 13, and 0.3 rounds to 0 and is raised to 1.
    out.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    return out;
}

}  // namespace ovenquill
