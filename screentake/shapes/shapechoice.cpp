/*
 * Turns a command line into a shape object: nameIn cuts out the name text and fromName maps it to
 * a CaptureShape subclass.
 */
#include "shapes/shapechoice.h"

#include "shapes/captureshape.h"
#include "shapes/ellipseshape.h"
#include "shapes/irregularshape.h"
#include "shapes/parallelogramshape.h"
#include "shapes/roundedrectangleshape.h"
#include "shapes/triangleshape.h"

std::unique_ptr<CaptureShape> ShapeChoice::fromCommandLine(const QString& commandLine)
{
    return fromName(nameIn(commandLine));
}

QString ShapeChoice::nameIn(const QString& commandLine)
{
    static const QString key = QStringLiteral("/Shape=");
    const qsizetype at = commandLine.indexOf(key);
    if (at < 0)
        return QString();
    // With "run /Shape=Ellipse /x" the name starts after the seven-character key and stops before
    // the space, giving "Ellipse". Without a later space it runs to the end of the line.
    const qsizetype from = at + key.size();
    const qsizetype space = commandLine.indexOf(QLatin1Char(' '), from);
    return commandLine.mid(from, space < 0 ? -1 : space - from);
}

std::unique_ptr<CaptureShape> ShapeChoice::fromName(const QString& name)
{
    // The first match wins, and an empty or unknown name falls through to the plain CaptureShape.
    const auto is
        = [&name](const char* candidate) { return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0; };
    if (is("Parallelogram"))
        return std::make_unique<ParallelogramShape>();
    if (is("Triangle"))
        return std::make_unique<TriangleShape>();
    if (is("Ellipse"))
        return std::make_unique<EllipseShape>();
    if (is("RoundedRectangle"))
        return std::make_unique<RoundedRectangleShape>();
    if (is("Irregular"))
        return std::make_unique<IrregularShape>();
    return std::make_unique<CaptureShape>();
}
