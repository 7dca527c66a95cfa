/*
 * Paints designed scenes as still pictures and works out how long their ingredient lists scroll.
 * Layers are placed by fractions of the canvas, with fonts and borders in 1080ths of its width; a
 * scene is first adapted to the format nearest the canvas. image() then picks a page from pages()
 * and draws the visible layers in order through drawLayerBody(), while scrolling lists come from
 * scrollBox() as one tall picture shifted with time. The duration functions use the same scroll
 * boxes, so timing and drawing rest on one measurement. Pages and scroll boxes are kept in two
 * process-wide caches, each behind its own mutex.
 */
#include "OvenquillExport/CreativePresetRenderer.h"

#include "OvenquillCore/Finite.h"
#include "OvenquillExport/BaseCaptionLayout.h"
#include "OvenquillExport/PresetAssets.h"
#include "OvenquillExport/PresetFonts.h"
#include "OvenquillExport/Raster.h"
#include "OvenquillPresets/HexColor.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QPainterPath>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <list>
#include <mutex>

namespace ovenquill {

using Renderer = CreativePresetRenderer;

namespace {

// Tallest ingredient list picture, in pixels.
constexpr double maximumListHeight = 16384;

QString qs(const std::string& s) { return QString::fromStdString(s); }

void replaceAll(std::string& text, const std::string& token, const std::string& value) {
    // An empty token would be found at every position and the loop would never end.
    if (token.empty()) return;
    std::size_t at = 0;
    while ((at = text.find(token, at)) != std::string::npos) {
        text.replace(at, token.size(), value);
        // The search goes on behind the inserted value, so a title that itself contains
        // "{{recipe.title}}" is not expanded again and again.
        at += value.size();
    }
}

// Cuts a UTF-8 text to at most `limit` characters.
std::string limited(std::string text, int limit) {
    // The limit counts UTF-16 units, as QString does, not bytes: an accented letter that takes two
    // bytes in UTF-8 counts once.
    QString q = qs(text);
    if (q.size() <= limit) return text;
    return q.left(limit).toStdString();
}

QString trimmedWhite(const QString& s) { return s.trimmed(); }

CanvasFormat formatFor(VideoAspect aspect) {
    switch (aspect) {
        case VideoAspect::vertical9x16:
            return CanvasFormat::vertical;
        case VideoAspect::portrait4x5:
            return CanvasFormat::portrait;
        case VideoAspect::square1x1:
            return CanvasFormat::square;
        case VideoAspect::landscape16x9:
            return CanvasFormat::landscape;
    }
    // Reached only by a value outside the enumeration.
    return CanvasFormat::vertical;
}

// std::to_chars writes the shortest text that reads back as the same double, whatever the locale,
// so two different sizes cannot share a cache key through rounding.
std::string number(double v) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// A least-recently-used cache of scroll boxes with a count and a byte limit.
class ScrollCache {
public:
    std::shared_ptr<const Renderer::ScrollBox> find(const std::string& key) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        // Moves the entry to the front as the most recently used; splicing a list keeps its
        // iterators valid, so the index needs no update.
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->box;
    }
    // Boxes are built outside the lock, so another thread may have stored the same key meanwhile;
    // the first one stays. Entries leave from the back until both limits hold. A box over the byte
    // limit on its own, such as 1080 × 16384 × 4 = 70,778,880 bytes, pushes out all the others and
    // then itself; the caller still holds it through its own pointer.
    void insert(const std::string& key, std::shared_ptr<const Renderer::ScrollBox> box, std::size_t cost) {
        std::lock_guard lock(mutex_);
        if (index_.count(key)) return;
        entries_.push_front({key, std::move(box), cost});
        index_[key] = entries_.begin();
        total_ += cost;
        while (!entries_.empty() && (entries_.size() > countLimit || total_ > costLimit)) {
            total_ -= entries_.back().cost;
            index_.erase(entries_.back().key);
            entries_.pop_back();
        }
    }

private:
    static constexpr std::size_t countLimit = 32;
    static constexpr std::size_t costLimit = 0x4000000;
    struct Entry {
        std::string key;
        std::shared_ptr<const Renderer::ScrollBox> box;
        std::size_t cost;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;
    // Holds iterators into entries_, so an entry has to leave both containers together.
    std::map<std::string, std::list<Entry>::iterator> index_;
    std::size_t total_ = 0;
};

ScrollCache& scrollCache() {
    static ScrollCache cache;
    return cache;
}

IngredientScrollSettings defaultScroll() { return IngredientScrollSettings{}; }

// Appends a field so that no two different field lists give the same key.
void keyField(std::string& key, const std::string& field) {
    // The length in front marks where a field ends: "ab", "c" gives "2:ab1:c", while "a", "bc"
    // gives "1:a2:bc".
    key += std::to_string(field.size());
    key += ':';
    key += field;
}

}  // namespace

// Without a clip the step fields keep their defaults, and only the recipe's own title, author and
// ingredients are filled in.
Renderer::Content Renderer::Content::make(const RenderPlan& plan, const RenderClip* clip) {
    Content c;
    c.title = plan.recipeTitle.str();
    c.author = plan.recipeAuthor ? plan.recipeAuthor->str() : std::string();
    for (const Text& line : plan.ingredientLines) c.ingredients.push_back(line.str());
    if (clip) {
        c.stepNumber = clip->stepNumber;
        c.stepTitle = clip->title.str();
        c.stepText = clip->captionText.str();
    }
    return c;
}

// Chooses the text by the layer's content source, a layer without one counting as custom, then
// fills in the placeholders. These are replaced wherever the text came from, so a step text may
// use them too. The length limit comes last, so that inserted titles count towards it.
std::string Renderer::text(const DesignLayer& layer, const Content& content) {
    std::string chosen;
    switch (layer.content.value_or(PresetContentSource::custom)) {
        case PresetContentSource::recipeTitle:
            chosen = content.title;
            break;
        case PresetContentSource::author:
            chosen = content.author;
            break;
        case PresetContentSource::ingredients:
            for (std::size_t i = 0; i < content.ingredients.size(); ++i) {
                if (i) chosen += '\n';
                chosen += content.ingredients[i];
            }
            break;
        case PresetContentSource::stepNumber:
            if (content.stepNumber) {
                char buffer[32];
                // Pads to two digits: step 3 reads "03" and step 12 reads "12". Without a step
                // number the text stays empty.
                std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(*content.stepNumber));
                chosen = buffer;
            }
            break;
        case PresetContentSource::stepTitle:
            chosen = content.stepTitle;
            break;
        case PresetContentSource::stepText:
            chosen = content.stepText;
            break;
        case PresetContentSource::closingMessage:
            chosen = layer.text.str().empty() ? std::string("Made to be shared.") : layer.text.str();
            break;
        case PresetContentSource::custom:
            chosen = layer.text.str();
            break;
    }
    replaceAll(chosen, "{{recipe.title}}", content.title);
    replaceAll(chosen, "{{recipe.author}}", content.author);
    replaceAll(chosen, "{{step.title}}", content.stepTitle);
    return limited(std::move(chosen), maximumTextLength);
}

