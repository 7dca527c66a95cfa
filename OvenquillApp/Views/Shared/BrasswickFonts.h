#pragma once

// The three resource fonts of the studio. Each is a free-licence font file
// from a Debian font package, registered for this process at start-up and
// reached by the PostScript-style names the views ask for.

#include <QFont>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace ovenquill {

struct BundledFont {
    // The resource name the views know the font by ("Aclonica-Regular").
    const char* baseName;
    // The file's extension, without the dot.
    const char* extension;
    // The file that stands in for it, by its name in the "Fonts" resource
    // folder and by its path below the system font folder.
    const char* fileName;
    const char* systemPath;
    // The weight of that file's face, asked for when the view names none.
    QFont::Weight weight;
};

class BrasswickFonts {
public:
    // In order: the wordmark's display face, the variable sans of the
    // suffix line, and the bold condensed face.
    static const std::vector<BundledFont>& bundledFonts();

    // Registers every font that can be found, for this process only: first in
    // the "Fonts" folder of the application's resources, then in the system
    // font folder. A missing file, or one that fails to register, is skipped
    // without a message. Runs once; later calls do nothing.
    static void registerBundledFonts();

    // The same, looking only in the given folders, each searched for the file
    // name and then for the system path below it. Forgets earlier
    // registrations first (tests).
    static void registerBundledFonts(const std::vector<std::filesystem::path>& searchFolders);

    // The family a resource name was registered under, if it was.
    static std::optional<QString> registeredFamily(const QString& baseName);

    // A font by the name a view asks for: "Aclonica-Regular",
    // "RalewayRoman-SemiBold" (the variable Raleway face at weight 600) or
    // "Rajdhani-Bold". A name that is not registered gives the default font.
    static QFont font(const QString& postScriptName, double pixelSize);
};

}  // namespace ovenquill
