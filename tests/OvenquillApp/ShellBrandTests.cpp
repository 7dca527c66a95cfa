/*
 * Checks the look of the shell and the files that present the program to the desktop. One group of
 * tests compares colours, contrast, text sizes, symbols, the drawn mark and the grid's geometry
 * with fixed numbers, painting into off-screen images where pixels matter. The font tests share
 * BrasswickFonts' registration, which outlives a test, so their fixture restores it after each
 * one. The desktop tests run external validators through runTool, which must be installed, and
 * read the desktop entry with desktopEntry to compare it with the MIME declaration and the
 * software centre description.
 */
#include "OvenquillApp/Model/StudioEnvironment.h"
#include "OvenquillApp/Support/ApplicationInfo.h"
#include "OvenquillApp/Views/Shared/AdaptiveGridLayout.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/BrasswickFonts.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillApp/Views/Shared/WorkspaceHeader.h"
#include "OvenquillApp/Views/Shell/HomeDashboard.h"
#include "OvenquillApp/Views/Shell/Sidebar.h"
#include "OvenquillCore/StorageTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

using namespace ovenquill;

namespace {

struct HexCase {
    const char* text;
    QColor expected;
};

// Colour texts are read by the one reader the renderers use: "#RRGGBB" or
// "#RRGGBBAA" with alpha last; anything else is opaque black.
TEST(ShellBrand, ReadsHexColourTextsLikeTheRenderers) {
    // The leading "#" is optional for six digits, and letter case does not matter. "#FF520080"
    // pins the alpha-last order: 0x80 gives alpha 128, while Qt's own "#AARRGGBB" reading of the
    // same text would give an opaque colour of red 82, green 0, blue 128. The short form "#F52"
    // and a trailing space are refused, not repaired.
    const HexCase cases[] = {
        {"#FF5200", BrasswickBrand::orange()},
        {"#ff5200", BrasswickBrand::orange()},
        {"FF5200", BrasswickBrand::orange()},
        {"#FF520080", QColor(255, 82, 0, 128)},
        {"#F52", QColor(0, 0, 0)},
        {"", QColor(0, 0, 0)},
        {"#", QColor(0, 0, 0)},
        {"#GG0000", QColor(0, 0, 0)},
        {"#FFFFFFFFFFFFFFFFFF", QColor(0, 0, 0)},
        {"#FF5200 ", QColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(colorFromHex(c.text), c.expected) << c.text;
    }
}

TEST(ShellBrand, PaletteHoldsTheElevenBrandColours) {
    const std::pair<QColor, const char*> palette[] = {
        {BrasswickBrand::charcoal(), "#061b23"},      {BrasswickBrand::sidebar(), "#051820"},
        {BrasswickBrand::sidebarRaised(), "#142d36"}, {BrasswickBrand::green(), "#259856"},
        {BrasswickBrand::sage(), "#9ccc65"},          {BrasswickBrand::orange(), "#ff5200"},
        {BrasswickBrand::warmNeutral(), "#f5f1ea"},   {BrasswickBrand::workspaceBackground(), "#f7fafc"},
        {BrasswickBrand::border(), "#dce4ea"},        {BrasswickBrand::blue(), "#1864dc"},
        {BrasswickBrand::purple(), "#7c3aed"},
    };
    for (const auto& [colour, hex] : palette) {
        // QColor::name() gives lower-case "#rrggbb" and leaves alpha out, so the expected texts
        // are in lower case and opacity needs the check of its own below.
        EXPECT_EQ(colour.name(), hex);
        EXPECT_EQ(colour.alpha(), 255);
    }
    // The standard orange the views use beside the brand is another colour.
    EXPECT_NE(SystemColors::orange(), BrasswickBrand::orange());
}

// The contrast ratio of two opaque colours, by their relative luminance.
double contrastRatio(const QColor& a, const QColor& b) {
    // Each sRGB channel is made linear before weighting, with a straight segment near black and a
    // power curve above it. The weights add up to 1, so white has luminance 1 and black 0. Alpha
    // is ignored, so a translucent colour must go through over() first.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top whichever argument it was, so the ratio is never below 1.
    // Black on white gives 1.05 / 0.05 = 21, and two equal colours give 1. The added 0.05 also
    // keeps the divisor above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A translucent colour as it shows over an opaque background.
QColor over(const QColor& colour, const QColor& background) {
    // Each channel is mixed as a fraction from 0 to 1 and then rounded to 0..255. Black at alpha
    // 0.6 over white gives 0.4 * 255 = 102 in each channel.
    const double a = colour.alphaF();
    auto mix = [a](double f, double b) { return static_cast<int>(std::lround((f * a + b * (1 - a)) * 255)); };
    return QColor(mix(colour.redF(), background.redF()), mix(colour.greenF(), background.greenF()),
                  mix(colour.blueF(), background.blueF()));
}

// Small grey text stays readable: secondary text is at least 4.5:1 against
// every light background it is drawn on, and no text style is below 11 px.
TEST(ShellBrand, SecondaryTextAndCaptionsAreReadable) {
    const std::pair<QColor, const char*> backgrounds[] = {
        {Qt::white, "white"},
        {BrasswickBrand::workspaceBackground(), "workspace background"},
        {BrasswickBrand::warmNeutral(), "warm neutral"},
    };
    for (const auto& [background, name] : backgrounds) {
        // The text colour is flattened onto the same background it is measured against, because a
        // translucent grey ends up as a different colour on each one.
        EXPECT_GE(contrastRatio(over(SystemColors::secondaryText(), background), background), 4.5) << name;
        EXPECT_GE(contrastRatio(over(SystemColors::primaryText(), background), background), 7.0) << name;
    }
    const std::pair<TextStyle, const char*> styles[] = {
        {TextStyle::largeTitle, "largeTitle"}, {TextStyle::title, "title"},
        {TextStyle::title2, "title2"},         {TextStyle::title3, "title3"},
        {TextStyle::headline, "headline"},     {TextStyle::body, "body"},
        {TextStyle::callout, "callout"},       {TextStyle::subheadline, "subheadline"},
        {TextStyle::footnote, "footnote"},     {TextStyle::caption, "caption"},
        {TextStyle::caption2, "caption2"},
    };
    for (const auto& [style, name] : styles) {
        for (QFont::Weight weight : {QFont::Normal, QFont::DemiBold}) {
            QFont font = textStyleFont(style, weight);
            // QFont reports -1 for whichever of the pixel and point sizes was not the one set, so
            // a style sized in points would fail both checks.
            EXPECT_GE(font.pixelSize(), 11) << name;
            EXPECT_EQ(font.pointSize(), -1) << name << ": sized in pixels, whatever the screen's resolution";
        }
    }
    // Ties the caption style to the shared constant: changing one without the other fails here.
    EXPECT_EQ(textStyleFont(TextStyle::caption).pixelSize(), smallestTextPixelSize);
}

// Tests that register fonts from folders of their own. They rely on a new registration replacing
// the previous one: the missing and partial folder cases expect families to be absent that an
// earlier test's TearDown had registered.
class ShellFonts : public ::testing::Test {
protected:
    // Puts the system fonts back, so that a test running later in the same process does not
    // inherit the empty or partial set left by the last one.
    void TearDown() override { BrasswickFonts::registerBundledFonts({"/usr/share/fonts"}); }
};

TEST_F(ShellFonts, MissingFontFolderFallsBackToTheDefaultFont) {
    TestFolder empty;
    // This test never creates the "Fonts" subfolder, so the search meets a path that does not
    // exist, not merely a folder without fonts.
    BrasswickFonts::registerBundledFonts({empty.path() / "Fonts"});
    EXPECT_FALSE(BrasswickFonts::registeredFamily("Aclonica-Regular"));
    QFont font = BrasswickFonts::font("Aclonica-Regular", 19);
    EXPECT_EQ(font.family(), QApplication::font().family());
    // Only the family falls back; the requested pixel size is kept, so text keeps its intended
    // scale.
    EXPECT_EQ(font.pixelSize(), 19);
    // The wordmark is still built and drawn.
    BrasswickWordmark wordmark(false);
    wordmark.resize(wordmark.sizeHint());
    EXPECT_FALSE(wordmark.grab().isNull());
    EXPECT_EQ(wordmark.accessibleName(), "Brasswick Studio. Develop. Film. Publish.");
}

TEST_F(ShellFonts, RegistersTheResourceFontsUnderTheNamesTheViewsAskFor) {
    BrasswickFonts::registerBundledFonts({"/usr/share/fonts"});
    ASSERT_EQ(BrasswickFonts::bundledFonts().size(), 3u);
    for (const auto& bundled : BrasswickFonts::bundledFonts()) {
        EXPECT_TRUE(BrasswickFonts::registeredFamily(bundled.baseName)) << bundled.baseName;
    }
    // The semibold name resolves to the family registered for "Raleway-wght", and the weight is
    // carried by the QFont. Views can therefore ask for a weight by name although the registered
    // family goes by another one.
    QFont semibold = BrasswickFonts::font("RalewayRoman-SemiBold", 15);
    EXPECT_EQ(semibold.family(), *BrasswickFonts::registeredFamily("Raleway-wght"));
    EXPECT_EQ(semibold.weight(), QFont::DemiBold);
    EXPECT_EQ(BrasswickFonts::font("Aclonica-Regular", 19).family(),
              *BrasswickFonts::registeredFamily("Aclonica-Regular"));
}

TEST_F(ShellFonts, PrefersTheFileInTheResourceFontsFolder) {
    TestFolder resources;
    const auto& first = BrasswickFonts::bundledFonts().front();
    std::filesystem::create_directories(resources.path() / "Fonts");
    // Only the first bundled font is copied, under its resource file name, which may differ from
    // its path below the system folder. The second font must then stay unregistered, which shows
    // that the search keeps to the folders it is given.
    std::filesystem::copy_file(std::filesystem::path("/usr/share/fonts") / first.systemPath,
                               resources.path() / "Fonts" / first.fileName);
    BrasswickFonts::registerBundledFonts({resources.path() / "Fonts"});
    EXPECT_TRUE(BrasswickFonts::registeredFamily(first.baseName));
    EXPECT_FALSE(BrasswickFonts::registeredFamily(BrasswickFonts::bundledFonts()[1].baseName));
}

// The mark stretches with its frame: the play triangle stays orange in the
// middle of the band, the leaf is green at the lower right and nothing is
// drawn in the top corners.
TEST(ShellBrand, LogoMarkStretchesIntoAnyFrame) {
    for (QSize size : {QSize(52, 64), QSize(39, 48), QSize(128, 80), QSize(8, 8)}) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ChefHatPlayLeafMark::paintMark(painter, QRectF(QPointF(0, 0), size));
        painter.end();
        if (size.width() < 20) continue;  // tiny frames only must not fail
        // Takes a point on a 64 by 76 grid and scales it to the frame, so one set of points serves
        // all sizes. In the 128 by 80 frame, (29, 48.5) becomes pixel (58, 51). Points must stay
        // below 64 and 76 to fall inside the image: x = 63 in the 39 wide frame is pixel 38, its
        // last column.
        auto at = [&](double x, double y) {
            return image.pixelColor(static_cast<int>(x * size.width() / 64.0),
                                    static_cast<int>(y * size.height() / 76.0));
        };
        EXPECT_EQ(at(29, 48.5).rgb(), BrasswickBrand::orange().rgb()) << size.width();
        EXPECT_EQ(at(0.5, 0.5).alpha(), 0) << size.width();
        EXPECT_EQ(at(63, 1).alpha(), 0) << size.width();
        EXPECT_EQ(at(18, 60).rgb(), QColor(Qt::white).rgb()) << size.width();
        QColor leaf = at(52, 63);
        // The leaf is only required to be more green than red or blue, so its exact shade may
        // change without breaking the test.
        EXPECT_GT(leaf.green(), leaf.red()) << size.width();
        EXPECT_GT(leaf.green(), leaf.blue()) << size.width();
    }
}

TEST(ShellBrand, EverySymbolTheShellShowsHasADrawing) {
    QStringList names = {"magnifyingglass",
                         "folder",
                         "square.and.arrow.down",
                         "plus",
                         "leaf.fill",
                         "arrow.right",
                         "chevron.left",
                         "video.badge.plus",
                         "books.vertical",
                         "list.bullet.rectangle",
                         "record.circle.fill",
                         "scissors",
                         "waveform",
                         "paintpalette.fill",
                         "fork.knife",
                         "doc.text.fill",
                         "video.fill",
                         "square.and.pencil",
                         "icloud.and.arrow.up.fill",
                         "checkmark.seal.fill"};
    // Taken from the enum and the metrics themselves, so a new workspace or dashboard metric is
    // checked without editing the list above.
    for (auto workspace : enumCases<StudioModel::Workspace>()) names << workspaceSymbol(workspace);
    for (const auto& metric : dashboardMetrics()) names << metric.icon;
    for (const QString& name : names) EXPECT_TRUE(SymbolIcons::isKnown(name)) << name.toStdString();
    EXPECT_FALSE(SymbolIcons::isKnown("no.such.symbol"));
    // An unknown name still draws something rather than nothing.
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without this fill, leftover bytes could pass for
    // drawn pixels in the scan below.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SymbolIcons::paint(painter, QRectF(0, 0, 24, 24), "no.such.symbol", Qt::black);
    painter.end();
    bool drawn = false;
    for (int y = 0; y < 24 && !drawn; ++y)
        for (int x = 0; x < 24 && !drawn; ++x) drawn = image.pixelColor(x, y).alpha() > 0;
    EXPECT_TRUE(drawn);
}

TEST(ShellBrand, WorkspaceHeaderShowsItsTextsVerbatim) {
    WorkspaceHeader header("record takes", "<b>Record</b>", "A long detail that must wrap rather than be cut off.");
    auto* eyebrow = header.findChild<QLabel*>("header.eyebrow");
    auto* title = header.findChild<QLabel*>("header.title");
    auto* detail = header.findChild<QLabel*>("header.detail");
    // Stops the test here if a label is missing or renamed, since the lines below dereference all
    // three pointers.
    ASSERT_TRUE(eyebrow && title && detail);
    EXPECT_EQ(eyebrow->text(), "RECORD TAKES");
    EXPECT_EQ(title->text(), "<b>Record</b>");
    // A QLabel left on its automatic format would take "<b>" for markup and show a bold word
    // without the tags. The eyebrow is the one text that is altered, to upper case.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_TRUE(detail->wordWrap());
}

TEST(ShellBrand, AdaptiveGridFitsAsManyColumnsAsTheWidthAllows) {
    QWidget host;
    auto* grid = new AdaptiveGridLayout(260, 14, 14, &host);
    // A count of n columns needs n * 260 + (n - 1) * 14 in width: 534 for two, 808 for three and
    // 1356 for five, while six would need 1630. One pixel less drops a column, and a width too
    // small for even one still gives one.
    const std::pair<int, int> widths[] = {{100, 1}, {260, 1}, {533, 1}, {534, 2}, {807, 2}, {808, 3}, {1400, 5}};
    for (auto [width, columns] : widths) EXPECT_EQ(grid->columnCount(width), columns) << width;

    std::vector<QWidget*> cells;
    for (int i = 0; i < 5; ++i) {
        auto* cell = new QWidget(&host);
        cell->setMinimumHeight(126);
        grid->addWidget(cell);
        cells.push_back(cell);
    }
    // The layout is given its rectangle directly, so the positions do not depend on a shown window
    // or its margins.
    grid->setGeometry(QRect(0, 0, 600, 1000));
    // Two columns sharing 600 points: 293 each, rows 126 high, 14 apart.
    EXPECT_EQ(cells[0]->geometry(), QRect(0, 0, 293, 126));
    EXPECT_EQ(cells[1]->geometry().x(), 307);
    // Five cells in two columns fill three rows, so the fifth starts the third row at y = 280. The
    // total height counts gaps only between rows: 3 * 126 + 2 * 14 = 406.
    EXPECT_EQ(cells[4]->geometry().y(), 2 * (126 + 14));
    EXPECT_EQ(grid->heightForWidth(600), 3 * 126 + 2 * 14);
}

}  // namespace

namespace {

// Reads the "key=value" lines of a desktop file into one map. Group headers are skipped without
// being remembered, so a key repeated in a later group overwrites the earlier value. The split is
// at the first "=", so "Exec=app --mode=x" keeps "app --mode=x" whole. Spaces are not trimmed, and
// a file that cannot be opened gives an empty map.
std::map<std::string, std::string> desktopEntry(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::map<std::string, std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        auto equals = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == '[' || equals == std::string::npos) continue;
        out[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return out;
}

struct ToolRun {
    // Stays -1 when the tool did not start, did not finish in time or crashed, so a comparison
    // with 0 fails in all three cases.
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// Runs a tool to its end, waiting at most a minute, and returns its result instead of throwing. A
// missing tool makes the calling test fail with a hint on installing it; the test is not skipped.
ToolRun runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        run.output = program.toStdString() + " could not be run (scripts/install-deps.sh installs it)";
        return run;
    }
    // QProcess's exit code means something only after a normal exit, so a crash is mapped to -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAll().toStdString();
    return run;
}

// The desktop files pass the desktop's own validators; the entry opens the
// packages it is given and claims the package type the MIME declaration
// defines.
TEST(ShellDesktopEntry, PassesTheDesktopValidators) {
    std::filesystem::path resources = std::filesystem::path(OVENQUILL_SOURCE_DIR) / "resources";
    QString desktopFile = QString::fromStdString((resources / "studio.brasswick.computer.desktop").string());
    QString mimeFile = QString::fromStdString((resources / "ovenquill-mime.xml").string());

    ToolRun desktop = runTool("desktop-file-validate", {desktopFile});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output;
    // The validator can print warnings and still exit with 0, so its output must be empty as well.
    EXPECT_EQ(desktop.output, "");
    ToolRun xml = runTool("xmllint", {"--noout", mimeFile});
    EXPECT_EQ(xml.exitCode, 0) << xml.output;

    // The declaration builds a MIME database holding the type the entry names.
    TestFolder root;
    // update-mime-database reads declarations from a "packages" folder below the one it is given
    // and writes one XML file per type beside it. Working in a test folder leaves the machine's
    // own database alone.
    std::filesystem::create_directories(root.path() / "mime" / "packages");
    std::filesystem::copy_file(resources / "ovenquill-mime.xml", root.path() / "mime" / "packages" / "ovenquill.xml");
    ToolRun database = runTool("update-mime-database", {QString::fromStdString((root.path() / "mime").string())});
    EXPECT_EQ(database.exitCode, 0) << database.output;
    auto entry = desktopEntry(resources / "studio.brasswick.computer.desktop");
    EXPECT_TRUE(entry["Exec"].ends_with(" %F"));
    // The key holds a list separated by semicolons, and the first type is taken: "a/b;c/d;" gives
    // "a/b", whose file is then "mime/a/b.xml". Without a semicolon the whole value is used, and a
    // missing key gives an empty text, for which the file check fails.
    std::string mimeType = entry["MimeType"].substr(0, entry["MimeType"].find(';'));
    EXPECT_TRUE(std::filesystem::is_regular_file(root.path() / "mime" / (mimeType + ".xml"))) << mimeType;
    EXPECT_TRUE(std::filesystem::is_regular_file(resources / (entry["Icon"] + ".svg")));
}

// The description software centres read passes their validator with no error
// or warning, and names the one identifier the program goes by: its desktop
// entry, its icon, its name on the session bus; the package type the entry
// claims, and this build's version.
TEST(ShellDesktopEntry, TheSoftwareCentreDescriptionPassesItsValidator) {
    const std::string id = StudioEnvironment::standardApplicationIdentifier;
    // The "--no-net" option keeps the result independent of a network connection.
    ToolRun validation = runTool("appstreamcli", {"validate", "--no-net", OVENQUILL_METAINFO});
    EXPECT_EQ(validation.exitCode, 0) << validation.output;
    for (const char* level : {"\nE: ", "\nW: "}) {
        // The line break put in front lets a message on the very first line match too. Only errors
        // and warnings count; the validator's milder remarks are let through.
        EXPECT_EQ(("\n" + validation.output).find(level), std::string::npos) << validation.output;
    }

    std::ifstream in(OVENQUILL_METAINFO);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::path resources = std::filesystem::path(OVENQUILL_SOURCE_DIR) / "resources";
    auto entry = desktopEntry(resources / (id + ".desktop"));
    std::string mimeType = entry["MimeType"].substr(0, entry["MimeType"].find(';'));
    // These are plain text searches, not XML parsing, so attribute order, quotes and spacing in
    // the description must match exactly. The release text stops after the version's closing
    // quote, which leaves room for further attributes. Raising the program's version therefore
    // requires a release element for it in the description.
    for (const std::string& part :
         {"<id>" + id + "</id>", "<launchable type=\"desktop-id\">" + id + ".desktop</launchable>",
          "<icon type=\"stock\">" + entry["Icon"] + "</icon>", "<mediatype>" + mimeType + "</mediatype>",
          "<release version=\"" + ApplicationInfo::compiled().versionText() + "\""}) {
        EXPECT_NE(description.find(part), std::string::npos) << part;
    }
    // The loop above only shows that the description agrees with the entry's icon; this ties that
    // icon to the identifier itself, and the next line to a drawing of the same name.
    EXPECT_EQ(entry["Icon"], id);
    EXPECT_TRUE(std::filesystem::is_regular_file(resources / (id + ".svg")));
}

}  // namespace