// No clip at all counts as a method clip, like any purpose other than ingredients.
SceneRole Renderer::role(const RenderClip* clip) {
    return clip && clip->purpose == ShotPurpose::ingredients ? SceneRole::ingredients : SceneRole::method;
}

// When several scenes have the role, the first in document order is used.
std::optional<DesignScene> Renderer::scene(const VisualPreset& preset, SceneRole role) {
    if (!preset.creativeLayout) return std::nullopt;
    for (const DesignScene& s : preset.creativeLayout->scenes)
        if (s.role == role) return s;
    return std::nullopt;
}

bool Renderer::supports(const CreativePresetDocument& document, VideoAspect aspect) {
    if (document.hasCompletePortableLayouts()) return true;
    if (document.scenes.empty()) return true;
    // One layer with a layoutRole is enough for a scene to pass, but each scene needs one;
    // otherwise only the format the document was designed in is supported.
    const bool everyRole = std::all_of(document.scenes.begin(), document.scenes.end(), [](const DesignScene& s) {
        return std::any_of(s.layers.begin(), s.layers.end(),
                           [](const DesignLayer& l) { return l.layoutRole.has_value(); });
    });
    if (everyRole) return true;
    return supports(document.canvasFormat, aspect);
}

bool Renderer::supports(std::optional<CanvasFormat> format, VideoAspect aspect) {
    return format && *format == formatFor(aspect);
}

CanvasFormat Renderer::nearestFormat(QSizeF size) {
    // The height is raised to at least 1, so an empty size does not divide by zero. On a tie the
    // format found first is kept, as only a smaller distance replaces it.
    const double r = finite(size.width()) / std::max(finite(size.height()), 1.0);
    CanvasFormat best = CanvasFormat::vertical;
    double bestDistance = std::abs(ratio(best) - r);
    for (CanvasFormat f : enumCases<CanvasFormat>()) {
        const double d = std::abs(ratio(f) - r);
        if (d < bestDistance) {
            best = f;
            bestDistance = d;
        }
    }
    return best;
}

// Wraps the scene in a document of its own, because the change of format is an operation on
// documents. The stored scene stays as it was. Pages are keyed by layer id and looked up while
// drawing, so the ids have to come through the change intact.
DesignScene Renderer::adapted(const DesignScene& scene, QSizeF size) {
    CreativePresetDocument document;
    document.scenes = {scene};
    document.changeCanvasFormat(nearestFormat(size));
    return document.scenes.front();
}

// The first visible video layer decides, and an empty rectangle means there is none. x and y are
// the layer's centre: on a 1080 × 1920 canvas, y 0.3 and height 0.6 give a top of 0 and a height
// of 1152.
QRectF Renderer::videoRect(const DesignScene& stored, QSizeF size) {
    const DesignScene scene = adapted(stored, size);
    const double W = size.width(), H = size.height();
    for (const DesignLayer& l : scene.layers) {
        if (l.kind != LayerKind::video || l.isHidden.value_or(false)) continue;
        return QRectF((l.x - l.width / 2) * W, (l.y - l.height / 2) * H, l.width * W, l.height * H);
    }
    return QRectF();
}

