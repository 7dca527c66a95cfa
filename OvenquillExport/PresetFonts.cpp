/*
 * Finds fonts by name through fontconfig and hands out fonts and images that agree on one
 * resolution. Name queries go through lookup, which keeps hits and misses in one shared FontState;
 * registerFile drops the misses, so a name asked for too early can still be found later. The
 * state's mutex guards the cache, the set of registered files and the names already warned about,
 * and it is released while Qt loads a font file. fallbackFamily calls search directly, outside
 * that cache.
 */
#include "OvenquillExport/PresetFonts.h"

#include <QFontDatabase>
#include <QLoggingCategory>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

Q_LOGGING_CATEGORY(fontLog, "ovenquill.fonts")

constexpr std::uintmax_t maximumFontFileBytes = 64ull * 1024 * 1024;
// 72 dots per inch: one point is one pixel.
constexpr int dotsPerMeter = 2835;

struct Face {
    QString family;
    QString style;
};

// An empty optional in `found` is a remembered miss, not a name still to be looked up. `warned` is
// separate because misses are erased when a font is registered, and a name that misses again must
// stay quiet.
struct FontState {
    std::mutex mutex;
    std::set<fs::path> registeredFiles;
    std::map<std::string, std::optional<Face>> found;  // by lower-cased name
    std::set<std::string> warned;
};

FontState& state() {
    static FontState s;
    return s;
}

QString lower(const QString& s) { return s.toCaseFolded(); }

// Gives the first value of the property, or an empty string. fontconfig owns the bytes `value`
// points to, so they are copied into the QString before the font set is destroyed.
QString fcString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

bool isRegularStyle(const QString& style) {
    const QString s = lower(style);
    return s == "regular" || s == "book" || s == "roman" || s == "normal";
}

// Searches every font fontconfig knows (the machine's and this process's).
std::optional<Face> search(const std::string& name) {
    const QString wanted = lower(QString::fromStdString(name).trimmed());
    // Without this an empty name would equal the empty string fcString gives for a font that has
    // no PostScript name.
    if (wanted.isEmpty()) return std::nullopt;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_FULLNAME, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, all, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    if (!fonts) return std::nullopt;

    // All three kinds of match are gathered in one pass and ranked after it, so a PostScript match
    // in the last font still beats a family match in the first.
    std::optional<Face> byPostScript, byFullName, byFamily;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        Face face{fcString(font, FC_FAMILY), fcString(font, FC_STYLE)};
        if (face.family.isEmpty()) continue;
        if (!byPostScript && lower(fcString(font, FC_POSTSCRIPT_NAME)) == wanted) byPostScript = face;
        // Full names and families may be listed in several languages.
        for (int k = 0;; ++k) {
            FcChar8* value = nullptr;
            if (FcPatternGetString(font, FC_FULLNAME, k, &value) != FcResultMatch) break;
            if (!byFullName && lower(QString::fromUtf8(reinterpret_cast<const char*>(value))) == wanted)
                byFullName = face;
        }
        for (int k = 0;; ++k) {
            FcChar8* value = nullptr;
            if (FcPatternGetString(font, FC_FAMILY, k, &value) != FcResultMatch) break;
            if (lower(QString::fromUtf8(reinterpret_cast<const char*>(value))) != wanted) continue;
            // A family match carries no style: "eb garamond" gives the family "EB Garamond" with
            // an empty style, and resolved then sets no style name.
            Face familyFace{QString::fromUtf8(reinterpret_cast<const char*>(value)), QString()};
            if (!byFamily || isRegularStyle(face.style)) byFamily = familyFace;
        }
    }
    FcFontSetDestroy(fonts);
    if (byPostScript) return byPostScript;
    if (byFullName) return byFullName;
    return byFamily;
}

// The lock is held through the search, so two threads asking for the same new name search once.
// The face is returned by value, and callers need no lock to use it.
std::optional<Face> lookup(const std::string& name) {
    FontState& s = state();
    std::lock_guard lock(s.mutex);
    const std::string key = lower(QString::fromStdString(name)).toStdString();
    auto known = s.found.find(key);
    if (known != s.found.end()) return known->second;
    std::optional<Face> face = search(name);
    s.found.emplace(key, face);
    if (!face && s.warned.insert(key).second)
        qCWarning(fontLog, "The font \"%s\" is not installed; a fallback font is used.", name.c_str());
    return face;
}

