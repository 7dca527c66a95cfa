#pragma once

// One window per user: the first launch claims a name on the session bus; a
// later launch hands the packages it was given to that instance and ends.
// Calls are accepted only from processes of the same user.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

namespace ovenquill {

class SingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "studio.brasswick.Studio")

public:
    enum class Role {
        primary,     // this process holds the name and takes later launches' packages
        handedOver,  // another instance took the packages: this process ends
        alone,       // no session bus (or no answer): this process runs on its own
    };

    // The bus name and object path for an application identifier
    // ("studio.brasswick.computer" → "/studio/brasswick/computer").
    static QString objectPathFor(const QString& serviceName);
    static constexpr const char* interfaceName = "studio.brasswick.Studio";

    SingleInstance(QDBusConnection bus, QString serviceName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Claims the name; when another instance holds it, hands it the
    // packages (absolute paths) and asks it to come to the front.
    Role start(const QStringList& packages);

public slots:
    // Called over the bus by a later launch.
    Q_SCRIPTABLE void Open(const QStringList& packages);

signals:
    // A later launch asks this instance to show itself and open the
    // packages (possibly none).
    void openRequested(const QStringList& packages);

private:
    QDBusConnection bus_;
    QString serviceName_;
    bool registered_ = false;
};

}  // namespace ovenquill