QColor Renderer::color(const std::string& hex) {
    const HexColor c = HexColor::readOrBlack(hex);
    return QColor(c.red, c.green, c.blue, c.alpha);
}

// Scales font size and letter spacing with the canvas width, so a scene looks alike at each
// resolution: size 48 becomes 32 pixels on a canvas 720 wide.
TextStyle Renderer::attributes(const DesignLayer& layer, QSizeF size, double fontSize) {
    const double W = size.width();
    TextStyle style;
    style.font = PresetFonts::resolved(layer.fontName.str(), finite(fontSize, 12) * W / 1080.0);
    style.colour = color(layer.colour.str());
    style.alignment = Qt::AlignHCenter;
    style.letterSpacing = W * finite(layer.tracking.value_or(0)) / 1080.0;
    return style;
}

TextStyle Renderer::ingredientAttributes(const DesignLayer& layer, QSizeF size, double fontSize) {
    TextStyle style = attributes(layer, size, fontSize);
    style.alignment = Qt::AlignLeft;
    const auto scroll = layer.resolvedIngredientScroll();
    const double s = scroll ? finite(scroll->paragraphSpacing, 0.38) : 0.38;
    // The gap is a share of the font size passed in, not of the layer's own, so it shrinks along
    // when scrollBox() tries smaller sizes. Size 34 with 0.38 on a 1080 wide canvas gives 12.92
    // pixels.
    style.paragraphSpacing = std::max(0.0, size.width() * finite(fontSize, 12) / 1080.0 * s);
    return style;
}

// Fills pages greedily, word by word, and starts a new page when the next word no longer fits. An
// input without words still gives one empty page, so a caller can rely on a first element.
std::vector<std::string> Renderer::paginate(const std::string& input, QSizeF box, const TextStyle& style) {
    if (input.empty()) return {""};
    QString text = qs(input);
    // Makes each line break a piece of its own, to be kept apart from words; runs of spaces
    // collapse because empty pieces are dropped below.
    text.replace(QLatin1String("\n"), QLatin1String(" \n "));
    QStringList pieces;
    for (const QString& p : text.split(QLatin1Char(' '))) {
        if (!p.isEmpty()) pieces.push_back(p);
    }
    const double limit = box.height() - 2;
    const double width = box.width();
    const qsizetype capacity = TextEngine::capacity(style, width, box.height());
    // The length is compared first, so that text beyond the capacity is turned down without the
    // costlier measuring.
    auto fits = [&](const QString& t) { return t.size() <= capacity && TextEngine::measure(t, style, width) <= limit; };

    std::vector<std::string> pages;
    QString current;
    auto close = [&](bool trim) {
        pages.push_back((trim ? trimmedWhite(current) : current).toStdString());
        current.clear();
    };
    const QString lineBreak = QStringLiteral("\n");
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Once all pages but the last are closed, the remaining pieces are joined into that one,
        // whether they fit or not. This bounds the number of pages without dropping words here.
        if (static_cast<int>(pages.size()) >= maximumPages - 1) {
            // The last page takes the rest unmeasured.
            for (qsizetype k = i; k < pieces.size(); ++k) {
                const QString& piece = pieces[k];
                const bool bare = current.isEmpty() || current.endsWith(lineBreak) || piece == lineBreak;
                current += (bare ? QString() : QStringLiteral(" ")) + piece;
            }
            break;
        }
        const QString& piece = pieces[i];
        // No space goes at the start of a page or on either side of a line break.
        const bool bare = current.isEmpty() || current.endsWith(lineBreak) || piece == lineBreak;
        const QString candidate = current + (bare ? QString() : QStringLiteral(" ")) + piece;
        if (fits(candidate)) {
            current = candidate;
            continue;
        }
        if (!current.isEmpty()) close(true);
        if (fits(piece)) {
            // A line break that would overflow the page is dropped, since the new page already
            // separates the text.
            if (piece != lineBreak) current = piece;
            continue;
        }
        // A piece too large for a page on its own goes character by character.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
        qsizetype from = 0;
        // Steps by grapheme, so a letter with combining marks or a joined emoji is not split
        // between pages. toNextBoundary() returns -1 after the end, which stops the loop.
        for (qsizetype to = finder.toNextBoundary(); to > 0; from = to, to = finder.toNextBoundary()) {
            const QString character = piece.mid(from, to - from);
            // An empty page takes a character even if it does not fit; otherwise a box smaller
            // than one character would only produce empty pages.
            if (!current.isEmpty() && !fits(current + character)) {
                close(false);
                if (static_cast<int>(pages.size()) >= maximumPages - 1) {
                    // The page limit was reached inside this piece: its rest starts the last page,
                    // and the outer loop appends the pieces that follow.
                    current = piece.mid(from);
                    break;
                }
            }
            current += character;
        }
    }
    if (!current.isEmpty()) close(true);
    if (pages.empty()) pages.push_back("");
    return pages;
}

