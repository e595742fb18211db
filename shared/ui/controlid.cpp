/*
 * Stores and reads a control identifier as a dynamic property of the object.
 */
#include "ui/controlid.h"

#include <QVariant>

std::optional<int> ControlId::of(const QObject* object)
{
    bool tagged = false;
    // A missing property gives an invalid variant, so toInt reports failure.
    const int id = object->property(propertyName).toInt(&tagged);
    return tagged ? std::optional<int>(id) : std::nullopt;
}

void ControlId::apply(QObject* object, int id)
{
    object->setProperty(propertyName, id);
    if (id != none)
        object->setObjectName(QStringLiteral("control%1").arg(id));
}
