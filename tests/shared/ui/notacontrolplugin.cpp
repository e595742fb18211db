// A Qt plugin whose root object is no control library, for the factory's failure cases.
#include <QObject>
#include <QtPlugin>

class NotAControlPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.norvane.vistrel.test.NotAControl/1.0")
};

#include "notacontrolplugin.moc"