namespace {

// The pages of the last few scenes asked for: every picture of a scene's
// pages needs them, and paginating long texts is costly.
struct PagesEntry {
    // Scene, content and size together are the key, compared by value; a change in one of them
    // leads to a new pagination.
    DesignScene scene;
    Renderer::Content content;
    QSizeF size;
    std::vector<Renderer::Page> pages;
};

// Guards pagesCache, which is kept with the most recently used entry in front.
std::mutex pagesMutex;
std::list<PagesEntry> pagesCache;

std::vector<Renderer::Page> paginateScene(const DesignScene& stored, const Renderer::Content& content, QSizeF size);

}  // namespace

std::vector<Renderer::Page> Renderer::pages(const DesignScene& stored, const Content& content, QSizeF size) {
    {
        std::lock_guard lock(pagesMutex);
        for (auto it = pagesCache.begin(); it != pagesCache.end(); ++it) {
            if (it->size == size && it->content == content && it->scene == stored) {
                pagesCache.splice(pagesCache.begin(), pagesCache, it);
                return it->pages;
            }
        }
    }
    // Paginating happens without the lock, so a long text does not hold up other threads. Two
    // threads asking for the same scene at once may both do the work, and both results then enter
    // the list.
    std::vector<Page> result = paginateScene(stored, content, size);
    std::lock_guard lock(pagesMutex);
    pagesCache.push_front({stored, content, size, result});
    while (pagesCache.size() > 8) pagesCache.pop_back();
    return result;
}

namespace {

// Collects the texts of each visible text layer and lines them up into pages, as many as the
// longest list has. Layers of other kinds and hidden ones get no entry.
std::vector<Renderer::Page> paginateScene(const DesignScene& stored, const Renderer::Content& content, QSizeF size) {
    using Page = Renderer::Page;
    const DesignScene scene = Renderer::adapted(stored, size);
    const double W = size.width(), H = size.height();
    std::map<Uuid, std::vector<std::string>> recorded;
    for (const DesignLayer& layer : scene.layers) {
        if (layer.kind != LayerKind::text || layer.isHidden.value_or(false)) continue;
        std::string t = Renderer::text(layer, content);
        const QSizeF box(layer.width * W, layer.height * H);
        const PresetContentSource source = layer.content.value_or(PresetContentSource::custom);
        // Step text is split into pages, and so is an ingredient list that does not scroll. Other
        // text stays whole, and drawLayerBody() shrinks it to its box instead.
        const bool paged = source == PresetContentSource::stepText ||
                           (source == PresetContentSource::ingredients && !layer.resolvedIngredientScroll());
        if (paged)
            recorded[layer.id] = Renderer::paginate(t, box, Renderer::attributes(layer, size, layer.fontSize));
        else
            recorded[layer.id] = {std::move(t)};
    }
    std::size_t n = 1;
    for (const auto& [id, list] : recorded) n = std::max(n, list.size());
    std::vector<Page> result(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (const auto& [id, list] : recorded) {
            // A text of one page repeats on each page, so a title stays while a step text of three
            // pages turns. A list of two pages beside one of three is blank on the third.
            if (list.size() == 1)
                result[i][id] = list.front();
            else
                result[i][id] = i < list.size() ? list[i] : std::string();
        }
    }
    return result;
}

}  // namespace

