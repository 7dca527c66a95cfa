#pragma once

// Fonts named by presets, creator layouts and slide designs. A name is looked
// up through fontconfig among the machine's fonts and the font files this
// process registered: first as a PostScript name ("EBGaramond-Regular"), then
// as a full name ("EB Garamond Regular"), then as a family ("EB Garamond"),
// each compared without regard to case. A name that matches nothing falls
// back to a medium-weight sans serif, with one warning per name.
//
// Sizes are pixels of the picture being drawn: the fonts returned are meant
// for images made with PresetFonts::prepare (72 dots per inch, so one point
// is one pixel).

#include <QFont>
#include <QImage>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

class PresetFonts {
public:
    PresetFonts() = delete;

    // The font with that name at `pixelSize` (raised to at least 0.5;
    // a size that is not a number counts as 12), or the fallback font.
    static QFont resolved(const std::string& name, double pixelSize);

    // Whether the name matches an installed or registered font.
    static bool isKnown(const std::string& name);

    // Registers a font file for this process. Only ".ttf" and ".otf" files
    // (in any case), or files without an extension that hold a font, of at
    // most 64 MB are taken; a file is registered once, however often it is
    // offered. False when the file is refused or holds no font.
    static bool registerFile(const std::filesystem::path& file);

    // The PostScript names of the faces a font file holds, in the file's
    // order and each once: the names fonts are stored and looked up by.
    // Empty when the file is not a regular file of at most 64 MB, cannot be
    // read or holds no named font.
    static std::vector<std::string> postScriptNames(const std::filesystem::path& file);

    // Registers every font file directly inside `folder`; a folder that
    // cannot be listed is skipped.
    static void registerFolder(const std::filesystem::path& folder);

    // The fallback family ("DejaVu Sans" when installed).
    static QString fallbackFamily();

    // Gives an image the resolution the fonts above are sized for.
    static void prepare(QImage& image);
    // A blank transparent premultiplied image prepared for text; sizes below
    // 1 count as 1.
    static QImage canvas(int width, int height);
};

}  // namespace ovenquill
