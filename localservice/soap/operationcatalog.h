#pragma once

#include <QList>
#include <QString>

class SoapRequest;

// The operations of the web service and the parameters each takes, by name and in order.
class OperationCatalog {
public:
    enum class Kind { Text, Array };
    struct Parameter {
        QString name;
        Kind kind = Kind::Text;
    };

    static bool isKnown(const QString& operation);
    // Why the request's parameters do not fit its operation, or an empty text when they do.
    static QString problem(const SoapRequest& request);

private:
    static const QList<Parameter>* parametersOf(const QString& operation);
};