// Measures the bulleted list, draws it once as a picture of its full height and works out its
// reading time. The result is shared through the cache and constant, so one box can serve each
// frame of a scene as well as the duration functions.
std::shared_ptr<const Renderer::ScrollBox> Renderer::scrollBox(const std::vector<std::string>& items,
                                                               const DesignLayer& layer, QSizeF size) {
    const IngredientScrollSettings settings = layer.resolvedIngredientScroll().value_or(defaultScroll());
    const double W = size.width(), H = size.height();
    // The key has to hold whatever the picture or the timing depends on; a new setting that
    // changes either must be added here, or an outdated box would be returned.
    std::string key;
    for (double v : {W, H, layer.width, layer.height}) keyField(key, number(v));
    keyField(key, layer.fontName.str());
    keyField(key, number(layer.fontSize));
    keyField(key, layer.colour.str());
    keyField(key, number(layer.tracking.value_or(0)));
    keyField(key, settings.enabled ? "1" : "0");
    for (double v : {settings.pointsPerSecond, settings.startHold, settings.endHold, settings.minimumDuration,
                     settings.paragraphSpacing})
        keyField(key, number(v));
    for (const std::string& item : items) keyField(key, item);
    if (auto cached = scrollCache().find(key)) return cached;

    QString text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) text += QLatin1Char('\n');
        text += QStringLiteral("\u2022 ") + qs(items[i]);
    }
    text = text.left(200'000);
    const double boxWidth = std::max(1.0, finite(layer.width) * W);
    const double viewport = finite(layer.height) * H;
    double fontSize = finite(layer.fontSize, 12);
    TextStyle style = ingredientAttributes(layer, size, fontSize);
    double textHeight = std::ceil(TextEngine::measure(text, style, boxWidth)) + 4;
    // With scrolling off the list has to fit its viewport, so the font shrinks by half a unit at a
    // time, 34, 33.5, 33 and so on, and is measured anew at each step. It stops at size 1 even if
    // the text is still too tall.
    if (!settings.enabled && textHeight > viewport) {
        while (fontSize > 1) {
            fontSize = std::max(1.0, fontSize - 0.5);
            style = ingredientAttributes(layer, size, fontSize);
            textHeight = std::ceil(TextEngine::measure(text, style, boxWidth)) + 4;
            if (textHeight <= viewport) break;
        }
    }
    // Past the limit the picture ends and the text below it is not drawn; it also keeps the image
    // from having no height.
    textHeight = std::min(std::max(1.0, textHeight), maximumListHeight);
    // The distance the list has to move: a text 900 pixels high in a viewport of 600 travels 300,
    // and one that fits travels 0.
    const double travel = std::max(0.0, textHeight - viewport);

    auto box = std::make_shared<ScrollBox>();
    box->layout.text = text;
    box->layout.fontSize = fontSize;
    box->layout.textHeight = textHeight;
    box->layout.viewportHeight = viewport;
    box->layout.duration = settings.readingDuration(travel, W);
    box->layout.settings = settings;
    box->image = PresetFonts::canvas(static_cast<int>(std::ceil(boxWidth)), static_cast<int>(std::ceil(textHeight)));
    {
        // The inner block ends the painter before the image is shared through the cache.
        QPainter painter(&box->image);
        TextEngine::draw(painter, text, style, QRectF(0, 0, boxWidth, textHeight));
    }
    // Four bytes for each pixel, to weigh the box against the cache's byte limit.
    const std::size_t cost = static_cast<std::size_t>(textHeight * boxWidth * 4);
    scrollCache().insert(key, box, cost);
    return box;
}

// Gives the longest time among the output formats, as a narrower or lower box needs more scrolling
// and one duration has to suffice for all. A signature preset without a layout, or a layout
// without a scrolling layer, gives 0.
double Renderer::ingredientDuration(const std::vector<Text>& items, const VisualPreset& preset) {
    if (!preset.creativeLayout) {
        if (preset.isSignaturePreset()) return 0;
        return BaseCaptionLayout::duration(items, preset);
    }
    const auto ingredientsScene = scene(preset, SceneRole::ingredients);
    if (!ingredientsScene) return 0;
    if (std::none_of(ingredientsScene->layers.begin(), ingredientsScene->layers.end(),
                     [](const DesignLayer& l) { return l.resolvedIngredientScroll().has_value(); }))
        return 0;
    std::vector<std::string> lines;
    lines.reserve(items.size());
    for (const Text& t : items) lines.push_back(t.str());
    double longest = 0;
    for (VideoAspect aspect : enumCases<VideoAspect>()) {
        const PixelSize px = pixelSize(aspect);
        const QSizeF size(px.width, px.height);
        const DesignScene adaptedScene = adapted(*ingredientsScene, size);
        for (const DesignLayer& l : adaptedScene.layers) {
            if (!l.resolvedIngredientScroll()) continue;
            longest = std::max(longest, scrollBox(lines, l, size)->layout.duration);
            // Only the first scrolling layer of the scene sets the time.
            break;
        }
    }
    return longest;
}

// Holds the time within the scroll: 7 seconds into a scroll of 5 stays at 5, and a negative time
// gives 0. Values that are not finite, or a duration of 0 or less, give 0 as well.
double Renderer::ingredientPreviewTime(double elapsed, double duration) {
    if (!std::isfinite(elapsed) || !std::isfinite(duration) || !(duration > 0)) return 0;
    return std::clamp(elapsed, 0.0, duration);
}

// --- Still pictures -----------------------------------------------------------

namespace {

// One part of a picture (in the picture's own pixels) and where it goes.
struct ImagePiece {
    QRectF source;
    QRectF target;
};

// Where an image layer `w` × `h` (centred on the origin) draws a picture
// `own` large: nine pieces of a nine-slice frame, else the whole picture
// fitted ("contain") or covering the layer.
std::vector<ImagePiece> imagePieces(QSizeF own, double w, double h, const std::string& resizing) {
    const double iw = own.width(), ih = own.height();
    const QRectF r(-w / 2, -h / 2, w, h);
    std::vector<ImagePiece> pieces;
    if (resizing == "nineSlice") {
        // The frame's edge is 30 % of the picture's shorter side and is drawn at 16 % of the
        // layer's: a 200 × 100 picture in a 400 × 300 layer has its 30 pixel corners drawn 48
        // pixels large, while the middle parts stretch.
        const double s = std::min(iw, ih) * 0.3;
        const double d = std::min(r.width(), r.height()) * 0.16;
        const double sx[4] = {0, s, iw - s, iw};
        const double sy[4] = {0, s, ih - s, ih};
        const double dx[4] = {r.left(), r.left() + d, r.right() - d, r.right()};
        const double dy[4] = {r.top(), r.top() + d, r.bottom() - d, r.bottom()};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const QRectF source(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]);
                const QRectF target(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
                // Parts without area are left out; artwork() divides by the source size of each
                // piece.
                if (source.width() > 0 && source.height() > 0 && target.width() > 0 && target.height() > 0)
                    pieces.push_back({source, target});
            }
        return pieces;
    }
    const double byWidth = w / std::max(iw, 1.0);
    const double byHeight = ih < 1 ? h : h / ih;
    // A 200 × 100 picture in a 300 × 300 layer has factors 1.5 and 3: "contain" draws it 300 ×
    // 150, anything else 600 × 300, whose overhang drawLayerBody() clips off.
    const double scale = resizing == "contain" ? std::min(byWidth, byHeight) : std::max(byWidth, byHeight);
    pieces.push_back({QRectF(0, 0, iw, ih), QRectF(-iw * scale / 2, -ih * scale / 2, iw * scale, ih * scale)});
    return pieces;
}