bool fontExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".ttf" || ext == ".otf";
}

// A name without an extension, or ending in a bare dot.
bool noExtension(const fs::path& file) {
    // "EBGaramond" gives an empty extension and "EBGaramond." gives ".", and both count as having
    // none.
    std::string ext = file.extension().string();
    return ext.empty() || ext == ".";
}

bool acceptableFontFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    const auto bytes = fs::file_size(file, ec);
    return !ec && bytes <= maximumFontFileBytes;
}

}  // namespace

QString PresetFonts::fallbackFamily() {
    // Chosen once per process: a font registered after the first call does not change it. Using
    // search rather than lookup also means a missing DejaVu Sans is not warned about.
    static const QString family = [] {
        if (auto face = search("DejaVu Sans")) return face->family;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QFont PresetFonts::resolved(const std::string& name, double pixelSize) {
    double size = std::isfinite(pixelSize) ? pixelSize : 12.0;
    size = std::clamp(size, 0.5, 4096.0);
    QFont font;
    if (std::optional<Face> face = lookup(name)) {
        font = QFont(face->family);
        if (!face->style.isEmpty()) font.setStyleName(face->style);
    } else {
        font = QFont(fallbackFamily());
        font.setWeight(QFont::Medium);
    }
    // Points rather than pixels, because setPixelSize takes whole numbers alone; on a prepared
    // image 18.5 points are 18.5 pixels. The clamp above turns 0 into 0.5 and 5000 into 4096.
    font.setPointSizeF(size);
    font.setKerning(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

bool PresetFonts::isKnown(const std::string& name) { return lookup(name).has_value(); }

std::vector<std::string> PresetFonts::postScriptNames(const fs::path& file) {
    std::vector<std::string> names;
    if (!acceptableFontFile(file)) return names;
    FcFontSet* faces = FcFontSetCreate();
    if (!faces) return names;
    int count = 0;
    // An id of -1 reads every face of a collection and every named instance.
    FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(file.c_str()), static_cast<unsigned int>(-1), nullptr, &count,
                       faces);
    for (int i = 0; i < faces->nfont; ++i) {
        const std::string name = fcString(faces->fonts[i], FC_POSTSCRIPT_NAME).toStdString();
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    FcFontSetDestroy(faces);
    return names;
}

bool PresetFonts::registerFile(const fs::path& file) {
    if (!acceptableFontFile(file)) return false;
    // The extension is tested first, so a file is parsed here only when its name has none;
    // "a.woff" is refused without being parsed.
    if (!fontExtension(file) && !(noExtension(file) && !postScriptNames(file).empty())) return false;
    std::error_code ec;
    // The canonical path makes two routes to one file, through a link or "..", count as the same
    // file.
    const fs::path canonical = fs::weakly_canonical(file, ec);
    if (ec) return false;
    FontState& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.registeredFiles.count(canonical)) return true;
        // Marked before loading and under the lock, so two threads offering one file cannot both
        // add it.
        s.registeredFiles.insert(canonical);
    }
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(canonical.string()));
    std::lock_guard lock(s.mutex);
    // Names missed before may be found now.
    for (auto it = s.found.begin(); it != s.found.end();) it = it->second ? std::next(it) : s.found.erase(it);
    return id >= 0;
}

void PresetFonts::registerFolder(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    std::vector<fs::path> files;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.front() != '.') files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting registers the files in the same order on each run.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) registerFile(file);
}

// 2835 dots per metre times 0.0254 is 72.009 per inch. Qt scales point sizes by the resolution of
// the image painted on, so this must come before text is drawn on it.
void PresetFonts::prepare(QImage& image) {
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
}

QImage PresetFonts::canvas(int width, int height) {
    // A QImage with a zero side is null, hence the minimum of 1; a null image after that means the
    // memory could not be had. New pixels are uninitialised until the fill.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw std::bad_alloc();
    image.fill(Qt::transparent);
    prepare(image);
    return image;
}

}  // namespace ovenquill
