#pragma once

// The open panels the studio model asks the user with. The application shows
// Qt file dialogs; tests answer with a fake.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QMessageBox;
class QPushButton;

namespace ovenquill {

// Content types the application declares for its panels.
inline constexpr const char* projectPackageContentType = "local.ovenquill.project";
inline constexpr const char* presetFileContentType = "studio.brasswick.preset";
// A support bundle: a folder named "….brasswick-support".
inline constexpr const char* supportBundleContentType = "studio.brasswick.support-bundle";
// System content types the panels ask for.
inline constexpr const char* imageContentType = "public.image";
inline constexpr const char* jsonContentType = "public.json";
inline constexpr const char* htmlContentType = "public.html";
inline constexpr const char* plainTextContentType = "public.plain-text";

struct OpenPanelRequest {
    std::string title;
    std::string message;  // shown above the file list; may be empty
    std::string prompt;   // the confirming button; empty for the default
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool canCreateDirectories = false;
    std::optional<std::filesystem::path> startFolder;
    // Content types (the constants above, or a bare file name extension such
    // as "md"); empty allows anything the file and folder switches allow.
    std::vector<std::string> allowedContentTypes;

    friend bool operator==(const OpenPanelRequest&, const OpenPanelRequest&) = default;
};

struct SavePanelRequest {
    std::string title;
    std::string message;  // shown above the file list; may be empty
    std::string prompt;   // the confirming button; empty for the default
    bool canCreateDirectories = true;
    std::string suggestedName;
    std::optional<std::filesystem::path> startFolder;
    // Content types the saved item may have; the first one's file name
    // extension is added to a name typed without it.
    std::vector<std::string> allowedContentTypes;

    friend bool operator==(const SavePanelRequest&, const SavePanelRequest&) = default;
};

// A question before a change that sets some of the cook's work aside: the
// question, what will happen, the button that goes ahead and "Cancel", which
// is the default and changes nothing.
struct ConfirmationRequest {
    std::string question;  // "Choose Studio Dark?"
    std::string message;   // what goes ahead means; may be empty
    std::string confirm;   // the button that goes ahead

    friend bool operator==(const ConfirmationRequest&, const ConfirmationRequest&) = default;
};

class PlatformPanels {
public:
    virtual ~PlatformPanels() = default;
    // Shows a modal open panel for one item. Nothing when the user cancels.
    virtual std::optional<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request) = 0;
    // Shows a modal save panel. Nothing when the user cancels (and from
    // panels that cannot save). An existing item at the chosen location is
    // not confirmed or replaced here: the caller decides.
    virtual std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest&) { return std::nullopt; }
    // Asks a modal question; true only when the user goes ahead (panels that
    // cannot ask answer Cancel).
    virtual bool runConfirmation(const ConfirmationRequest&) { return false; }
};

// The name filters a file dialog shows for the request's content types: one
// filter with every known pattern, then "All files (*)"; empty when no type
// maps to a file pattern (a project package is chosen as a folder).
std::vector<std::string> openPanelNameFilters(const OpenPanelRequest& request);

// The folder a panel opens in: the requested folder, or its nearest
// existing parent when it is missing; the fallback (the home folder) when
// none was requested or nothing of it exists, never the folder the program
// was started from.
std::filesystem::path panelStartFolder(const std::optional<std::filesystem::path>& requested,
                                       const std::filesystem::path& fallback);

// Sets a file dialog up for a request before it is shown: the request's
// title alone in the title bar, its message (when it has one) as a wrapping
// line of plain text above the file list, of the dialog's own widgets (a
// native dialog could not show it), the prompt on the accepting button and
// the folder it opens in.
void configureOpenDialog(QFileDialog& dialog, const OpenPanelRequest& request, const std::filesystem::path& homeFolder);
void configureSaveDialog(QFileDialog& dialog, const SavePanelRequest& request, const std::filesystem::path& homeFolder);

// Sets an alert up for a confirmation: the application's name in the title
// bar, the question and the message as plain text, the confirming button
// (object name "confirmation.confirm") and "Cancel" ("confirmation.cancel"),
// the default. Returns the confirming button.
QPushButton* configureConfirmationBox(QMessageBox& box, const ConfirmationRequest& request);

// Modal QFileDialog panels and QMessageBox questions. Needs a QApplication.
class QtPlatformPanels : public PlatformPanels {
public:
    explicit QtPlatformPanels(std::filesystem::path homeFolder) : homeFolder_(std::move(homeFolder)) {}

    std::optional<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request) override;
    std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest& request) override;
    bool runConfirmation(const ConfirmationRequest& request) override;

private:
    std::filesystem::path homeFolder_;
};

// The name a save panel's answer gets: the request's first content type's
// extension is added when the chosen name lacks it.
std::filesystem::path savePanelPath(const SavePanelRequest& request, const std::filesystem::path& chosen);

}  // namespace ovenquill
