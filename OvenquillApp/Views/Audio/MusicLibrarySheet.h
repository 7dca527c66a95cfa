#pragma once

// "Music Library": brings music in from the user's own files, reminds them
// that the project keeps its rights details, and lists two outside
// catalogues as not connected (each opens only its documentation page in the
// web browser; nothing is fetched from them).

#include "OvenquillApp/Model/StudioModel.h"

#include <QDialog>

#include <functional>

class QUrl;

namespace ovenquill {

class MusicLibrarySheet : public QDialog {
    Q_OBJECT
public:
    // The providers' public developer documentation pages.
    static constexpr const char* pond5DocumentationURL = "https://www.pond5.com/api";
    static constexpr const char* jamendoDocumentationURL = "https://developer.jamendo.com/v3.0/docs";

    explicit MusicLibrarySheet(StudioModel& model, QWidget* parent = nullptr);

    // Opens a web page; the desktop's browser by default (tests replace it).
    static void setOpenURLHandler(std::function<void(const QUrl&)> handler);

private:
    QWidget* catalogueRow(const QString& name, const QString& detail, const char* url);

    StudioModel& model_;
};

}  // namespace ovenquill