std::string resizingOf(const DesignLayer& layer) {
    return layer.imageResizing ? layer.imageResizing->str() : std::string();
}

QPainterPath roundedPath(const QRectF& r, double radius) {
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(r, radius, radius);
    else
        path.addRect(r);
    return path;
}

// Keeps the border within the layer. A pen is centred on its path, so the path moves inwards by
// half the width and its radius shrinks by as much: width 10 and radius 40 give an inset of 5 and
// a radius of 35. The width is at most half the shorter side.
void drawBorder(QPainter& p, const DesignLayer& layer, const QRectF& r, double radius, double W, double alpha) {
    const double bw = std::min(std::max(0.0, finite(layer.borderWidth.value_or(0)) * W / 1080.0),
                               std::min(r.width(), r.height()) * 0.5);
    if (!(bw > 0)) return;
    QColor c = Renderer::color(layer.borderColour ? layer.borderColour->str() : layer.colour.str());
    p.save();
    p.setOpacity(alpha);
    QPen pen(c, bw);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedPath(r.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), std::max(0.0, radius - bw / 2)));
    p.restore();
}

// Holds references to the locals and arguments of image(), so it must not outlive the drawing of
// its layer.
struct LayerDrawing {
    const DesignLayer& layer;
    const Renderer::Content& content;
    const Renderer::Page& page;
    QSizeF size;
    double time;
    std::optional<double> scrollDuration;
    const LayoutPictures& pictures;
};

