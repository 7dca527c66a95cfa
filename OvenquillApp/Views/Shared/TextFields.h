#pragma once

// Text fields in the studio's rounded-border style.

#include <QPlainTextEdit>
#include <QString>

class QLineEdit;

namespace ovenquill {

// The style sheet of a white, rounded text field of the given widget type
// ("QLineEdit", "QPlainTextEdit") with the brand's focus ring.
QString textFieldStyle(const char* type);

// A one-line field in the rounded-border style.
QLineEdit* makeLineField(const QString& placeholder, QWidget* parent);

// A plain-text area that grows with its text between a least and a largest
// number of lines, then scrolls. Its blocks keep their shaped glyphs between
// layouts, so that moving the caret and drawing do not shape a long
// paragraph again.
class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingTextEdit(int minimumLines, int maximumLines, QWidget* parent = nullptr);
    void setBordered(bool bordered);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    void keepGlyphs(int from, int added);
    int minimumLines_;
    int maximumLines_;
};

}  // namespace ovenquill