// Draws one layer in coordinates centred on the layer's centre.
void drawLayerBody(QPainter& p, const LayerDrawing& d, const MotionFrame& m, double a) {
    // Leaves its clip and opacity on the painter, so the caller has to restore them or use a
    // painter of its own.
    const DesignLayer& layer = d.layer;
    const double W = d.size.width(), H = d.size.height();
    const double w = finite(layer.width) * W, h = finite(layer.height) * H;
    const QRectF rect(-w / 2, -h / 2, w, h);
    const double radius = std::max(0.0, finite(layer.cornerRadius.value_or(0)) * W / 1080.0);
    const QPainterPath path = roundedPath(rect, radius);
    const bool ingredients = layer.content == PresetContentSource::ingredients;
    // Reveals the layer from the left: at a fraction of 0.25 a layer 400 wide shows its first 100
    // pixels. Later clips intersect with this one, so it stays in force for each kind. Ingredient
    // layers are left out.
    if (!ingredients && layer.animation.style == TextMotion::wipe)
        p.setClipRect(QRectF(rect.left(), rect.top(), w * std::clamp(m.revealedFraction, 0.0, 1.0), h),
                      Qt::IntersectClip);

    switch (layer.kind) {
        case LayerKind::image: {
            if (!layer.assetID) return;
            auto found = d.pictures.find(layer.assetID->toString());
            if (found == d.pictures.end() || !found->second) return;
            const std::shared_ptr<const QImage> image = found->second->image();
            if (!image || image->isNull()) return;
            p.setClipRect(rect, Qt::IntersectClip);
            p.setOpacity(a);
            // Laid out at the picture's own size, drawn from the one decoded.
            const QSizeF own(found->second->size());
            // The decoded image may be smaller than the picture's own size: if 4000 pixels were
            // decoded as 1000, the factor is 0.25 and a slice beginning at 1200 is read from 300.
            const double kx = image->width() / own.width(), ky = image->height() / own.height();
            for (const ImagePiece& piece : imagePieces(own, w, h, resizingOf(layer))) {
                const QRectF& s = piece.source;
                p.drawImage(piece.target, *image, QRectF(s.x() * kx, s.y() * ky, s.width() * kx, s.height() * ky));
            }
            return;
        }
        case LayerKind::shape: {
            // fillOpacity thins out the fill alone; the border below takes only the layer's
            // opacity.
            p.setOpacity(std::clamp(finite(layer.fillOpacity.value_or(1), 1), 0.0, 1.0) * a);
            p.fillPath(path, Renderer::color(layer.colour.str()));
            drawBorder(p, layer, rect, radius, W, a);
            return;
        }
        case LayerKind::gradient: {
            QLinearGradient g(rect.topLeft(), rect.bottomRight());
            g.setColorAt(0, Renderer::color(layer.colour.str()));
            g.setColorAt(1, Renderer::color(layer.secondaryColour ? layer.secondaryColour->str() : layer.colour.str()));
            p.setOpacity(a);
            p.fillRect(rect, g);
            return;
        }
        case LayerKind::video: {
            p.save();
            // Cuts a transparent hole through whatever was drawn before, so that a picture laid
            // beneath shows through. The opacity has not been set yet, so the hole is complete
            // even while the layer fades in; only the border follows the fade. The restore brings
            // back normal drawing for that border.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.fillPath(path, Qt::black);
            p.restore();
            drawBorder(p, layer, rect, radius, W, a);
            return;
        }
        case LayerKind::text:
            break;
    }

    p.setOpacity(a);
    // A scrolling list takes its text straight from the content and returns here, so pages,
    // typewriter and font shrinking do not apply to it.
    if (auto settings = layer.resolvedIngredientScroll()) {
        auto box = Renderer::scrollBox(d.content.ingredients, layer, d.size);
        p.setClipRect(rect, Qt::IntersectClip);
        // A duration given by the caller replaces the reading time of the box, so the scroll can
        // be fitted to the length of a clip.
        const double duration = d.scrollDuration.value_or(box->layout.duration);
        const double travel = std::max(0.0, box->layout.textHeight - box->layout.viewportHeight);
        const double offset = box->layout.settings.offset(travel, d.time, duration);
        // The whole list picture moves up under the clip: with an offset of 120 its top lies 120
        // pixels above the layer.
        p.drawImage(QPointF(rect.left(), rect.top() - offset), box->image);
        return;
    }
    auto found = d.page.find(layer.id);
    QString text = found == d.page.end() ? QString() : qs(found->second);
    if (layer.animation.style == TextMotion::typewriter) {
        // Counts in graphemes so that no character appears in halves: 21 of them at a fraction of
        // 0.5 show 10.
        const int n = TextEngine::graphemeCount(text);
        text = TextEngine::leftGraphemes(text, static_cast<int>(n * std::clamp(m.revealedFraction, 0.0, 1.0)));
    }
    double f = finite(layer.fontSize, 12);
    TextStyle style = Renderer::attributes(layer, d.size, f);
    // Text that overflows its box loses one unit of size at a time until it fits or the size is no
    // longer above 14. A layer designed smaller than 14 keeps its size, and what exceeds the
    // capacity is cut below.
    if (f >= 14) {
        while (f > 14 &&
               (text.size() > TextEngine::capacity(style, w, h) || TextEngine::measure(text, style, w) > h - 2)) {
            f -= 1;
            style = Renderer::attributes(layer, d.size, f);
        }
    }
    text = text.left(TextEngine::capacity(style, w, h));
    const double th = std::min(TextEngine::measure(text, style, w), h);
    p.setClipRect(rect, Qt::IntersectClip);
    // The origin is the layer's centre, so starting at half the text height above it centres the
    // text vertically.
    TextEngine::draw(p, text, style, QRectF(rect.left(), -th / 2, w, std::max(th, 1.0)));
}

}  // namespace

// Picks the pictures that the scene's visible image layers use and tells each how large it is
// drawn. In image() this happens before decodeTogether(), so the sizes are known by then. Layers
// whose picture is absent from `all` are passed over.
LayoutPictures Renderer::artwork(const DesignScene& stored, QSizeF size, const LayoutPictures& all) {
    LayoutPictures pictures;
    // The same bounds as in image(), so that the sizes reported here match those drawn there.
    const double W = std::clamp(finite(size.width(), 1), 1.0, 8192.0);
    const double H = std::clamp(finite(size.height(), 1), 1.0, 8192.0);
    size = QSizeF(W, H);
    const DesignScene scene = adapted(stored, size);
    for (const DesignLayer& layer : scene.layers) {
        if (layer.kind != LayerKind::image || layer.isHidden.value_or(false) || !layer.assetID) continue;
        const std::string key = layer.assetID->toString();
        auto found = all.find(key);
        if (found == all.end() || !found->second) continue;
        const std::shared_ptr<ArtworkPicture>& picture = found->second;
        pictures.emplace(key, picture);
        // As drawn at the end of the entrance, the motion's scale included.
        const double k = std::max(0.0, finite(layer.animation.frame(100, false).scale, 1));
        const double w = finite(layer.width) * W * k, h = finite(layer.height) * H * k;
        double across = 0, down = 0;
        for (const ImagePiece& piece : imagePieces(QSizeF(picture->size()), w, h, resizingOf(layer))) {
            // Target pixels for each pixel of the picture, taking the largest piece: in a
            // nine-slice frame the corners and the middle are scaled differently, and the most
            // enlarged part decides.
            across = std::max(across, piece.target.width() / piece.source.width());
            down = std::max(down, piece.target.height() / piece.source.height());
        }
        picture->drawnAt(across, down);
    }
    return pictures;
}

QImage Renderer::image(const DesignScene& stored, const Content& content, QSizeF size, int page, double time,
                       std::optional<double> scrollDuration, const CreativePresetDocument& document,
                       std::optional<Uuid> onlyLayer, bool includeText, bool includeIngredients,
                       const LayoutPictures* pictures) {
    const double W = std::clamp(finite(size.width(), 1), 1.0, 8192.0);
    const double H = std::clamp(finite(size.height(), 1), 1.0, 8192.0);
    size = QSizeF(W, H);
    // Without pictures given, this still reads its own from the document,
    // each at the size it is drawn at here.
    LayoutPictures own;
    if (!pictures) {
        if (document.embeddedAssets) {
            ArtworkStore artworkOfStill;
            LayoutPictures carried;
            for (const DesignLayer& l : stored.layers) {
                // Skips the layers this still will not draw, so a request for a single layer does
                // not take in the other pictures.
                if (l.kind != LayerKind::image || !l.assetID || (onlyLayer && *onlyLayer != l.id)) continue;
                const std::string key = l.assetID->toString();
                auto bytes = document.embeddedAssets->find(key);
                if (bytes != document.embeddedAssets->end() && !carried.count(key))
                    carried.emplace(key, artworkOfStill.borrowedPicture(bytes->second));
            }
            if (!carried.empty()) own = artwork(stored, size, carried);
        }
        pictures = &own;
    }
    decodeTogether(*pictures);
    QImage canvas = PresetFonts::canvas(static_cast<int>(W), static_cast<int>(H));
    const DesignScene scene = adapted(stored, size);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A layer asked for alone comes without the background, so the canvas around it stays as
    // PresetFonts::canvas() made it.
    if (!onlyLayer) p.fillRect(QRectF(0, 0, W, H), color(scene.background.str()));
    const std::vector<Page> all = pages(scene, content, size);
    // A page past the end shows the last one, and a negative one the first. There is at least one
    // page, as paginateScene() starts counting from 1.
    const Page& chosen = all[static_cast<std::size_t>(std::clamp(page, 0, static_cast<int>(all.size()) - 1))];

    // The order of the layers is their stacking: later ones cover earlier ones, and a video layer
    // clears only what came before it.
    for (const DesignLayer& layer : scene.layers) {
        if (layer.isHidden.value_or(false)) continue;
        if (onlyLayer && *onlyLayer != layer.id) continue;
        if (layer.kind == LayerKind::text && !includeText) continue;
        const bool ingredients = layer.content == PresetContentSource::ingredients;
        if (ingredients && !includeIngredients) continue;
        // Ingredient layers skip the entrance and stand as at its end, but the true time still
        // goes into LayerDrawing, where it drives the scroll.
        const MotionFrame m = layer.animation.frame(ingredients ? 100.0 : time, false);
        const double a = std::clamp(finite(layer.opacity, 1) * m.opacity, 0.0, 1.0);
        if (a <= 0) continue;
        const LayerDrawing d{layer, content, chosen, size, time, scrollDuration, *pictures};
        auto place = [&](QPainter& q) {
            // Moves to the layer's centre first, so that it turns and grows about its own middle.
            // The motion's shift is a share of the canvas: 0.1 is 108 pixels at a width of 1080.
            q.translate((finite(layer.x) + m.x) * W, (finite(layer.y) + m.y) * H);
            q.rotate(finite(layer.rotation));
            q.scale(m.scale, m.scale);
        };
        const double shadow = finite(layer.shadowRadius.value_or(0));
        // A video layer is left out because, drawn on a separate picture, it would cut its hole
        // there and not in the canvas.
        if (shadow > 0 && layer.kind != LayerKind::video) {
            // The layer drawn apart, its blurred silhouette put under it.
            QImage alone = PresetFonts::canvas(canvas.width(), canvas.height());
            {
                QPainter q(&alone);
                q.setRenderHints(p.renderHints());
                place(q);
                drawLayerBody(q, d, m, a);
            }
            QImage silhouette = alone;
            {
                QPainter q(&silhouette);
                // SourceIn keeps the layer's shape and replaces its colours with black at 102 /
                // 255, or 40 %.
                q.setCompositionMode(QPainter::CompositionMode_SourceIn);
                q.fillRect(silhouette.rect(), QColor(0, 0, 0, 102));
            }
            // The radius scales with the canvas and is capped at 200 pixels before halving: 20 at
            // a width of 1080 passes 10 to the blur.
            raster::gaussianBlur(silhouette, std::min(shadow * W / 1080.0, 200.0) / 2);
            p.drawImage(QPointF(0, 2), silhouette);
            p.drawImage(QPointF(0, 0), alone);
            continue;
        }
        // Undoes the transform, clip and opacity afterwards, which would otherwise carry over to
        // the next layer.
        p.save();
        place(p);
        drawLayerBody(p, d, m, a);
        p.restore();
    }
    return canvas;
}

}  // namespace ovenquill
